/*
 * Opens a pseudo-terminal by path in raw, non-blocking mode and reads it by polling in short
 * slices while pumping the Qt event loop. Bytes read build up in pending_ until a caller's
 * condition holds or the deadline passes. readUntil hands back all of pending_, while
 * readUntilSeen hands back only up to the needle and keeps the rest for the next read.
 */
#include "ptyhostend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyHostEnd::PtyHostEnd(const QString &path)
{
    // O_NOCTTY keeps this process from taking the pty as its controlling terminal, and O_NONBLOCK
    // lets read return at once when nothing is there.
    fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // On failure fd_ stays negative, the terminal setup is skipped, and isOpen reports false.
    if (fd_ < 0)
        return;
    termios tio{};
    ::tcgetattr(fd_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd_, TCSANOW, &tio);
}

PtyHostEnd::~PtyHostEnd() { close(); }

void PtyHostEnd::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool PtyHostEnd::send(const QByteArray &bytes)
{
    // A short write and -1 both differ from the size and give false; no retry is made.
    return ::write(fd_, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

void PtyHostEnd::readWhile(const std::function<bool(const QByteArray &)> &more, int *reads, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The predicate is tested before any waiting, so bytes already pending that satisfy it return
    // at once.
    while (more(pending_) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{fd_, POLLIN, 0};
        // Each wait is between 1 and 5 ms, so events keep being processed; on a timeout or error
        // the loop only re-checks the predicate and the deadline.
        if (::poll(&p, 1, int(qBound(qint64(1), deadline.remainingTime(), qint64(5)))) <= 0)
            continue;
        char buf[512];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        // Zero or -1, as from EAGAIN, adds nothing and is not counted.
        if (n > 0) {
            pending_.append(buf, int(n));
            if (reads)
                ++*reads;
        }
    }
}

QByteArray PtyHostEnd::readUntil(const QByteArray &tail, int *reads, int timeoutMs)
{
    readWhile([&tail](const QByteArray &got) { return !got.endsWith(tail); }, reads, timeoutMs);
    return std::exchange(pending_, {});
}

QByteArray PtyHostEnd::readUntilSeen(const QByteArray &needle, int timeoutMs)
{
    readWhile([&needle](const QByteArray &got) { return !got.contains(needle); }, nullptr, timeoutMs);
    const qsizetype end = pending_.indexOf(needle);
    if (end < 0)
        return std::exchange(pending_, {});
    // With pending_ "ab>cd" and needle ">", end is 2, the head is "ab>" and "cd" stays.
    const QByteArray head = pending_.left(end + needle.size());
    pending_.remove(0, end + needle.size());
    return head;
}
