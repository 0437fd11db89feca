#include "handover.h"

#include "console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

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

class TAnswerReader {
public:
    explicit TAnswerReader(int fd) : fd_(fd) {}

    // The next line without its LF; false at the end of the connection.
    bool Next(std::string *line)
    {
        for (;;) {
            const std::size_t lf = buffer_.find('\n');
            if (lf != std::string::npos) {
                *line = buffer_.substr(0, lf);
                buffer_.erase(0, lf + 1);
                return true;
            }
            if (buffer_.size() > MaxAnswerLine)
                return false;
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            buffer_.append(chunk, std::size_t(n));
        }
    }

private:
    int fd_;
    std::string buffer_;
};

int handOver(int fd, const TWatcherRequest &request, const std::string &port)
{
    const std::string wentAway = "the watch of " + port + " went away before the work ended";
    if (!sendAll(fd, WatcherRequestLine(request) + "\n")) {
        Complain("cannot hand the work to the watch of " + port + ": " + std::strerror(errno) + "; nothing was sent");
        return 2;
    }
    TAnswerReader reader(fd);
    std::string line;
    while (reader.Next(&line)) {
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
