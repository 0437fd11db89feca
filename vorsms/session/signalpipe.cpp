/*
 * The pipe's ends and the signals' earlier actions live at file scope so the handler can reach
 * them: the constructor installs the handler, the destructor restores the old actions, and Take
 * drains what the handler wrote.
 */
#include "signalpipe.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1};
struct sigaction before[2];
constexpr int Caught[2] = {SIGINT, SIGTERM};

void onSignal(int signal)
{
    // write may change errno, so it is put back for the code the signal interrupted.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &number, 1);
    errno = saved;
}

}  // namespace

TSignalPipe::TSignalPipe()
{
    // A pipe already open means another instance lives in this process, so this one stays not Ok
    // and leaves the handlers as they are.
    if (pipeFds[0] >= 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i)
        if (::sigaction(Caught[i], &sa, &before[i]) != 0) {
            // A failed sigaction undoes the ones before it and closes the pipe, leaving the
            // file-scope state as it was.
            for (int j = 0; j < i; ++j)
                ::sigaction(Caught[j], &before[j], nullptr);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            pipeFds[0] = pipeFds[1] = -1;
            return;
        }
    ok_ = true;
}

TSignalPipe::~TSignalPipe()
{
    if (!ok_)
        return;
    for (int i = 0; i < 2; ++i)
        ::sigaction(Caught[i], &before[i], nullptr);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

int TSignalPipe::Fd() const
{
    return ok_ ? pipeFds[0] : -1;
}

std::vector<int> TSignalPipe::Take()
{
    std::vector<int> signals;
    if (!ok_)
        return signals;
    unsigned char buffer[16];
    for (;;) {
        // The read end is non-blocking, so an empty pipe makes read fail and ends the loop instead
        // of waiting.
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        signals.insert(signals.end(), buffer, buffer + n);
    }
    return signals;
}
