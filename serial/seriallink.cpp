#include "seriallink.h"

#include "portholders.h"

#include <QByteArray>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QSerialPort::BaudRate qtBaud(TBaudRate rate)
{
    switch (rate) {
    case br1200: return QSerialPort::Baud1200;
    case br2400: return QSerialPort::Baud2400;
    case br4800: return QSerialPort::Baud4800;
    case br9600: return QSerialPort::Baud9600;
    case br19200: return QSerialPort::Baud19200;
    case br38400: return QSerialPort::Baud38400;
    case br57600: return QSerialPort::Baud57600;
    case br115200: return QSerialPort::Baud115200;
    }
    return QSerialPort::Baud115200;
}

std::string systemText(int code)
{
    return std::strerror(code);
}

// Qt reports failures as text built from errno. errno right after the call
// is still the one behind it as long as the texts agree; otherwise 0.
int errnoBehind(int saved, const QString &qtText)
{
    if (saved == 0)
        return 0;
    return qtText == QString::fromLocal8Bit(std::strerror(saved)) ? saved : 0;
}

// For the failures Qt reports without an errno. Its PermissionError comes
// from its lock file: held by another program (busy), or one Qt could not
// create (no lock folder this user may write to).
int errnoOf(QSerialPort::SerialPortError error, const std::string &device)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError: return ENOENT;
    case QSerialPort::PermissionError: return PortHolders::LockRefusal(device);
    case QSerialPort::ResourceError: return EIO;
    default: return 0;
    }
}

// What received bytes no reader took are kept for a later ReadStr.
constexpr std::size_t MaxUnread = 64 * 1024;

std::string openFailure(const std::string &port, const std::string &why, int code)
{
    std::string text = "Unable to open com port " + port + ": " + why;
    if (code == EACCES || code == EPERM)
        text += ". The user must be allowed to use serial devices "
                "(on Debian: a member of the dialout group)";
    else if (code == EBUSY)
        text += PortHolders::BusyText(TComPort::DeviceOf(port));
    else if (code == ENOLCK)
        text += ". Qt SerialPort could not create the port's lock file: no lock folder (/var/lock, /run/lock, "
                "the temporary folder) may be written by this user";
    return text;
}

// The device is gone for good: a write can never succeed again.
bool deviceGone(int code)
{
    return code == EIO || code == ENXIO || code == ENODEV || code == EPIPE || code == EBADF;
}

bool lessNoCase(const std::string &a, const std::string &b)
{
    const auto n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

} // namespace

std::string TComPort::DeviceOf(const std::string &port)
{
    return port.rfind('/', 0) == 0 ? port : "/dev/" + port;
}

TComPort::TComPort(QObject *parent)
    : QObject(parent), serial_(new QSerialPort(this))
{
    connect(serial_, &QSerialPort::readyRead, this, &TComPort::readIncoming);
    connect(serial_, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { onQtError(int(e)); });
    writeClock_.setSingleShot(true);
    // The write is given its full time: a coarse timer may fire 5 % early.
    writeClock_.setTimerType(Qt::PreciseTimer);
    connect(&writeClock_, &QTimer::timeout, this, &TComPort::writeTimedOut);
}

TComPort::~TComPort()
{
    Close();
}

void TComPort::SetBaudRate(TBaudRate rate)
{
    baudRate_ = rate;
}

void TComPort::SetPort(const std::string &name)
{
    if (name == port_)
        return;
    port_ = name;
    if (Connected()) {
        Close();
        Open();
    }
}

void TComPort::Open()
{
    if (Connected())
        return;
    if (port_.empty())
        throw EComPort(EComPort::TOrigin::Caller, "Unable to open com port: no port name was set");
    serial_->setPortName(QString::fromLocal8Bit(port_.c_str()));
    serial_->setBaudRate(qtBaud(baudRate_));
    serial_->setDataBits(QSerialPort::Data8);
    serial_->setParity(QSerialPort::NoParity);
    serial_->setStopBits(QSerialPort::OneStop);
    serial_->setFlowControl(QSerialPort::NoFlowControl);

    // Qt takes a lock file named after the port before it opens the device, so
    // two programs trying the same missing name would see a lock error instead
    // of the real one. A missing device is told apart here first.
    const std::string location = TComPort::DeviceOf(port_);
    struct stat st;
    if (::stat(location.c_str(), &st) != 0) {
        const int code = errno;
        throw EComPort(EComPort::TOrigin::System, openFailure(port_, systemText(code), code), code);
    }

    // Root is let past another program's exclusive open, and Qt reads the
    // lock of this one name only: the holder is looked up first.
    if (!openHeld_) {
        const std::vector<PortHolders::THolder> holders = PortHolders::HeldPastTheSystem(location);
        if (!holders.empty())
            throw EPortHeld(openFailure(port_, systemText(EBUSY), 0) + PortHolders::HeldText(location, holders));
    }

    errno = 0;
    const bool ok = serial_->open(QIODevice::ReadWrite);
    const int saved = errno;
    if (!ok) {
        const QString qtText = serial_->errorString();
        int code = errnoBehind(saved, qtText);
        if (code == 0)
            code = errnoOf(serial_->error(), TComPort::DeviceOf(port_));
        serial_->clearError();
        throw EComPort(EComPort::TOrigin::System,
                       openFailure(port_, qtText.toLocal8Bit().toStdString(), code), code);
    }
    try {
        applyControlLines();
    } catch (const EComPort &) {
        serial_->close();
        throw;
    }
    // Writes go out on a duplicate of the descriptor, watched for room by a
    // notifier of our own: Qt's would run its read and error signals inside.
    writeFd_ = ::fcntl(int(serial_->handle()), F_DUPFD_CLOEXEC, 0);
    if (writeFd_ < 0) {
        const int code = errno;
        serial_->close();
        throw EComPort(EComPort::TOrigin::System, openFailure(port_, systemText(code), code), code);
    }
    writeReady_ = new QSocketNotifier(writeFd_, QSocketNotifier::Write, this);
    writeReady_->setEnabled(false);
    connect(writeReady_, &QSocketNotifier::activated, this, &TComPort::writeSome);
    rx_.clear();
    announced_ = 0;
    faultPending_ = false;
    serial_->clearError();
    state_ = TState::Open;
    ++openCount_;
}

// DTR up, RTS down. A pseudo-terminal has no modem lines and answers these
// two ioctls with ENOTTY; that alone is expected, anything else is a failure.
void TComPort::applyControlLines()
{
    const int fd = int(serial_->handle());
    const struct {
        unsigned long request;
        int bits;
    } lines[] = {{TIOCMBIS, TIOCM_DTR}, {TIOCMBIC, TIOCM_RTS}};
    for (const auto &line : lines) {
        int bits = line.bits;
        if (::ioctl(fd, line.request, &bits) == -1 && errno != ENOTTY) {
            const int code = errno;
            throw EComPort(EComPort::TOrigin::System,
                           openFailure(port_, systemText(code), code), code);
        }
    }
}

void TComPort::stopWriting()
{
    writes_.clear();
    writeClock_.stop();
    if (writeReady_) {
        // Close may run inside the notifier's own signal (a write that finds
        // the device gone): never delete it under its feet.
        writeReady_->setEnabled(false);
        writeReady_->deleteLater();
        writeReady_ = nullptr;
    }
    if (writeFd_ >= 0) {
        ::close(writeFd_);
        writeFd_ = -1;
    }
}

void TComPort::Close()
{
    stopWriting();
    state_ = TState::Closed;
    faultPending_ = false;
    rx_.clear();
    announced_ = 0;
    if (serial_->isOpen())
        serial_->close();
    serial_->clearError();
}

bool TComPort::Connected() const
{
    return state_ != TState::Closed;
}

void TComPort::WriteStr(const std::string &text)
{
    if (!Connected())
        throw EComPort(EComPort::TOrigin::Caller,
                       "Unable to write to com port " + port_ + ": the port is not open");
    if (text.empty())
        return;
    const bool idle = writes_.empty();
    writes_.push_back({text, 0});
    if (!idle)
        return;  // behind the writes still going out
    startWriteClock();
    // As much as the line takes now; a failure the system reports at once
    // is the caller's to see.
    const int fd = writeFd_;
    TPendingWrite &w = writes_.front();
    for (;;) {
        const ssize_t n = ::write(fd, w.bytes.data() + w.done, w.bytes.size() - w.done);
        if (n > 0) {
            w.done += std::size_t(n);
            if (w.done < w.bytes.size())
                continue;
            writes_.pop_front();
            writeClock_.stop();
            return;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const int code = n < 0 ? errno : EAGAIN;
        if (code == EAGAIN || code == EWOULDBLOCK) {
            writeReady_->setEnabled(true);
            return;
        }
        writes_.clear();
        writeClock_.stop();
        const std::string why = "Unable to write to com port " + port_ + ": " + systemText(code);
        if (deviceGone(code))
            Close();  // reported here, so not again as a link fault
        throw EComPort(EComPort::TOrigin::System, why, code);
    }
}

// From the event loop: a listener's error is logged, never passed into Qt's
// event dispatch.
void TComPort::reportWriteFailure(const EComPort &error)
{
    try {
        emit WriteFailed(error);
    } catch (const std::exception &e) {
        qWarning("Write failure listener failed: %s", e.what());
    } catch (...) {
        qWarning("Write failure listener failed");
    }
}

void TComPort::startWriteClock()
{
    writeClock_.start(int(1000 + 100 * qint64(writes_.front().bytes.size())));
}

// The line has room again: the pending writes go on, in order.
void TComPort::writeSome()
{
    while (!writes_.empty()) {
        TPendingWrite &w = writes_.front();
        const ssize_t n = ::write(writeFd_, w.bytes.data() + w.done, w.bytes.size() - w.done);
        if (n > 0) {
            w.done += std::size_t(n);
            if (w.done < w.bytes.size())
                continue;
            writes_.pop_front();
            if (writes_.empty())
                writeClock_.stop();
            else
                startWriteClock();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const int code = n < 0 ? errno : EAGAIN;
        if (code == EAGAIN || code == EWOULDBLOCK)
            return;  // the notifier says when there is room
        const EComPort error(EComPort::TOrigin::System,
                             "Unable to write to com port " + port_ + ": " + systemText(code), code);
        writes_.clear();
        writeClock_.stop();
        if (deviceGone(code))
            Close();  // reported here, so not again as a link fault
        else
            writeReady_->setEnabled(false);
        reportWriteFailure(error);
        return;
    }
    if (writeReady_)
        writeReady_->setEnabled(false);
}

// The line is stuck, not gone: the write is given up, the link stays open.
// What the line took of it stays taken; the rest of it, and the writes
// queued behind it, are dropped, as they would go out late and out of turn.
void TComPort::writeTimedOut()
{
    if (writes_.empty())
        return;
    const TPendingWrite w = writes_.front();
    writes_.clear();
    if (writeReady_)
        writeReady_->setEnabled(false);
    reportWriteFailure(EComPort(EComPort::TOrigin::System,
                              "Unable to write to com port " + port_ + ": the write timed out after " +
                                  std::to_string(w.done) + " of " + std::to_string(w.bytes.size()) +
                                  " bytes went out",
                              ETIMEDOUT));
}

std::string TComPort::ReadStr(int count)
{
    // Only what the listeners have seen: they and this reader get the same
    // bytes in the same order.
    if (count <= 0 || announced_ == 0)
        return std::string();
    const std::size_t n = std::min(announced_, std::size_t(count));
    std::string out = rx_.substr(0, n);
    rx_.erase(0, n);
    announced_ -= n;
    return out;
}

void TComPort::readIncoming()
{
    if (!serial_->isOpen())
        return;
    const QByteArray bytes = serial_->readAll();
    for (char c : bytes)
        if (c != '\0')
            rx_.push_back(c);
    if (rx_.size() > announced_ && !deliveryPending_) {
        deliveryPending_ = true;
        QMetaObject::invokeMethod(this, &TComPort::deliver, Qt::QueuedConnection);
    }
}

// One notification per batch of arrivals, from the event loop, so the
// handler never runs inside a write or inside another handler.
void TComPort::deliver()
{
    deliveryPending_ = false;
    if (!Connected() || rx_.size() == announced_)
        return;
    const std::string chunk = rx_.substr(announced_);
    announced_ = rx_.size();
    try {
        emit BytesArrived(chunk);
    } catch (const std::exception &e) {
        qWarning("Receive listener failed: %s", e.what());
    } catch (...) {
        qWarning("Receive listener failed");
    }
    if (Connected() && OnRxChar) {
        try {
            OnRxChar(this, int(announced_));
        } catch (const std::exception &e) {
            qWarning("Receive handler failed: %s", e.what());
        } catch (...) {
            qWarning("Receive handler failed");
        }
    }
    // Bytes nobody reads (a program that only listens) stay readable, but
    // not without bound: the oldest go first.
    if (announced_ > MaxUnread) {
        rx_.erase(0, announced_ - MaxUnread);
        announced_ = MaxUnread;
    }
}

// After a hang-up Qt reports the read error on every turn of the event loop.
// The first one while open marks the link faulted; the close itself is queued,
// as this runs inside QSerialPort's own notifier.
void TComPort::onQtError(int error)
{
    if (state_ != TState::Open)
        return;
    const int saved = errno;
    switch (QSerialPort::SerialPortError(error)) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::UnknownError:
        break;
    default:
        return;
    }
    const QString qtText = serial_->errorString();
    int code = errnoBehind(saved, qtText);
    std::string why;
    pollfd p{int(serial_->handle()), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        why = "the device hung up";
        if (code == 0)
            code = EIO;
    } else {
        why = qtText.toLocal8Bit().toStdString();
    }
    state_ = TState::Faulted;
    faultPending_ = true;
    faultText_ = "Lost the link on com port " + port_ + ": " + why;
    faultCode_ = code;
    QMetaObject::invokeMethod(this, &TComPort::reportFault, Qt::QueuedConnection);
}

void TComPort::reportFault()
{
    if (!faultPending_)
        return;  // closed or already reported by a failed write meanwhile
    const EComPort fault(EComPort::TOrigin::System, faultText_, faultCode_);
    Close();
    if (OnLinkFault) {
        try {
            OnLinkFault(fault);
        } catch (const std::exception &e) {
            qWarning("Link fault handler failed: %s", e.what());
        } catch (...) {
            qWarning("Link fault handler failed");
        }
    }
    try {
        emit LinkFault(fault);
    } catch (const std::exception &e) {
        qWarning("Link fault listener failed: %s", e.what());
    } catch (...) {
        qWarning("Link fault listener failed");
    }
}

void TComPort::EnumComPorts(std::vector<std::string> &list) const
{
    std::vector<std::string> found = lister_ ? lister_() : SystemPorts();
    std::stable_sort(found.begin(), found.end(), lessNoCase);
    list = std::move(found);
}

std::vector<std::string> TComPort::SystemPorts()
{
    std::vector<std::string> found;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos)
        found.push_back(info.systemLocation().toLocal8Bit().toStdString());
    return MergePorts(std::move(found), qEnvironmentVariable("VORSEND_EXTRA_PORTS").toLocal8Bit().toStdString());
}

std::vector<std::string> TComPort::MergePorts(std::vector<std::string> found, const std::string &extra)
{
    std::vector<std::string> out;
    auto add = [&out](const std::string &name) {
        if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end())
            out.push_back(name);
    };
    for (const std::string &name : found)
        add(name);
    std::size_t start = 0;
    while (start <= extra.size()) {
        const std::size_t end = std::min(extra.find(':', start), extra.size());
        add(extra.substr(start, end - start));
        start = end + 1;
    }
    return out;
}
