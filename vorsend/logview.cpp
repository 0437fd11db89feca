#include "logview.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// One frame of the screen the box is on; 60 Hz when the screen does not say.
int FrameMs(const QWidget *box)
{
    const QScreen *screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    const qreal hz = screen ? screen->refreshRate() : 0;
    return hz >= 1 ? qMax(1, int(1000 / hz)) : 16;
}

}  // namespace

TLogView::TLogView(QPlainTextEdit *box) : TLogView(box, box->document()) {}

TLogView::TLogView(QTextEdit *box) : TLogView(box, box->document()) {}

TLogView::TLogView(QAbstractScrollArea *box, QTextDocument *document)
    : QObject(box), box_(box), document_(document)
{
    frame_.setSingleShot(true);
    frame_.setTimerType(Qt::PreciseTimer);
    connect(&frame_, &QTimer::timeout, this, &TLogView::showFrame);

    QScrollBar *bar = box_->verticalScrollBar();
    // The user scrolling away from the end stops the following; back at the
    // end, it starts again.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!scrolling_)
            followEnd_ = value >= bar->maximum();
    });
    // Grown outside a frame (resized, or a late report of its length): keep
    // showing the end.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        if (followEnd_ && !showing_ && !frame_.isActive() && bar->value() < max)
            scrollToEnd();
    });
}

void TLogView::AddLine(const QString &line)
{
    holdPainting();
    QTextCursor c(document_);
    c.beginEditBlock();
    c.movePosition(QTextCursor::End);
    if (!document_->isEmpty())
        c.insertBlock();
    c.insertText(line);  // plain text: a reply is never read as markup
    c.endEditBlock();
}

void TLogView::Clear()
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box_))
        plain->clear();
    else if (auto *rich = qobject_cast<QTextEdit *>(box_))
        rich->clear();
    followEnd_ = true;
}

// Until the frame, the box and its scroll bars take no paints: each insertion
// would otherwise ask for one.
void TLogView::holdPainting()
{
    if (frame_.isActive())
        return;
    box_->setUpdatesEnabled(false);
    frame_.start(FrameMs(box_));
}

void TLogView::scrollToEnd()
{
    QScrollBar *bar = box_->verticalScrollBar();
    scrolling_ = true;
    bar->setValue(bar->maximum());
    scrolling_ = false;
}

void TLogView::showFrame()
{
    showing_ = true;
    // A rich-text layout tells its new length only on its next turn of the
    // event loop; have the box take it now, so the scroll reaches the end.
    QAbstractTextDocumentLayout *layout = document_->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
    if (followEnd_)
        scrollToEnd();
    showing_ = false;
    box_->setUpdatesEnabled(true);
    // Painted now, with all lines so far: a line arriving before the queued
    // paint would otherwise hold it back to the next frame.
    box_->repaint();
}
