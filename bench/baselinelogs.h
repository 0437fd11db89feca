// The receive baselines: a bare window with one plain-text and one rich-text
// log of the main window's log sizes, on two pages, that reads a serial
// device and adds a fixed line to both logs for every read. No filtering, no
// serial layer.
//
// Bare appends: both logs take each line as it is read, and paint as Qt
// queues it.
// The floor: each read still gives its own line, but the lines of a 16 ms
// frame go into each log in one append, and the rich-text log, while its page
// is hidden, takes its lines only when the page comes forward. What any
// window must spend that keeps each arrival its own line: the wake-up and the
// read per arrival, and one layout and paint per frame.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QPlainTextEdit;
class QSocketNotifier;
class QTabWidget;
class QTextEdit;
class QTimer;

class TBaselineLogs : public QWidget {
public:
    enum class TKind { BareAppends, Floor };
    TBaselineLogs(const QString &device, const QString &shown, TKind kind = TKind::BareAppends);
    ~TBaselineLogs() override;

    QTabWidget *Pages;
    QPlainTextEdit *Memo;  // 481 x 409, like the modem log
    QTextEdit *Rich;       // page-wide x 202, like the reply log
    long long Received = 0;   // bytes read so far

private:
    void readIncoming();
    void showFrame();
    void showRich();

    int fd_ = -1;
    QString shown_;
    QSocketNotifier *notifier_ = nullptr;
    TKind kind_;
    QTimer *frame_ = nullptr;  // the floor's: single shot, armed by a line
    QStringList memoPending_, richPending_;
};
