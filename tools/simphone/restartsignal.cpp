/*
 * Turns SIGUSR1 into a call on the Qt event loop through a pipe. The handler writes one byte to
 * the write end, a socket notifier on the read end wakes the loop, and its slot empties the pipe
 * and then calls restart.
 */
#include "restartsignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace simphone {

namespace {

int pipeFds[2] = {-1, -1};

void OnSignal(int)
{
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &b, 1);
}

}  // namespace

bool RestartOnSignal(std::function<void()> restart)
{
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto *notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [restart = std::move(restart)] {
        char buf[16];
        bool any = false;
        // The read end is non-blocking, so this loop stops once the pipe is empty. Several signals
        // that arrive before the loop runs leave several bytes, and they still lead to a single
        // restart.
        while (::read(pipeFds[0], buf, sizeof buf) > 0)
            any = true;
        if (any)
            restart();
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGUSR1, &sa, nullptr) == 0;
}

}  // namespace simphone
