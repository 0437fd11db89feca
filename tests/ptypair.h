// A real pseudo-terminal pair for serial tests. The program under test opens
// slavePath(); the test plays the phone on the master side. The slave end is
// kept open here too (raw, never read) so that the line survives the program
// closing and reopening it.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    QString slavePath() const { return slavePath_; }
    // The same, as the serial layer takes port names.
    std::string devicePath() const { return slavePath_.toStdString(); }
    int masterFd() const { return master_; }
    // The slave end kept open here; its termios are the line the program set.
    int slaveFd() const { return slaveKeeper_; }

    // Writes bytes to the program, optionally one byte at a time.
    void send(const QByteArray &bytes, bool byteByByte = false);
    // Everything the program wrote so far (non-blocking drain).
    QByteArray drain();
    // Collects what the program writes until `predicate(collected)` holds or
    // timeoutMs passes, running the Qt event loop meanwhile. Returns collected.
    template <class Pred>
    QByteArray collectUntil(Pred predicate, int timeoutMs = 3000);
    // Collects until at least n bytes arrived.
    QByteArray collect(int n, int timeoutMs = 3000);

    // Hangs up the far end: the program sees the device go away.
    void closeMaster();
    void closeSlaveKeeper();

private:
    int master_ = -1;
    int slaveKeeper_ = -1;
    QString slavePath_;
    QByteArray pending_;
    void pump();
};

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

template <class Pred>
QByteArray PtyPair::collectUntil(Pred predicate, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        pump();
        if (predicate(pending_) || deadline.hasExpired())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    QByteArray out = pending_;
    pending_.clear();
    return out;
}
