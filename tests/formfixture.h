// The real main window, shown offscreen, with its message boxes recorded
// instead of shown, and a count of receive notifications to wait on.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTabWidget>
#include <QTextEdit>

#include <memory>

#include "ComMainForm.h"
#include "dialogs.h"
#include "logview.h"

struct RecordedBox {
    Dialogs::TKind kind;
    QString text;
};

class FormFixture {
public:
    explicit FormFixture(std::vector<std::string> ports = {})
    {
        LastCommand.clear();
        ResponseMode.clear();
        LastResponse.clear();
        Dialogs::SetSink([this](Dialogs::TKind k, const QString &t) { boxes.push_back({k, t}); });
        form = std::make_unique<TForm1>();
        setPorts(std::move(ports));
        auto deliver = form->ComPort->OnRxChar;
        form->ComPort->OnRxChar = [this, deliver](QObject *s, int c) {
            ++notifications;
            deliver(s, c);
        };
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            qWarning("the main window was not exposed");
    }
    ~FormFixture()
    {
        form.reset();
        Dialogs::SetSink({});
    }

    void setPorts(std::vector<std::string> ports)
    {
        form->ComPort->SetPortLister([ports] { return ports; });
    }

    template <class W = QWidget>
    W *get(const char *name) const
    {
        W *w = form->findChild<W *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    void click(const char *button) { get<QPushButton>(button)->click(); }
    QStringList lines(const char *box) const { return text(box).split(QLatin1Char('\n')); }
    // A log box's text through its view, which takes in the lines a frame
    // would show: the test reads the log, as the program would.
    QString text(const char *box) const
    {
        if (auto *m = form->findChild<QPlainTextEdit *>(QString::fromLatin1(box))) {
            if (auto *view = m->findChild<TLogView *>(QString(), Qt::FindDirectChildrenOnly))
                return view->Text();
            return m->toPlainText();
        }
        auto *rich = get<QTextEdit>(box);
        if (auto *view = rich->findChild<TLogView *>(QString(), Qt::FindDirectChildrenOnly))
            return view->Text();
        return rich->toPlainText();
    }
    // Waits until `n` more receive notifications have been handled.
    bool waitForNotifications(int n, int timeoutMs = 3000)
    {
        const int target = notifications + n;
        return QTest::qWaitFor([&] { return notifications >= target; }, timeoutMs);
    }
    QStringList errors() const
    {
        QStringList out;
        for (const auto &b : boxes)
            if (b.kind == Dialogs::TKind::Error)
                out << b.text;
        return out;
    }
    QStringList messages() const
    {
        QStringList out;
        for (const auto &b : boxes)
            if (b.kind == Dialogs::TKind::Information)
                out << b.text;
        return out;
    }

    std::unique_ptr<TForm1> form;
    std::vector<RecordedBox> boxes;
    int notifications = 0;
};
