// A log box that takes each new line into its document at once but is
// painted, and scrolled to follow its end, at most once a display frame.
// Replies can come hundreds of times a second; painting the box for each one
// would cost far more than adding the text.
#pragma once

#include <QObject>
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
    // The document holds it on return; the box shows it by the next frame.
    void AddLine(const QString &line);
    // Empties the box; it follows the end again from here.
    void Clear();

private:
    TLogView(QAbstractScrollArea *box, QTextDocument *document);
    void holdPainting();
    void showFrame();
    void scrollToEnd();

    QAbstractScrollArea *box_;
    QTextDocument *document_;
    QTimer frame_;           // single shot, armed only while lines come in
    bool followEnd_ = true;  // the view shows the end; new lines keep it there
    bool scrolling_ = false; // our own scroll to the end is under way
    bool showing_ = false;   // a frame is being put on screen
};
