#include "ptyline.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyLine::PtyLine(QObject *parent) : QObject(parent)
{
    char name[256] = {};
    if (::openpty(&master_, &slaveKeeper_, name, nullptr, nullptr) != 0) {
        error_ = QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        master_ = slaveKeeper_ = -1;
        return;
    }
    // Raw, so the line discipline neither echoes nor translates: echo is the
    // phone's own business (ATE), and CR must reach it as CR.
    termios tio{};
    ::tcgetattr(slaveKeeper_, &tio);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    ::tcsetattr(slaveKeeper_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slaveKeeper_, F_SETFD, FD_CLOEXEC);
    slavePath_ = QString::fromLocal8Bit(name);

    readNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &PtyLine::onReadable);
    writeNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &PtyLine::onWritable);
}

PtyLine::~PtyLine()
{
    delete readNotifier_;
    delete writeNotifier_;
    if (master_ >= 0)
        ::close(master_);
    if (slaveKeeper_ >= 0)
        ::close(slaveKeeper_);
}

void PtyLine::write(const QByteArray &bytes)
{
    if (master_ < 0)
        return;
    pending_ += bytes;
    flushPending();
}

void PtyLine::flushPending()
{
    while (!pending_.isEmpty()) {
        const ssize_t n = ::write(master_, pending_.constData(), size_t(pending_.size()));
        if (n > 0) {
            pending_.remove(0, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;  // EAGAIN: the other side is not reading; wait to be writable
    }
    writeNotifier_->setEnabled(!pending_.isEmpty());
}

void PtyLine::onWritable()
{
    flushPending();
}

void PtyLine::onReadable()
{
    char buf[4096];
    QByteArray got;
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EIO) {
            // No slave open at all (cannot happen while the keeper holds one,
            // but never spin on a hung-up line): look again a little later.
            readNotifier_->setEnabled(false);
            QTimer::singleShot(100, this, [this] { readNotifier_->setEnabled(true); });
        }
        break;
    }
    if (!got.isEmpty())
        emit received(got);
}
