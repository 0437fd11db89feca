#include "handover.h"

#include "console.h"
#include "signalpipe.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

// The watch's lines are its output lines and never near this long; past
// it the watch is not speaking the protocol.
constexpr std::size_t MaxAnswerLine = 16 * 1024 * 1024;

bool sendAll(int fd, const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// The watch's answers, read as they come, and SIGINT and SIGTERM meanwhile.
class TAnswerReader {
public:
    explicit TAnswerReader(int fd, TSignalPipe &caught) : fd_(fd), signals_(caught) {}

    enum class TNext { Line, Signal, End };
    // The next line without its LF, or the next signal caught; End at the
    // end of the connection.
    TNext Next(std::string *line, int *signal)
    {
        for (;;) {
            if (!caught_.empty()) {
                *signal = caught_.front();
                caught_.erase(caught_.begin());
                return TNext::Signal;
            }
            const std::size_t lf = buffer_.find('\n');
            if (lf != std::string::npos) {
                *line = buffer_.substr(0, lf);
                buffer_.erase(0, lf + 1);
                return TNext::Line;
            }
            if (buffer_.size() > MaxAnswerLine)
                return TNext::End;
            pollfd ready[2] = {{fd_, POLLIN, 0}, {signals_.Fd(), POLLIN, 0}};
            if (::poll(ready, signals_.Ok() ? 2 : 1, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return TNext::End;
            }
            if (signals_.Ok() && (ready[1].revents & POLLIN)) {
                caught_ = signals_.Take();
                continue;
            }
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return TNext::End;
            buffer_.append(chunk, std::size_t(n));
        }
    }

private:
    int fd_;
    TSignalPipe &signals_;
    std::string buffer_;
    std::vector<int> caught_;  // taken from the pipe, not yet returned
};

// SIGINT and SIGTERM pass on to the watch: the first as an interrupt line
// (the watch stops the work after the command on the line and ends it with
// 128 + the signal, which this command prints and ends with); the second
// hangs up at once.
int handOver(int fd, const TWatcherRequest &request, const std::string &port)
{
    // A send's message may have gone out before the watch went: the
    // history tells (it records each as being sent before writing it).
    const std::string wentAway =
        "the watch of " + port + " went away before the work ended" +
        (request.kind == TWatcherRequest::TKind::Send
             ? std::string("; a message may have gone out (vorsms history says which are not known whether sent)")
             : std::string());
    TSignalPipe caught;
    if (!sendAll(fd, WatcherRequestLine(request) + "\n")) {
        Complain("cannot hand the work to the watch of " + port + ": " + std::strerror(errno) + "; nothing was sent");
        return 2;
    }
    TAnswerReader reader(fd, caught);
    std::string line;
    int interruption = 0;
    for (;;) {
        int signal = 0;
        const TAnswerReader::TNext next = reader.Next(&line, &signal);
        if (next == TAnswerReader::TNext::End)
            break;
        if (next == TAnswerReader::TNext::Signal) {
            if (interruption) {
                Complain("interrupted before the watch of " + port + " ended the work");
                return 128 + interruption;
            }
            interruption = signal;
            // A watch that has gone meanwhile says so by the end of the connection.
            sendAll(fd, InterruptLine(signal) + "\n");
            continue;
        }
        TWatcherAnswer answer;
        try {
            answer = ParseWatcherAnswer(line);
        } catch (const ERequest &e) {
            Complain("the watch of " + port + " answered something else than its protocol: " + e.what());
            return 1;
        }
        switch (answer.kind) {
        case TWatcherAnswer::TKind::Out:
            StdConsole().Out(answer.text);
            break;
        case TWatcherAnswer::TKind::Err:
            StdConsole().Err(answer.text);
            break;
        case TWatcherAnswer::TKind::Status:
            return answer.status;
        case TWatcherAnswer::TKind::Error:
            Complain(answer.text);
            return answer.status;
        }
    }
    Complain(wentAway);
    return 1;
}

}  // namespace

int HandOver(int fd, const TWatcherRequest &request, const std::string &port)
{
    const int status = handOver(fd, request, port);
    ::close(fd);
    return status;
}
