/*
 * Sets up a pipe, a notifier owned by the application, and a handler for SIGTERM and SIGINT, so
 * each signal reaches the event loop as a byte and is counted there.
 */
#include "signalquit.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1};

void onSignal(int)
{
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &b, 1);
}

}  // namespace

bool QuitOnSignals(std::function<void(std::function<void()> quit)> first)
{
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto *notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [first = std::move(first), count = 0]() mutable {
        char buf[16];
        ssize_t n = 0;
        // count adds up the bytes of every signal since setup, across activations, so a second
        // signal quits even when both arrive in one read.
        while ((n = ::read(pipeFds[0], buf, sizeof buf)) > 0)
            count += int(n);
        const auto quit = [] { QCoreApplication::exit(0); };
        if (!first || count > 1) {
            quit();
            return;
        }
        // Once only: a later signal quits at once.
        const std::function<void(std::function<void()>)> then = std::move(first);
        // first is cleared before then runs, so a signal that comes while then is under way finds
        // no first and quits at once.
        first = nullptr;
        then(quit);
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0;
}
