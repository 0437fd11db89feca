// The receive baseline: a bare window with one plain-text and one rich-text
// log of the main window's log sizes, on two pages, that reads a serial
// device and appends a fixed line to both logs for every read. No filtering,
// no serial layer: only the appends and their painting.
#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QSocketNotifier;
class QTabWidget;
class QTextEdit;

class TBaselineLogs : public QWidget {
public:
    TBaselineLogs(const QString &device, const QString &shown);
    ~TBaselineLogs() override;

    QTabWidget *Pages;
    QPlainTextEdit *Memo;  // 481 x 409, like the modem log
    QTextEdit *Rich;       // page-wide x 202, like the reply log
    long long Received = 0;   // bytes read so far
    int NotifierRuns = 0;     // read notifications, the far end's hang-up included

private:
    void readIncoming();

    int fd_ = -1;
    QString shown_;
    QSocketNotifier *notifier_ = nullptr;
};
