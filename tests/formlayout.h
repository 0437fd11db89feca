// The window face both programs share: every control of the three pages, and
// the checks a window test runs against either window. The two windows differ
// only in what Shape holds.
#pragma once

#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

namespace FormLayout {

// Each kind stands for one Qt widget class, which ClassOf gives.
enum class Kind { Label, Edit, Memo, Combo, Button, Rich };

}  // namespace FormLayout

// Registers Kind with Qt's meta-type system, so it can serve as a QTest data column in
// AddControlRows and be read back with QFETCH.
Q_DECLARE_METATYPE(FormLayout::Kind)

namespace FormLayout {

// One expected control. page is the object name of its parent, name is its own object name, and x,
// y, w, h give its geometry in the page's coordinates.
struct Control {
    const char *page;
    const char *name;
    Kind kind;
    int x, y, w, h;
    // Compared with the content up to the first " [", so for a combo box it is the current text
    // alone.
    const char *text;
    // Compared with both !isHidden() and isVisible() while the control's page is current.
    bool visible;
};

// What sets one window apart from the other.
struct Shape {
    QString caption;
    // Each page must reach this size once shown; ShowPage waits until it does.
    QSize page;      // client area of every page
    QRect richEdit;  // RichEdit2, docked to the bottom of TabSheet6
};

// The Window colour of the form and of each page.
const QColor Teal(0, 128, 128);

// Every control of the three pages, in the page's own coordinates. RichEdit2
// is placed by its dock, so its geometry comes from the Shape.
inline QList<Control> ControlsOf(const Shape &shape)
{
    // Hidden controls still have a geometry, and CheckControl compares it like any other. The Rich
    // entry's zero geometry is replaced below.
    QList<Control> controls{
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
        {"TabSheet6", "Button28", Kind::Button, 56, 240, 265, 25, "New SMS Message Indications to  PC Software",
         false},
        {"TabSheet6", "Button29", Kind::Button, 24, 232, 265, 25, "Set SMS Message Format to PDU", false},
        {"TabSheet6", "RichEdit2", Kind::Rich, 0, 0, 0, 0, "", true},

        {"TabSheet1", "Label1", Kind::Label, 288, 32, 192, 19, "Quenzar SMS Sender", true},
        {"TabSheet1", "Label2", Kind::Label, 312, 56, 123, 19, "Version : 5.60", true},
    };
    // Only the Rich entry is changed; all other entries keep their literal geometry.
    for (Control &c : controls)
        if (c.kind == Kind::Rich) {
            const QRect &r = shape.richEdit;
            c.x = r.x(), c.y = r.y(), c.w = r.width(), c.h = r.height();
        }
    return controls;
}

inline const char *ClassOf(Kind k)
{
    switch (k) {
    case Kind::Label: return "QLabel";
    case Kind::Edit: return "QLineEdit";
    case Kind::Memo: return "QPlainTextEdit";
    case Kind::Combo: return "QComboBox";
    case Kind::Button: return "QPushButton";
    case Kind::Rich: return "QTextEdit";
    }
    // Reached only for a value outside the six enumerators.
    return "";
}

// What the user sees in a control: its text, and for a drop-down its entries.
inline QString ContentOf(QWidget *w)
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
    // A combo box yields its current text followed by its entries, joined by '|', inside " [" and
    // "]". Current text A with entries A and B gives "A [A|B]".
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        QStringList entries;
        for (int i = 0; i < c->count(); ++i)
            entries << c->itemText(i);
        return c->currentText() + QLatin1String(" [") + entries.join(QLatin1Char('|')) + QLatin1Char(']');
    }
    return QString();
}

template <class W = QWidget>
W *Find(const QWidget *form, const QString &name)
{
    // findChild searches all descendants, not only direct children, and returns the first widget
    // whose object name matches.
    W *w = form->findChild<W *>(name);
    // A missing control ends the whole run through qFatal, instead of failing a single test.
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

inline QTabWidget *Pages(const QWidget *form) { return Find<QTabWidget>(form, QStringLiteral("PageControl1")); }

// Makes a page current and lets the layouts place it and its docked box.
inline void ShowPage(QWidget *form, const QString &page, const Shape &shape)
{
    QWidget *sheet = Find(form, page);
    Pages(form)->setCurrentWidget(sheet);
    // QTRY_COMPARE keeps the event loop running while it retries, which gives the layouts time to
    // size the page. On timeout it fails the test and returns from ShowPage only, so callers must
    // check QTest::currentTestFailed themselves.
    QTRY_COMPARE(sheet->size(), shape.page);
}

inline void CheckCaptionAndColours(QWidget *form, const Shape &shape)
{
    QCOMPARE(form->objectName(), QStringLiteral("Form1"));
    QCOMPARE(form->windowTitle(), shape.caption);
    // Window colour and font are read from the form itself; the pages are checked separately
    // below.
    QCOMPARE(form->palette().color(QPalette::Window), Teal);
    QCOMPARE(form->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(form->font().pointSize(), 8);
    // The pages paint the teal themselves; the text boxes stay white.
    for (const char *page : {"TabSheet5", "TabSheet6", "TabSheet1"}) {
        QWidget *sheet = Find(form, QLatin1String(page));
        // Without autoFillBackground a page would not paint its own Window colour.
        QVERIFY2(sheet->autoFillBackground(), page);
        QCOMPARE(sheet->palette().color(QPalette::Window), Teal);
    }
    // Base is the colour behind a text box's text, and is separate from the Window colour the
    // pages fill with.
    for (const char *box : {"Memo1", "Memo2", "Memo3", "Edit7", "RichEdit2"})
        QCOMPARE(Find(form, QLatin1String(box))->palette().color(QPalette::Base), QColor(Qt::white));
}

inline void CheckPagesInOrderFirstOneCurrent(QWidget *form, const Shape &shape)
{
    QTabWidget *tabs = Pages(form);
    // The page control must be a direct child of the form.
    QCOMPARE(tabs->parentWidget(), form);
    const QStringList names{"TabSheet5", "TabSheet6", "TabSheet1"};
    const QStringList captions{"  Communication To GSM  ", "  Send SMS  ", "  About  "};
    QCOMPARE(tabs->count(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(tabs->widget(i)->objectName(), names[i]);
        QCOMPARE(tabs->tabText(i), captions[i]);
    }
    // The first page must be current before any page is shown by the loop below.
    QCOMPARE(tabs->currentIndex(), 0);
    for (const QString &n : names) {
        ShowPage(form, n, shape);
        // A failure inside ShowPage returns only from ShowPage, so the loop stops here instead of
        // checking a page that never settled.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(tabs->currentWidget()->size(), shape.page);
    }
}

inline void AddControlRows(const Shape &shape)
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("visible");
    // Each row is named after its control, so a failing row names the control that failed.
    for (const Control &c : ControlsOf(shape))
        QTest::newRow(c.name) << QString::fromLatin1(c.page) << QString::fromLatin1(c.name) << c.kind
                              << QRect(c.x, c.y, c.w, c.h) << QString::fromLatin1(c.text) << c.visible;
}

// One row of AddControlRows: page, class, content, visibility, geometry, and
// the scroll and wrap behaviour of the text boxes.
inline void CheckControl(QWidget *form, const Shape &shape)
{
    QFETCH(QString, page);
    QFETCH(QString, name);
    QFETCH(Kind, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, visible);

    ShowPage(form, page, shape);
    // Stops before any lookup when the page never reached its size.
    if (QTest::currentTestFailed())
        return;
    QWidget *w = Find(form, name);
    QCOMPARE(w->parentWidget()->objectName(), page);
    // className is the most derived class, so a subclass of the expected widget class would not
    // match.
    QCOMPARE(w->metaObject()->className(), ClassOf(kind));
    // section keeps what comes before the first " [", dropping a combo box's entry list. Content
    // without " [" is compared whole.
    QCOMPARE(ContentOf(w).section(QLatin1String(" ["), 0, 0), text);
    // isHidden reflects only the control's own flag, while isVisible also needs every ancestor
    // shown, which ShowPage arranged for the page.
    QCOMPARE(!w->isHidden(), visible);
    QCOMPARE(w->isVisible(), visible);

    QCOMPARE(w->geometry(), geometry);

    if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // With ScrollBarAlwaysOn the vertical bar shows even when the text is empty.
        QVERIFY(memo->verticalScrollBar()->isVisible());
        QVERIFY(!memo->horizontalScrollBar()->isVisible());
        // Lines wrap at the box's width, between words where there is a blank.
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        // Either wrap mode breaks lines between words at a blank; the second also breaks inside a
        // word that is longer than the line.
        QVERIFY2(memo->wordWrapMode() == QTextOption::WordWrap
                     || memo->wordWrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere,
                 qPrintable(QString::number(memo->wordWrapMode())));
        QVERIFY(!memo->isReadOnly());
    }
    if (auto *rich = qobject_cast<QTextEdit *>(w)) {
        QCOMPARE(rich->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(rich->verticalScrollBar()->isVisible());
    }
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        QVERIFY(combo->isEditable());
        // The combo boxes must start editable and with no entries.
        QCOMPARE(combo->count(), 0);
    }
}

// Both windows show the same default numbers; they must also be usable as such.
inline void AddDefaultNumberRows()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("pattern");
    // Eleven digits and no plus sign. anchoredPattern makes the whole text match, so a twelfth
    // digit or a leading '+' fails.
    QTest::newRow("Edit7: message centre, eleven digits, international without plus") << "Edit7" << "[0-9]{11}";
    QTest::newRow("Edit5: number to call, ten national digits") << "Edit5" << "[0-9]{10}";
}
inline void CheckDefaultNumber(QWidget *form)
{
    QFETCH(QString, box);
    QFETCH(QString, pattern);
    const QString number = Find<QLineEdit>(form, box)->text();
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    QVERIFY2(re.match(number).hasMatch(), qPrintable(number));
}

// The form's face is substituted on Linux; the stand-in must fit the fixed sizes.
inline void CheckCaptionsFitTheirControls(QWidget *form, const Shape &shape)
{
    for (const Control &c : ControlsOf(shape)) {
        if (c.kind != Kind::Label && c.kind != Kind::Button)
            continue;
        QWidget *w = Find(form, QLatin1String(c.name));
        // Six pixels of a button's width are not counted as room for its caption; a label may use
        // its full width.
        const int room = c.kind == Kind::Button ? w->width() - 6 : w->width();
        // Measures with the font the widget actually has, so a substituted family is the one being
        // tested.
        const int need = QFontMetrics(w->font()).horizontalAdvance(QString::fromLatin1(c.text));
        const QByteArray what = QByteArray(c.name) + " needs " + QByteArray::number(need) + " px in "
                              + QByteArray::number(room) + " px with " + QFontInfo(w->font()).family().toLatin1();
        QVERIFY2(need <= room, what.constData());
    }
}

// Each caption label stands on its edit's row, and its text ends before the
// edit begins.
inline void AddLabelRows()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("edit");
    QTest::newRow("message centre: Label14 before Edit7") << "Label14" << "Edit7";
    QTest::newRow("first number: Label15 before Edit8") << "Label15" << "Edit8";
    QTest::newRow("second number: Label4 before Edit1") << "Label4" << "Edit1";
    QTest::newRow("third number: Label5 before Edit2") << "Label5" << "Edit2";
}
inline void CheckLabelClearOfEdit(QWidget *form, const Shape &shape)
{
    QFETCH(QString, label);
    QFETCH(QString, edit);
    ShowPage(form, QStringLiteral("TabSheet6"), shape);
    if (QTest::currentTestFailed())
        return;
    auto *l = Find<QLabel>(form, label);
    QWidget *e = Find(form, edit);
    QCOMPARE(l->parentWidget(), e->parentWidget());

    // Where the label lays its text out: the advance box, placed by its alignment.
    const QFontMetrics fm(l->font());
    // alignedRect places a box of the text's advance and line height inside the contents rect,
    // according to the label's alignment. translated then moves that box from the label's
    // coordinates into the page's. As a result, a right-aligned label's text ends at its own right
    // edge.
    const QRect painted = QStyle::alignedRect(l->layoutDirection(), l->alignment(),
                                              QSize(fm.horizontalAdvance(l->text()), fm.height()), l->contentsRect())
                              .translated(l->pos());
    const QByteArray what = label.toLatin1() + " text " + QByteArray::number(painted.left()) + ".."
                          + QByteArray::number(painted.right()) + ", box " + QByteArray::number(l->x()) + ".."
                          + QByteArray::number(l->geometry().right()) + ", " + edit.toLatin1() + " from "
                          + QByteArray::number(e->x());
    // Three conditions: the two boxes do not overlap, the text ends left of the edit, and the text
    // lies within the edit's vertical span.
    QVERIFY2(!l->geometry().intersects(e->geometry()), what.constData());
    QVERIFY2(painted.right() < e->x(), what.constData());
    QVERIFY2(painted.top() >= e->y() && painted.bottom() <= e->geometry().bottom(), what.constData());
}

inline void CheckPagesHoldExactlyTheirControls(QWidget *form, const Shape &shape)
{
    for (const char *page : {"TabSheet5", "TabSheet6", "TabSheet1"}) {
        QStringList want, have;
        for (const Control &c : ControlsOf(shape))
            if (qstrcmp(c.page, page) == 0)
                want << QString::fromLatin1(c.name);
        // Only direct children are listed, so widgets inside a control are ignored, but any extra
        // direct child of the page fails the comparison.
        for (QWidget *w : Find(form, QLatin1String(page))->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            have << w->objectName();
        // Both lists are sorted, so creation order does not matter.
        want.sort();
        have.sort();
        QCOMPARE(have, want);
    }
}

inline void CheckRichEditStaysDockedToTheBottom(QWidget *form, const Shape &shape)
{
    ShowPage(form, QStringLiteral("TabSheet6"), shape);
    if (QTest::currentTestFailed())
        return;
    auto *rich = Find<QTextEdit>(form, QStringLiteral("RichEdit2"));
    QCOMPARE(rich->geometry(), shape.richEdit);
    // The rich box's bottom must be the page's last row of pixels; for a page 300 high, bottom()
    // is 299.
    QCOMPARE(rich->geometry().bottom(), QRect(QPoint(), shape.page).bottom());
    // Docked: a larger window keeps it on the bottom edge with the same height.
    form->resize(form->width() + 40, form->height() + 60);
    // adjusted(0, 60, 40, 60) moves both the top and the bottom down by 60 and the right edge by
    // 40.
    QTRY_COMPARE(rich->geometry(), shape.richEdit.adjusted(0, 60, 40, 60));
}

inline void CheckFonts(QWidget *form, const Shape &shape)
{
    struct Face { const char *family; int points; bool bold; };
    const QMap<QString, Face> special{
        {QStringLiteral("Edit5"), {"MS Sans Serif", 10, true}},
        {QStringLiteral("Label1"), {"Times New Roman", 12, true}},
        {QStringLiteral("Label2"), {"Times New Roman", 12, true}},
    };
    for (const Control &c : ControlsOf(shape)) {
        // Controls missing from special must have the form's default face: 8 points, not bold.
        const Face want = special.value(QString::fromLatin1(c.name), Face{"MS Sans Serif", 8, false});
        const QFont f = Find(form, QLatin1String(c.name))->font();
        const QByteArray what = QByteArray(c.name) + ": " + f.toString().toLatin1();
        // Each property is checked on its own, and each message carries the whole font description
        // for a failing control.
        QVERIFY2(f.family() == QLatin1String(want.family), what.constData());
        QVERIFY2(f.pointSize() == want.points, what.constData());
        QVERIFY2(f.bold() == want.bold, what.constData());
    }
}

}  // namespace FormLayout
