// The main window's face: caption, pages, every control's place, content and
// font, the docked response box, its place on the screen, and the title of the
// program's message boxes.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

#include "ComMainForm.h"
#include "dialogs.h"
#include "formlayout.h"

using namespace FormLayout;

namespace {

const Shape Main{QStringLiteral("Quenzar SMS Sender  Version 5.60"), QSize(757, 482), QRect(0, 280, 757, 202)};

// What a modal box showed before it was closed with its OK button.
struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
    QStringList buttons;
    bool okOnly = false;
};

// Runs `show`, which is expected to block in a modal box, and reads and closes
// the box from inside its event loop.
template <class Show>
SeenBox WatchModalBox(Show show)
{
    SeenBox seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        poll.stop();
        seen.shown = true;
        seen.title = modal->windowTitle();
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            modal->close();
            return;
        }
        seen.text = box->text();
        for (QAbstractButton *b : box->buttons())
            seen.buttons << b->text();
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        seen.okOnly = box->buttons().size() == 1 && ok != nullptr;
        if (ok)
            ok->click();
        else
            box->done(0);
    });
    poll.start();
    show();
    poll.stop();
    return seen;
}

}  // namespace

class TestMainLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;

private slots:
    void initTestCase()
    {
        // As main() does before it creates the window.
        QApplication::setApplicationName(QStringLiteral("Quenzar SMS Sender"));
    }
    void init()
    {
        Dialogs::SetSink({});  // the real message boxes
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void captionAndColours() { CheckCaptionAndColours(form.get(), Main); }
    void pagesInOrderFirstOneCurrent() { CheckPagesInOrderFirstOneCurrent(form.get(), Main); }
    void controls_data() { AddControlRows(Main); }
    void controls() { CheckControl(form.get(), Main); }
    void defaultNumbers_data() { AddDefaultNumberRows(); }
    void defaultNumbers() { CheckDefaultNumber(form.get()); }
    void captionsFitTheirControls() { CheckCaptionsFitTheirControls(form.get(), Main); }
    void labelsClearOfTheirEdits_data() { AddLabelRows(); }
    void labelsClearOfTheirEdits() { CheckLabelClearOfEdit(form.get(), Main); }
    void pagesHoldExactlyTheirControls() { CheckPagesHoldExactlyTheirControls(form.get(), Main); }
    void richEditStaysDockedToTheBottom() { CheckRichEditStaysDockedToTheBottom(form.get(), Main); }
    void fonts() { CheckFonts(form.get(), Main); }

    void centredOnTheScreen()
    {
        QScreen *screen = form->screen();
        QVERIFY(screen);
        const QRect area = screen->availableGeometry();
        const QRect frame = form->frameGeometry();
        const QPoint off = frame.center() - area.center();
        const QByteArray what = "window " + QByteArray::number(frame.x()) + "," + QByteArray::number(frame.y())
                              + " " + QByteArray::number(frame.width()) + "x" + QByteArray::number(frame.height())
                              + " on " + QByteArray::number(area.width()) + "x" + QByteArray::number(area.height());
        QVERIFY2(qAbs(off.x()) <= 3 && qAbs(off.y()) <= 3, what.constData());
        QVERIFY2(area.contains(frame), what.constData());
    }

    // Every box the program shows, errors and plain messages alike, is a modal
    // box with one OK button, titled with the application's name.
    void messageBoxes_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("error shown directly") << "error" << "Port not open" << "Port not open";
        QTest::newRow("handler ended by a serial failure")
            << "throw" << "Could not open /dev/ttyUSB7" << "Could not open /dev/ttyUSB7";
        QTest::newRow("handler ended by a non-standard exception") << "throw other" << "" << "Unknown error";
        QTest::newRow("plain message box") << "message" << "Hello from vorsend" << "Hello from vorsend";
    }
    void messageBoxes()
    {
        QFETCH(QString, source);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const SeenBox seen = WatchModalBox([&] {
            if (source == QLatin1String("error"))
                Dialogs::ShowError(text);
            else if (source == QLatin1String("message"))
                Dialogs::ShowMessage(text);
            else if (source == QLatin1String("throw"))
                Dialogs::Guard([&] { throw std::runtime_error(text.toStdString()); });
            else
                Dialogs::Guard([] { throw 42; });
        });
        QVERIFY2(seen.shown, "no modal box");
        QCOMPARE(seen.title, QStringLiteral("Quenzar SMS Sender"));
        QCOMPARE(seen.text, shown);
        QVERIFY2(seen.okOnly, qPrintable(seen.buttons.join(QLatin1Char('|'))));
        QVERIFY(form->isVisible());  // the window stays up behind the box
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestMainLayout)
#include "tst_mainlayout.moc"
