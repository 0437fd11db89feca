#include "logview.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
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
    box_->installEventFilter(this);  // its page coming to the front

    QScrollBar *bar = box_->verticalScrollBar();
    // The user scrolling away from the end stops the following; back at the
    // end, it starts again.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!scrolling_)
            followEnd_ = value >= bar->maximum();
    });
    // Grown outside a frame (resized, shown, or a late report of its length):
    // keep showing the end.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
        if (followEnd_ && !showing_ && !frame_.isActive() && bar->value() < max)
            scrollToEnd();
    });
}

void TLogView::AddLine(const QString &line)
{
    pending_.append(line);
    // A hidden box is never painted; it takes its lines when it is shown.
    if (box_->isVisible())
        holdPainting();
}

// Every line added so far into the document now, shown or not.
void TLogView::flush()
{
    if (pending_.isEmpty())
        return;
    showing_ = true;
    insertPending();
    showing_ = false;
    if (followEnd_)
        scrollToEnd();
}

QString TLogView::Text()
{
    flush();
    return document_->toPlainText();
}

void TLogView::Clear()
{
    pending_.clear();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box_))
        plain->clear();
    else if (auto *rich = qobject_cast<QTextEdit *>(box_))
        rich->clear();
    followEnd_ = true;
}

// The pending lines into the document, and the box at its end if it follows.
void TLogView::takePending()
{
    insertPending();
    // A rich-text layout tells its new length only on its next turn of the
    // event loop; have the box take it now, so the scroll reaches the end.
    QAbstractTextDocumentLayout *layout = document_->documentLayout();
    emit layout->documentSizeChanged(layout->documentSize());
    if (followEnd_)
        scrollToEnd();
}

bool TLogView::eventFilter(QObject *watched, QEvent *event)
{
    // Shown again (its page in front): the lines that came meanwhile go in
    // before the first paint, in one edit, with the view at the end.
    if (watched == box_ && event->type() == QEvent::Show && !pending_.isEmpty() && !frame_.isActive()) {
        showing_ = true;
        takePending();
        showing_ = false;
    }
    return false;
}

// Until the frame, the box and its scroll bars take no paints.
void TLogView::holdPainting()
{
    if (frame_.isActive())
        return;
    box_->setUpdatesEnabled(false);
    frame_.start(FrameMs(box_));
}

// All lines since the last frame in one edit: the document's layout runs once
// for them, not once a line.
void TLogView::insertPending()
{
    if (pending_.isEmpty())
        return;
    // As if each went in on its own: a line starts a new paragraph unless the
    // document is still empty (an empty first line leaves it so).
    bool empty = document_->isEmpty();
    qsizetype size = 0;
    for (const QString &line : std::as_const(pending_))
        size += line.size() + 1;
    QString text;
    text.reserve(size);
    for (const QString &line : std::as_const(pending_)) {
        if (!empty)
            text += QLatin1Char('\n');
        text += line;
        empty = empty && line.isEmpty();
    }
    pending_.clear();
    if (text.isEmpty())
        return;
    QTextCursor c(document_);
    c.movePosition(QTextCursor::End);
    c.insertText(text);  // plain text: a reply is never read as markup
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
    const bool visible = box_->isVisible();
    showing_ = true;
    if (visible)
        takePending();
    showing_ = false;
    box_->setUpdatesEnabled(true);
    // Painted now, with all lines so far: a line arriving before the queued
    // paint would otherwise hold it back to the next frame.
    if (visible)
        box_->repaint();
}
