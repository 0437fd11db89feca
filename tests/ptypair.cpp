/*
 * Builds a pseudo-terminal pair with openpty and keeps both ends, the slave in raw mode and the
 * master non-blocking. send writes to the master and retries until every byte is taken. pump moves
 * whatever the master has into pending_. drain, collect and collectUntil hand pending_ out and
 * clear it. Each close call sets its descriptor to -1, so closing twice, or in the destructor
 * after an explicit close, does nothing.
 */
#include "ptypair.h"

#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <fcntl.h>
#include <cerrno>
#include <stdexcept>

PtyPair::PtyPair()
{
    // openpty writes the slave's device name here; it becomes slavePath_.
    char name[256] = {};
    if (::openpty(&master_, &slaveKeeper_, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // Raw on the line discipline, so nothing the phone side writes is echoed
    // back or translated before the program sets its own modes.
    termios tio{};
    ::tcgetattr(slaveKeeper_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slaveKeeper_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    slavePath_ = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair()
{
    closeMaster();
    closeSlaveKeeper();
}

void PtyPair::send(const QByteArray &bytes, bool byteByByte)
{
    if (master_ < 0)
        return;
    // When not byte by byte the whole array is one chunk. An empty array gives step 0, but then
    // the loop never runs.
    const int step = byteByByte ? 1 : int(bytes.size());
    for (int i = 0; i < bytes.size(); i += step) {
        int off = 0, len = std::min<int>(step, int(bytes.size()) - i);
        // This spins on EAGAIN and EINTR until the chunk is fully written; any other error throws.
        while (off < len) {
            ssize_t n = ::write(master_, bytes.constData() + i + off, size_t(len - off));
            if (n > 0)
                off += int(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                throw std::runtime_error("pty write failed");
        }
        // tcdrain waits until the byte has left, so the program receives each byte on its own.
        if (byteByByte)
            ::tcdrain(master_);
    }
}

void PtyPair::pump()
{
    if (master_ < 0)
        return;
    char buf[4096];
    for (;;) {
        // This reads until the master reports nothing more, or -1 with EAGAIN; 0 or an error after
        // a hang-up also ends it.
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0)
            pending_.append(buf, int(n));
        else
            break;
    }
}

QByteArray PtyPair::drain()
{
    pump();
    QByteArray out = pending_;
    pending_.clear();
    return out;
}

QByteArray PtyPair::collect(int n, int timeoutMs)
{
    // With n = 4, this returns once 4 or more bytes are pending, and it may return more than 4.
    return collectUntil([n](const QByteArray &b) { return b.size() >= n; }, timeoutMs);
}

void PtyPair::closeMaster()
{
    // Guarded, so a second close does not close a descriptor number reused elsewhere.
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

void PtyPair::closeSlaveKeeper()
{
    if (slaveKeeper_ >= 0)
        ::close(slaveKeeper_);
    slaveKeeper_ = -1;
}
