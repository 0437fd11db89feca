// The companion window: same pages and controls as the main window, its own
// place and size, and nothing behind any control.
#include <QComboBox>
#include <QFontInfo>
#include <QIODevice>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <memory>

#include "Unit1.h"

namespace {

enum class Kind { Label, Edit, Memo, Combo, Button, Rich };

struct Control {
    const char *page;
    const char *name;
    Kind kind;
    int x, y, w, h;
    const char *text;
    bool visible;
};

// Every control of the three pages, in the window's own coordinates.
const Control Controls[] = {
    {"TabSheet5", "ComboBox1", Kind::Combo, 16, 8, 145, 21, "ComboBox1", false},
    {"TabSheet5", "Button23", Kind::Button, 16, 32, 105, 25, "Search", true},
    {"TabSheet5", "Memo1", Kind::Memo, 16, 64, 225, 409, "", true},
    {"TabSheet5", "ComboBox2", Kind::Combo, 488, 32, 97, 21, "ComboBox2", true},
    {"TabSheet5", "Button24", Kind::Button, 256, 32, 225, 25, "Communicate to this  GSM", true},
    {"TabSheet5", "Memo2", Kind::Memo, 256, 64, 481, 409, "", true},

    {"TabSheet6", "Label14", Kind::Label, 357, 13, 155, 13, "Number of the message center", true},
    {"TabSheet6", "Edit7", Kind::Edit, 512, 8, 177, 21, "12125550199", true},
    {"TabSheet6", "Label15", Kind::Label, 388, 35, 118, 13, "First Telephone Number", true},
    {"TabSheet6", "Edit8", Kind::Edit, 512, 32, 177, 21, "333", true},
    {"TabSheet6", "Label4", Kind::Label, 371, 59, 134, 13, "Second Telephone Number", true},
    {"TabSheet6", "Edit1", Kind::Edit, 512, 56, 177, 21, "222", true},
    {"TabSheet6", "Label5", Kind::Label, 382, 83, 123, 13, "Third Telephone Number", true},
    {"TabSheet6", "Edit2", Kind::Edit, 512, 80, 177, 21, "111", true},
    {"TabSheet6", "Memo3", Kind::Memo, 512, 104, 233, 169, "num", true},
    {"TabSheet6", "Button38", Kind::Button, 360, 168, 145, 25, "Send Message", true},
    {"TabSheet6", "Button35", Kind::Button, 32, 8, 289, 25, "Find the Number Of Messaging Center", true},
    {"TabSheet6", "Button17", Kind::Button, 32, 40, 137, 25, "Manufacter ID", true},
    {"TabSheet6", "Button31", Kind::Button, 176, 40, 145, 25, "Operator", true},
    {"TabSheet6", "Button18", Kind::Button, 32, 72, 137, 25, "Model ID", true},
    {"TabSheet6", "Button32", Kind::Button, 176, 72, 145, 25, "Date And Time", true},
    {"TabSheet6", "Button19", Kind::Button, 32, 104, 137, 25, "Battery Capacity", true},
    {"TabSheet6", "Button14", Kind::Button, 176, 104, 145, 25, "IMEI  Serial Number", true},
    {"TabSheet6", "Button15", Kind::Button, 32, 136, 97, 25, "Call This Number", true},
    {"TabSheet6", "Edit5", Kind::Edit, 136, 136, 121, 24, "2125550142", true},
    {"TabSheet6", "Button16", Kind::Button, 264, 136, 57, 25, "End Call", true},
    {"TabSheet6", "Button2", Kind::Button, 32, 168, 289, 25, "Clear", true},
    {"TabSheet6", "Button22", Kind::Button, 8, 248, 265, 25,
     "Enable Calling Line Identification Presentation CLIP", false},
    {"TabSheet6", "Button27", Kind::Button, 136, 248, 265, 25,
     "Enable extended format  of incoming call indication", false},
    {"TabSheet6", "Button28", Kind::Button, 56, 240, 265, 25, "New SMS Message Indications to  PC Software", false},
    {"TabSheet6", "Button29", Kind::Button, 24, 232, 265, 25, "Set SMS Message Format to PDU", false},
    {"TabSheet6", "RichEdit2", Kind::Rich, 0, 286, 754, 202, "", true},

    {"TabSheet1", "Label1", Kind::Label, 288, 32, 192, 19, "Quenzar SMS Sender", true},
    {"TabSheet1", "Label2", Kind::Label, 312, 56, 123, 19, "Version : 5.60", true},
};

const char *ClassOf(Kind k)
{
    switch (k) {
    case Kind::Label: return "QLabel";
    case Kind::Edit: return "QLineEdit";
    case Kind::Memo: return "QPlainTextEdit";
    case Kind::Combo: return "QComboBox";
    case Kind::Button: return "QPushButton";
    case Kind::Rich: return "QTextEdit";
    }
    return "";
}

// What the user sees in a control: its text, and for a drop-down its entries.
QString ContentOf(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText();
    if (auto *r = qobject_cast<QTextEdit *>(w))
        return r->toPlainText();
    if (auto *b = qobject_cast<QPushButton *>(w))
        return b->text();
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        QStringList entries;
        for (int i = 0; i < c->count(); ++i)
            entries << c->itemText(i);
        return c->currentText() + QLatin1String(" [") + entries.join(QLatin1Char('|')) + QLatin1Char(']');
    }
    return QString();
}

const QColor Teal(0, 128, 128);

}  // namespace

Q_DECLARE_METATYPE(Kind)

class TestVorpanel : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;

    template <class W = QWidget>
    W *get(const char *name) const
    {
        W *w = form->findChild<W *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QTabWidget *pages() const { return get<QTabWidget>("PageControl1"); }

    // Makes a page current and lets its layout place the docked box.
    void showPage(const char *page)
    {
        pages()->setCurrentWidget(get(page));
        QTRY_COMPARE(get(page)->size(), QSize(754, 488));
    }

    QMap<QString, QString> snapshot() const
    {
        QMap<QString, QString> s;
        for (const Control &c : Controls)
            s[QString::fromLatin1(c.name)] = ContentOf(get(c.name));
        s[QStringLiteral("<caption>")] = form->windowTitle();
        s[QStringLiteral("<page>")] = pages()->currentWidget()->objectName();
        return s;
    }

private slots:
    void init()
    {
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void windowHasItsOwnCaptionPlaceAndColours()
    {
        QCOMPARE(form->objectName(), QStringLiteral("Form1"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(form->pos(), QPoint(194, 112));
        QCOMPARE(form->palette().color(QPalette::Window), Teal);
        QCOMPARE(form->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(form->font().pointSize(), 8);
        // The pages paint the teal themselves; the text boxes stay white.
        for (const char *page : {"TabSheet5", "TabSheet6", "TabSheet1"}) {
            QVERIFY2(get(page)->autoFillBackground(), page);
            QCOMPARE(get(page)->palette().color(QPalette::Window), Teal);
        }
        for (const char *box : {"Memo1", "Memo2", "Memo3", "Edit7", "RichEdit2"})
            QCOMPARE(get(box)->palette().color(QPalette::Base), QColor(Qt::white));
    }

    void pagesInOrderFirstOneCurrent()
    {
        QTabWidget *tabs = pages();
        QCOMPARE(tabs->parentWidget(), form.get());
        const QStringList names{"TabSheet5", "TabSheet6", "TabSheet1"};
        const QStringList captions{"  Communication To GSM  ", "  Send SMS  ", "  About  "};
        QCOMPARE(tabs->count(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(tabs->widget(i)->objectName(), names[i]);
            QCOMPARE(tabs->tabText(i), captions[i]);
        }
        QCOMPARE(tabs->currentIndex(), 0);
        for (const QString &n : names) {
            showPage(n.toLatin1().constData());
            QCOMPARE(tabs->currentWidget()->size(), QSize(754, 488));
        }
    }

    void controls_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        for (const Control &c : Controls)
            QTest::newRow(c.name) << QString::fromLatin1(c.page) << QString::fromLatin1(c.name) << c.kind
                                  << QRect(c.x, c.y, c.w, c.h) << QString::fromLatin1(c.text) << c.visible;
    }
    void controls()
    {
        QFETCH(QString, page);
        QFETCH(QString, name);
        QFETCH(Kind, kind);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(bool, visible);

        showPage(page.toLatin1().constData());
        QWidget *w = get(name.toLatin1().constData());
        QCOMPARE(w->parentWidget()->objectName(), page);
        QCOMPARE(w->metaObject()->className(), ClassOf(kind));
        QCOMPARE(ContentOf(w).section(QLatin1String(" ["), 0, 0), text);
        QCOMPARE(!w->isHidden(), visible);
        QCOMPARE(w->isVisible(), visible);

        QCOMPARE(w->geometry(), geometry);

        if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
            QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
            QVERIFY(!memo->isReadOnly());
        }
        if (auto *rich = qobject_cast<QTextEdit *>(w))
            QCOMPARE(rich->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            QVERIFY(combo->isEditable());
            QCOMPARE(combo->count(), 0);
        }
    }

    // The form's face is substituted on Linux; the stand-in must fit the fixed sizes.
    void captionsFitTheirControls()
    {
        for (const Control &c : Controls) {
            if (c.kind != Kind::Label && c.kind != Kind::Button)
                continue;
            QWidget *w = get(c.name);
            const int room = c.kind == Kind::Button ? w->width() - 6 : w->width();
            const int need = w->fontMetrics().horizontalAdvance(QString::fromLatin1(c.text));
            const QByteArray what = QByteArray(c.name) + " needs " + QByteArray::number(need) + " px in "
                                  + QByteArray::number(room) + " px with "
                                  + QFontInfo(w->font()).family().toLatin1();
            QVERIFY2(need <= room, what.constData());
        }
    }

    void pagesHoldExactlyTheirControls()
    {
        for (const char *page : {"TabSheet5", "TabSheet6", "TabSheet1"}) {
            QStringList want, have;
            for (const Control &c : Controls)
                if (qstrcmp(c.page, page) == 0)
                    want << QString::fromLatin1(c.name);
            for (QWidget *w : get(page)->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                have << w->objectName();
            want.sort();
            have.sort();
            QCOMPARE(have, want);
        }
    }

    void richEditStaysDockedToTheBottom()
    {
        showPage("TabSheet6");
        QTextEdit *rich = get<QTextEdit>("RichEdit2");
        QCOMPARE(rich->geometry(), QRect(0, 286, 754, 202));
        // Docked: a taller window keeps it at the bottom edge with the same height.
        form->resize(form->width() + 40, form->height() + 60);
        QTRY_COMPARE(rich->geometry(), QRect(0, 346, 794, 202));
    }

    void fonts()
    {
        struct Face { const char *family; int points; bool bold; };
        const QMap<QString, Face> special{
            {QStringLiteral("Edit5"), {"MS Sans Serif", 10, true}},
            {QStringLiteral("Label1"), {"Times New Roman", 12, true}},
            {QStringLiteral("Label2"), {"Times New Roman", 12, true}},
        };
        for (const Control &c : Controls) {
            const Face want = special.value(QString::fromLatin1(c.name), Face{"MS Sans Serif", 8, false});
            const QFont f = get(c.name)->font();
            const QByteArray what = QByteArray(c.name) + ": " + f.toString().toLatin1();
            QVERIFY2(f.family() == QLatin1String(want.family), what.constData());
            QVERIFY2(f.pointSize() == want.points, what.constData());
            QVERIFY2(f.bold() == want.bold, what.constData());
        }
    }

    void controlsDoNothing_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("action");
        for (const Control &c : Controls)
            if (c.kind == Kind::Button)
                QTest::newRow(qPrintable(QStringLiteral("click ") + QLatin1String(c.name)))
                    << QString::fromLatin1(c.name) << QStringLiteral("click");
        QTest::newRow("type into ComboBox2") << "ComboBox2" << "type";
        QTest::newRow("pick an entry of ComboBox2") << "ComboBox2" << "pick";
        QTest::newRow("edit hidden ComboBox1") << "ComboBox1" << "type";
    }
    void controlsDoNothing()
    {
        QFETCH(QString, control);
        QFETCH(QString, action);
        QWidget *w = get(control.toLatin1().constData());
        showPage(qPrintable(w->parentWidget()->objectName()));
        const QMap<QString, QString> before = snapshot();
        const int windows = QApplication::topLevelWidgets().size();

        if (auto *button = qobject_cast<QPushButton *>(w)) {
            if (button->isVisible())
                QTest::mouseClick(button, Qt::LeftButton);
            else
                button->click();
        } else {
            auto *combo = qobject_cast<QComboBox *>(w);
            QVERIFY(combo);
            if (action == QLatin1String("pick")) {
                combo->addItems({QStringLiteral("GSM 1"), QStringLiteral("GSM 2")});
                combo->setCurrentIndex(1);
            } else if (combo->isVisible()) {
                QTest::keyClicks(combo, QStringLiteral("GSM 1"));
            } else {
                combo->setEditText(QStringLiteral("/dev/ttyUSB0"));
            }
            QVERIFY(ContentOf(combo) != before[control]);
        }
        QTest::qWait(20);

        const QMap<QString, QString> after = snapshot();
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key() == control)
                continue;  // a box may hold what was typed into it
            const QString change = it.key() + QLatin1String(": \"") + it.value() + QLatin1String("\" became \"")
                                 + after.value(it.key()) + QLatin1Char('"');
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(change));
        }
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    }

    void hasNoSerialPort()
    {
        QVERIFY(form->findChildren<QIODevice *>().isEmpty());
        for (QObject *o : form->findChildren<QObject *>()) {
            QVERIFY2(o->objectName() != QLatin1String("ComPort"), "a ComPort object");
            QVERIFY2(!o->inherits("QSerialPort"), o->metaObject()->className());
        }
    }
};

QTEST_MAIN(TestVorpanel)
#include "tst_vorpanel.moc"
