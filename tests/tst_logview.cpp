// The log boxes' frame-coalesced appending: text at once, paints and the
// scroll to the end deferred to one per frame.
#include <QtTest>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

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
    QString text() const
    {
        if (auto *p = qobject_cast<QPlainTextEdit *>(widget.get()))
            return p->toPlainText();
        return static_cast<QTextEdit *>(widget.get())->toPlainText();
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

QTEST_MAIN(TestLogView)
#include "tst_logview.moc"
