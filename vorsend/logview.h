// A log box that takes each new line at once but puts it into its document,
// paints it, and scrolls to follow its end at most once a display frame.
// Replies can come hundreds of times a second; laying out and painting the box
// for each one would cost far more than reading them, and nobody sees a line
// before the next frame anyway.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

class QAbstractScrollArea;
class QPlainTextEdit;
class QTextDocument;
class QTextEdit;

class TLogView : public QObject {
    Q_OBJECT
public:
    // The view is a child of the box and lives as long as it.
    explicit TLogView(QPlainTextEdit *box);
    explicit TLogView(QTextEdit *box);

    // Adds text as the new last paragraph; line breaks in it start more.
    // The box shows it by the next frame. A hidden box (its page not in
    // front) takes it when it is next shown: until then it needs no layout.
    void AddLine(const QString &line);
    // The box's whole text, every line added so far included: they go into
    // the document now, shown or not.
    QString Text();
    // Empties the box, lines not yet in it included; it follows the end again
    // from here.
    void Clear();
    // A frame is due: lines came in and are not on screen yet. Idle, none
    // is: the view runs no timer while no lines come.
    bool FrameDue() const { return frame_.isActive(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TLogView(QAbstractScrollArea *box, QTextDocument *document);
    void flush();
    void holdPainting();
    void insertPending();
    void takePending();
    void showFrame();
    void scrollToEnd();

    QAbstractScrollArea *box_;
    QTextDocument *document_;
    QStringList pending_;    // lines added and not yet in the document
    QTimer frame_;           // single shot, armed only while lines come in
    bool followEnd_ = true;  // the view shows the end; new lines keep it there
    bool scrolling_ = false; // our own scroll to the end is under way
    bool showing_ = false;   // lines are going in and on screen
};
