// The companion window: same pages and controls as the main window, its own
// place and size, and nothing behind any control.
#include <QApplication>
#include <QComboBox>
#include <QIODevice>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "Unit1.h"
#include "formlayout.h"

using namespace FormLayout;

namespace {

// Every check below measures the window against this one Shape. The rectangle starts at 286 and is
// 202 high, so it ends at 488, the window's bottom edge, and it spans the full 754 of the window's
// width.
const Shape Companion{QStringLiteral("Form1"), QSize(754, 488), QRect(0, 286, 754, 202)};

}  // namespace

// Tests of TForm1 against the Companion shape, each run on a new, shown window so that no test
// sees another's edits.
class TestVorpanel : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;

    // W defaults to QWidget, so get(name) alone suits a lookup that needs no cast; Find does the
    // lookup under form.
    template <class W = QWidget>
    W *get(const char *name) const
    {
        return Find<W>(form.get(), QLatin1String(name));
    }
    void showPage(const QString &page) { ShowPage(form.get(), page, Companion); }

    // Records each Companion control's content by name, plus the caption and the current page's
    // object name under bracketed keys, so one map comparison also catches a changed title or a
    // page switch.
    QMap<QString, QString> snapshot() const
    {
        QMap<QString, QString> s;
        for (const Control &c : ControlsOf(Companion))
            s[QString::fromLatin1(c.name)] = ContentOf(get(c.name));
        s[QStringLiteral("<caption>")] = form->windowTitle();
        s[QStringLiteral("<page>")] = Pages(form.get())->currentWidget()->objectName();
        return s;
    }

private slots:
    void init()
    {
        // Recreated for every test function and every data row, so typed text or picked entries
        // never carry over.
        form = std::make_unique<TForm1>();
        form->show();
        // Visibility checks and real mouse clicks need a window that is actually exposed, not
        // merely shown.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    // Resetting the pointer destroys the window before the next init builds a fresh one.
    void cleanup() { form.reset(); }

    void windowHasItsOwnCaptionPlaceAndColours()
    {
        CheckCaptionAndColours(form.get(), Companion);
        // A failing QVERIFY inside the helper returns only from the helper, so this check stops
        // the test here instead of piling a second failure on the first.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(form->pos(), QPoint(194, 112));
    }
    void pagesInOrderFirstOneCurrent() { CheckPagesInOrderFirstOneCurrent(form.get(), Companion); }
    void controls_data() { AddControlRows(Companion); }
    void controls() { CheckControl(form.get(), Companion); }
    void defaultNumbers_data() { AddDefaultNumberRows(); }
    void defaultNumbers() { CheckDefaultNumber(form.get()); }
    void captionsFitTheirControls() { CheckCaptionsFitTheirControls(form.get(), Companion); }
    void labelsClearOfTheirEdits_data() { AddLabelRows(); }
    void labelsClearOfTheirEdits() { CheckLabelClearOfEdit(form.get(), Companion); }
    void pagesHoldExactlyTheirControls() { CheckPagesHoldExactlyTheirControls(form.get(), Companion); }
    void richEditStaysDockedToTheBottom() { CheckRichEditStaysDockedToTheBottom(form.get(), Companion); }
    void fonts() { CheckFonts(form.get(), Companion); }

    void controlsDoNothing_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("action");
        // One "click" row for each button of the Companion shape, whatever page it sits on; the
        // combo rows are added by hand after them.
        for (const Control &c : ControlsOf(Companion))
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
        // The control's direct parent is taken to be its page, so the page holding the control is
        // made current before anything is measured.
        showPage(w->parentWidget()->objectName());
        const QMap<QString, QString> before = snapshot();
        const int windows = QApplication::topLevelWidgets().size();

        if (auto *button = qobject_cast<QPushButton *>(w)) {
            // A button on a hidden page cannot take a mouse click, so it is clicked through its
            // own slot instead.
            if (button->isVisible())
                QTest::mouseClick(button, Qt::LeftButton);
            else
                button->click();
        } else {
            auto *combo = qobject_cast<QComboBox *>(w);
            QVERIFY(combo);
            if (action == QLatin1String("pick")) {
                // The box starts with no entries to choose from, so two are added and the second
                // is picked, which changes its content.
                combo->addItems({QStringLiteral("GSM 1"), QStringLiteral("GSM 2")});
                combo->setCurrentIndex(1);
            } else if (combo->isVisible()) {
                QTest::keyClicks(combo, QStringLiteral("GSM 1"));
            } else {
                // A hidden box takes no key events, so its text is set directly.
                combo->setEditText(QStringLiteral("/dev/ttyUSB0"));
            }
            // Proves that the action reached the box, so an unchanged snapshot later means nothing
            // reacted, not that nothing happened.
            QVERIFY(ContentOf(combo) != before[control]);
        }
        // Lets queued signals and short timers run before the second snapshot is taken.
        QTest::qWait(20);

        const QMap<QString, QString> after = snapshot();
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key() == control)
                continue;  // a box may hold what was typed into it
            const QString change = it.key() + QLatin1String(": \"") + it.value() + QLatin1String("\" became \"")
                                 + after.value(it.key()) + QLatin1Char('"');
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(change));
        }
        // Nothing the action did may open a dialog or any other top-level window.
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    }

    void hasNoSerialPort()
    {
        // Neither a device of any kind, nor an object named ComPort, nor anything deriving from
        // QSerialPort may hang under the window.
        QVERIFY(form->findChildren<QIODevice *>().isEmpty());
        for (QObject *o : form->findChildren<QObject *>()) {
            QVERIFY2(o->objectName() != QLatin1String("ComPort"), "a ComPort object");
            QVERIFY2(!o->inherits("QSerialPort"), o->metaObject()->className());
        }
    }
};

QTEST_MAIN(TestVorpanel)
#include "tst_vorpanel.moc"
