// The log boxes' frame-coalesced appending: the lines of a frame go into the
// document in one edit, and are painted and followed to the end once a
// frame; a read through the view has them at once; a hidden box takes its
// lines when it is shown.
#include <QtTest>

#include <functional>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "logview.h"

namespace {

// Counts paint events on a box's viewport.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Either kind of log box, shown, with its view.
struct Box {
    explicit Box(bool rich)
    {
        if (rich) {
            auto *r = new QTextEdit;
            widget.reset(r);
            view = new TLogView(r);  // owned by the box
        } else {
            auto *p = new QPlainTextEdit;
            widget.reset(p);
            view = new TLogView(p);  // owned by the box
        }
        widget->resize(300, 120);
        widget->show();
        if (!QTest::qWaitForWindowExposed(widget.get()))
            qWarning("log box not exposed");
    }
    // As a reader of the log: through the view.
    QString text() const { return view->Text(); }
    // What the document holds without anyone asking the view.
    QString documentText() const { return document()->toPlainText(); }
    QTextDocument *document() const
    {
        if (auto *p = qobject_cast<QPlainTextEdit *>(widget.get()))
            return p->document();
        return static_cast<QTextEdit *>(widget.get())->document();
    }
    QScrollBar *bar() const { return widget->verticalScrollBar(); }
    QWidget *viewport() const { return widget->viewport(); }
    bool atEnd() const { return bar()->maximum() > 0 && bar()->value() == bar()->maximum(); }

    std::unique_ptr<QAbstractScrollArea> widget;
    TLogView *view = nullptr;
};

}  // namespace

class TestLogView : public QObject {
    Q_OBJECT
private slots:
    void boxes_data();
    void textAtOnceInOrder_data() { boxes_data(); }
    void textAtOnceInOrder();
    void paintsOncePerFrame_data() { boxes_data(); }
    void paintsOncePerFrame();
    void followsTheEndUnlessScrolledAway_data() { boxes_data(); }
    void followsTheEndUnlessScrolledAway();
    void oneEditPerFrameInOrder_data() { boxes_data(); }
    void oneEditPerFrameInOrder();
    void clearLeavesNothingPending_data() { boxes_data(); }
    void clearLeavesNothingPending();
    void hiddenBoxTakesItsLinesWhenShown_data() { boxes_data(); }
    void hiddenBoxTakesItsLinesWhenShown();
    void noTimerWhileIdle_data() { boxes_data(); }
    void noTimerWhileIdle();
};

void TestLogView::boxes_data()
{
    QTest::addColumn<bool>("rich");
    QTest::newRow("plain-text box") << false;
    QTest::newRow("rich-text box") << true;
}

void TestLogView::textAtOnceInOrder()
{
    QFETCH(bool, rich);
    Box b(rich);
    b.view->AddLine("one");
    QCOMPARE(b.text(), QString("one"));
    b.view->AddLine("two\nthree");
    b.view->AddLine("<b>x</b>");
    QCOMPARE(b.text(), QString("one\ntwo\nthree\n<b>x</b>"));
    b.view->Clear();
    QCOMPARE(b.text(), QString());
    b.view->AddLine("after");
    QCOMPARE(b.text(), QString("after"));
}

void TestLogView::paintsOncePerFrame()
{
    QFETCH(bool, rich);
    Box b(rich);
    QTest::qWait(50);
    PaintCounter counter(b.viewport());
    // Each line in its own turn of the event loop, as replies come; painting
    // each would give one paint per line.
    QElapsedTimer clock;
    clock.start();
    const int lines = 200;
    for (int i = 0; i < lines; ++i) {
        b.view->AddLine(QString::number(i));
        QCoreApplication::processEvents();
    }
    const qint64 frames = clock.elapsed() / 16 + 1;
    QVERIFY2(counter.paints <= frames + 1,
             qPrintable(QString("%1 paints in %2 frames").arg(counter.paints).arg(frames)));
    QTRY_VERIFY_WITH_TIMEOUT(b.text().endsWith("199") && counter.paints >= 1, 100);
}

void TestLogView::followsTheEndUnlessScrolledAway()
{
    QFETCH(bool, rich);
    Box b(rich);
    for (int i = 0; i < 50; ++i)
        b.view->AddLine(QString::number(i));
    QTRY_VERIFY_WITH_TIMEOUT(b.atEnd(), 500);

    b.bar()->setValue(0);  // the user reads back
    b.view->AddLine("more");
    QTest::qWait(60);
    QCOMPARE(b.bar()->value(), 0);

    b.bar()->setValue(b.bar()->maximum());  // and returns to the end
    for (int i = 0; i < 20; ++i)
        b.view->AddLine("again");
    QTRY_VERIFY_WITH_TIMEOUT(b.atEnd(), 500);

    b.bar()->setValue(0);
    b.view->Clear();  // a cleared box follows its end again
    for (int i = 0; i < 50; ++i)
        b.view->AddLine("new");
    QTRY_VERIFY_WITH_TIMEOUT(b.atEnd(), 500);
}

// Lines arriving in separate turns of the event loop reach the document
// without anyone reading it, in order, each its own paragraph, and in far
// fewer edits than lines: the document's layout runs once a frame.
void TestLogView::oneEditPerFrameInOrder()
{
    QFETCH(bool, rich);
    Box b(rich);
    QTest::qWait(50);
    int edits = 0;
    connect(b.document(), &QTextDocument::contentsChange, [&edits] { ++edits; });
    QStringList expected;
    QElapsedTimer clock;
    clock.start();
    const int lines = 100;
    for (int i = 0; i < lines; ++i) {
        const QString line = i % 10 == 3 ? QString("line %1\nwith a break").arg(i) : QString("line %1").arg(i);
        b.view->AddLine(line);
        expected << line;
        QCoreApplication::processEvents();
    }
    const qint64 frames = clock.elapsed() / 16 + 1;
    QTRY_COMPARE_WITH_TIMEOUT(b.documentText(), expected.join('\n'), 200);
    QVERIFY2(edits <= frames + 1, qPrintable(QString("%1 edits in %2 frames for %3 lines")
                                                 .arg(edits).arg(frames).arg(lines)));
    QCOMPARE(b.document()->blockCount(), lines + lines / 10);
}

// "Clear" empties the box of the lines still on their way too: none of them
// turns up in a later frame or read.
void TestLogView::clearLeavesNothingPending()
{
    QFETCH(bool, rich);
    Box b(rich);
    b.view->AddLine("before");
    QCOMPARE(b.text(), QString("before"));
    b.view->AddLine("pending one");
    b.view->AddLine("pending two");
    b.view->Clear();
    QCOMPARE(b.text(), QString());
    QTest::qWait(60);  // past the frame that was due
    QCOMPARE(b.documentText(), QString());
    b.view->AddLine("after");
    QTRY_COMPARE_WITH_TIMEOUT(b.documentText(), QString("after"), 200);
}

// A box on a page behind another takes no lines, so needs no layout, and runs
// no timer; the moment its page comes forward it has every line, in order,
// with the view at the end, before it is first painted.
void TestLogView::hiddenBoxTakesItsLinesWhenShown()
{
    QFETCH(bool, rich);
    QTabWidget pages;
    pages.resize(300, 160);
    pages.addTab(new QWidget, "front");
    auto *back = new QWidget;
    auto *column = new QVBoxLayout(back);
    QAbstractScrollArea *box = rich ? static_cast<QAbstractScrollArea *>(new QTextEdit)
                                    : static_cast<QAbstractScrollArea *>(new QPlainTextEdit);
    column->addWidget(box);
    pages.addTab(back, "back");
    TLogView *view = rich ? new TLogView(static_cast<QTextEdit *>(box))
                          : new TLogView(static_cast<QPlainTextEdit *>(box));
    QTextDocument *document = rich ? static_cast<QTextEdit *>(box)->document()
                                   : static_cast<QPlainTextEdit *>(box)->document();
    pages.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pages));

    QStringList expected;
    for (int i = 0; i < 200; ++i) {
        expected << QString("reply %1").arg(i);
        view->AddLine(expected.last());
        if (i % 20 == 0)
            QCoreApplication::processEvents();
    }
    QVERIFY(!view->FrameDue());
    QTest::qWait(60);
    QVERIFY(document->isEmpty());

    // The first paint of the box after its page comes forward sees the lines.
    QString atFirstPaint;
    bool painted = false;
    struct FirstPaint : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint && seen)
                seen();
            return false;
        }
    } probe;
    probe.seen = [&] {
        if (!painted)
            atFirstPaint = document->toPlainText();
        painted = true;
    };
    box->viewport()->installEventFilter(&probe);
    pages.setCurrentIndex(1);
    QCOMPARE(document->toPlainText(), expected.join('\n'));
    QTRY_VERIFY_WITH_TIMEOUT(painted, 500);
    QCOMPARE(atFirstPaint, expected.join('\n'));
    QScrollBar *bar = box->verticalScrollBar();
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0 && bar->value() == bar->maximum(), 500);

    // Back behind: a read through the view still has every line.
    pages.setCurrentIndex(0);
    view->AddLine("while hidden");
    expected << "while hidden";
    QCOMPARE(view->Text(), expected.join('\n'));
}

// Idle, the view has no timer running: a frame is due only after a line came.
void TestLogView::noTimerWhileIdle()
{
    QFETCH(bool, rich);
    Box b(rich);
    QVERIFY(!b.view->FrameDue());
    b.view->AddLine("burst");
    QVERIFY(b.view->FrameDue());
    for (int i = 0; i < 30; ++i) {
        b.view->AddLine("burst");
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!b.view->FrameDue(), 200);
    QTest::qWait(100);
    QVERIFY(!b.view->FrameDue());
}

QTEST_MAIN(TestLogView)
#include "tst_logview.moc"
