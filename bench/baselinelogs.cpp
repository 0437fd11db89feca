/*
 * A test window that opens a serial device raw at 115200 baud and watches it with a socket
 * notifier. Each wake-up that yields bytes adds the fixed text shown_ to a plain log and a rich
 * log on two tab pages. In the bare kind, readIncoming appends to both logs at once. In the floor
 * kind, it queues the text and arms a 16 ms single-shot timer; showFrame then flushes the plain
 * queue in one append and calls showRich. showRich flushes the rich queue only while that log is
 * visible, and a tab change calls it too.
 */
#include "baselinelogs.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

TBaselineLogs::TBaselineLogs(const QString &device, const QString &shown, TKind kind)
    : shown_(shown), kind_(kind)
{
    resize(761, 509);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Pages = new QTabWidget;
    layout->addWidget(Pages);

    auto *first = new QWidget;
    Memo = new QPlainTextEdit(first);
    Memo->setGeometry(256, 64, 481, 409);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Pages->addTab(first, QStringLiteral("Communication"));

    auto *second = new QWidget;
    auto *column = new QVBoxLayout(second);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch();
    Rich = new QTextEdit;
    Rich->setFixedHeight(202);
    Rich->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(Rich);
    Pages->addTab(second, QStringLiteral("Send"));
    Pages->addTab(new QWidget, QStringLiteral("About"));

    // Non-blocking, so readIncoming can drain until EAGAIN; O_NOCTTY keeps the device from
    // becoming the controlling terminal.
    fd_ = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0)
        throw std::runtime_error("cannot open " + device.toStdString());
    termios tio{};
    ::tcgetattr(fd_, &tio);
    ::cfmakeraw(&tio);
    ::cfsetspeed(&tio, B115200);
    ::tcsetattr(fd_, TCSANOW, &tio);
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readIncoming(); });
    // Only the floor kind creates frame_; in the bare kind, readIncoming returns before it would
    // touch it.
    if (kind_ == TKind::Floor) {
        frame_ = new QTimer(this);
        frame_->setSingleShot(true);
        frame_->setTimerType(Qt::PreciseTimer);
        connect(frame_, &QTimer::timeout, this, [this] { showFrame(); });
        connect(Pages, &QTabWidget::currentChanged, this, [this] { showRich(); });
    }
}

TBaselineLogs::~TBaselineLogs()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TBaselineLogs::readIncoming()
{
    char buf[4096];
    long long got = 0;
    // Drains everything available so one wake-up counts all its bytes; however many reads succeed,
    // the logs get one line per wake-up.
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            got += n;
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            notifier_->setEnabled(false);  // the far end hung up
        break;
    }
    if (got == 0)
        return;
    Received += got;
    if (kind_ == TKind::BareAppends) {
        Memo->appendPlainText(shown_);
        Rich->append(shown_);
        return;
    }
    memoPending_.append(shown_);
    richPending_.append(shown_);
    // Only the first line since the last flush arms the timer, so lines arriving within the next
    // 16 ms share one append.
    if (!frame_->isActive())
        frame_->start(16);
}

void TBaselineLogs::showFrame()
{
    if (!memoPending_.isEmpty()) {
        Memo->appendPlainText(memoPending_.join(QLatin1Char('\n')));
        memoPending_.clear();
    }
    showRich();
}

void TBaselineLogs::showRich()
{
    if (richPending_.isEmpty() || !Rich->isVisible())
        return;
    Rich->append(richPending_.join(QLatin1Char('\n')));
    richPending_.clear();
}
