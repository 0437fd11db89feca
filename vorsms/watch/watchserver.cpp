#include "watchserver.h"

#include "console.h"
#include "watchsocket.h"

#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

struct TWatchServer::TClient {
    QLocalSocket *socket = nullptr;
    std::string buffer;  // received, not yet taken as a request
    QTimer lineTimer;    // for a request line not finished in time
    bool busy = false;   // a request of this client's is queued or running
    bool gone = false;   // hung up, or closed by the watch
};

namespace {

// A client's console: each line an answer on its connection, dropped once
// the client has gone (the work goes on: what was sent stays sent).
class TClientConsole : public TConsole {
public:
    explicit TClientConsole(std::weak_ptr<TWatchServer::TClient> client) : client_(std::move(client)) {}
    void Out(const std::string &line) override { answer(OutAnswer(line)); }
    void Err(const std::string &line) override { answer(ErrAnswer(line)); }
    void answer(const std::string &line);

private:
    std::weak_ptr<TWatchServer::TClient> client_;
};

void sendLine(TWatchServer::TClient &client, const std::string &line)
{
    if (client.gone)
        return;
    const std::string bytes = line + "\n";
    client.socket->write(bytes.data(), qint64(bytes.size()));
}

void TClientConsole::answer(const std::string &line)
{
    if (const auto client = client_.lock())
        sendLine(*client, line);
}

}  // namespace

struct TWatchServer::TRunning {
    std::shared_ptr<TClient> client;
    std::unique_ptr<TClientConsole> console;
    std::unique_ptr<TWatchJob> job;
};

TWatchServer::TWatchServer(TWatchShared shared, TStartWork start, QObject *parent)
    : QObject(parent), shared_(std::move(shared)), start_(std::move(start))
{
}

TWatchServer::~TWatchServer()
{
    Stop();
}

bool TWatchServer::Listen(const std::string &path, std::string *why)
{
    if (!MakeWatchFolder(path, why))
        return false;
    switch (ProbeSocket(path)) {
    case TSocketState::Live:
        *why = "another watch listens at " + path;
        return false;
    case TSocketState::Other:
        *why = path + " is there and is no watch's socket";
        return false;
    case TSocketState::Stale:
        // Left by a watch that was killed: nobody answers there.
        ::unlink(path.c_str());
        break;
    case TSocketState::None:
        break;
    }
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);  // WatchSocketPath checked the size
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, MaxConnections) != 0) {
        *why = "cannot listen at " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // The folder is 0700 already; the socket is the user's alone too.
    ::chmod(path.c_str(), 0600);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        inode_ = st.st_ino;
    path_ = path;
    listenFd_ = fd;
    listening_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(listening_, &QSocketNotifier::activated, this, &TWatchServer::accept);
    return true;
}

void TWatchServer::Ready()
{
    ready_ = true;
    startNext();
}

void TWatchServer::LinkLost(const EComPort &error)
{
    for (const std::unique_ptr<TRunning> &r : running_)
        r->job->LinkLost(error);
}

void TWatchServer::refuse(const std::shared_ptr<TClient> &client, const std::string &why, bool close)
{
    sendLine(*client, ErrorAnswer(why, 2));
    if (close)
        closeClient(client);
    else
        client->lineTimer.start(RequestLineMs);
}

void TWatchServer::closeClient(const std::shared_ptr<TClient> &client)
{
    if (client->gone)
        return;
    drop(client);
    // A close with the client's bytes still unread resets the connection,
    // and the client may lose the answer before it: so the answer goes out
    // whole, then the end of our side, and whatever the client still sends
    // is read and dropped until it closes too, or for a second.
    QLocalSocket *socket = client->socket;
    const int fd = int(socket->socketDescriptor());
    const auto endOurSide = [socket, fd] {
        if (socket->bytesToWrite() == 0)
            ::shutdown(fd, SHUT_WR);
    };
    connect(socket, &QLocalSocket::bytesWritten, socket, endOurSide);
    connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->readAll(); });
    socket->readAll();
    socket->flush();
    endOurSide();
    QTimer::singleShot(1000, socket, [socket] { socket->abort(); });
}

void TWatchServer::accept()
{
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;  // none waiting (or the peer gave up meanwhile)
        serve(fd);
    }
}

// One accepted connection: served when its peer may be, else told why.
void TWatchServer::serve(int fd)
{
    auto *socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd)) {
        ::close(fd);
        delete socket;
        return;
    }
    auto client = std::make_shared<TClient>();
    client->socket = socket;
    const std::weak_ptr<TClient> weak = client;
    connect(socket, &QLocalSocket::disconnected, this, [this, weak] {
        if (const auto c = weak.lock())
            drop(c);
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    uid_t peer = 0;
    if (!PeerUid(fd, &peer) || !SameUserOrRoot(peer)) {
        refuse(client, "this watch serves only user " + std::to_string(::geteuid()) + " and root", true);
        return;
    }
    if (stopped_) {
        refuse(client, "the watch is stopping; nothing was sent", true);
        return;
    }
    if (int(clients_.size()) >= MaxConnections) {
        refuse(client, "the watch serves " + std::to_string(MaxConnections) +
                           " connections already; nothing was sent", true);
        return;
    }
    clients_.push_back(client);
    socket->setReadBufferSize(qint64(MaxRequestLine) + 1);
    client->lineTimer.setSingleShot(true);
    connect(&client->lineTimer, &QTimer::timeout, this, [this, weak] {
        const auto c = weak.lock();
        if (c && !c->busy)
            refuse(c, "no whole request line within " + std::to_string(RequestLineMs / 1000) + " s", true);
    });
    client->lineTimer.start(RequestLineMs);
    connect(socket, &QLocalSocket::readyRead, this, [this, weak] {
        const auto c = weak.lock();
        if (!c)
            return;
        try {
            readFrom(c);
        } catch (const std::exception &e) {
            Complain(std::string("a client's request failed: ") + e.what());
            refuse(c, std::string("the watch could not read the request: ") + e.what(), true);
        }
    });
    readFrom(client);
}

void TWatchServer::readFrom(const std::shared_ptr<TClient> &client)
{
    while (!client->gone && !stopped_) {
        if (client->busy) {
            takeInterrupts(client);
            return;
        }
        const QByteArray bytes = client->socket->readAll();
        client->buffer.append(bytes.constData(), std::size_t(bytes.size()));
        const std::size_t lf = client->buffer.find('\n');
        if (lf == std::string::npos) {
            if (client->buffer.size() > MaxRequestLine)
                refuse(client, "the request line is longer than " + std::to_string(MaxRequestLine) + " bytes", true);
            return;
        }
        if (lf > MaxRequestLine) {
            // Its end came in a later read than its first 64 KiB.
            refuse(client, "the request line is longer than " + std::to_string(MaxRequestLine) + " bytes", true);
            return;
        }
        std::string line = client->buffer.substr(0, lf);
        client->buffer.erase(0, lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        take(client, line);
    }
}

// While its work is queued or runs, a client's lines wait for its end, but
// for the interrupt lines that come first.
void TWatchServer::takeInterrupts(const std::shared_ptr<TClient> &client)
{
    if (client->buffer.size() <= MaxRequestLine) {
        const QByteArray bytes = client->socket->read(qint64(MaxRequestLine + 1 - client->buffer.size()));
        client->buffer.append(bytes.constData(), std::size_t(bytes.size()));
    }
    while (!client->gone && client->busy) {
        const std::size_t lf = client->buffer.find('\n');
        if (lf == std::string::npos)
            return;
        std::string line = client->buffer.substr(0, lf);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        int signal = 0;
        try {
            signal = ParseInterruptLine(line);
        } catch (const ERequest &) {
            return;  // refused once the work has ended, as any bad line
        }
        if (!signal)
            return;  // the next request
        client->buffer.erase(0, lf + 1);
        interrupt(client, signal);
    }
}

void TWatchServer::interrupt(const std::shared_ptr<TClient> &client, int signal)
{
    for (const std::unique_ptr<TRunning> &r : running_)
        if (r->client == client) {
            r->job->Interrupt(signal);
            return;
        }
    const auto queued =
        std::find_if(queue_.begin(), queue_.end(), [&](const TQueued &q) { return q.client == client; });
    if (queued == queue_.end())
        return;
    TQueued next = std::move(*queued);
    queue_.erase(queued);
    launch(std::move(next), signal);
}

void TWatchServer::take(const std::shared_ptr<TClient> &client, const std::string &line)
{
    try {
        if (ParseInterruptLine(line))
            return;  // its work ended as the client interrupted it
    } catch (const ERequest &e) {
        refuse(client, e.what(), false);
        return;
    }
    TWatcherRequest request;
    try {
        request = ParseWatcherRequest(line);
    } catch (const ERequest &e) {
        refuse(client, e.what(), false);
        return;
    }
    client->busy = true;
    client->lineTimer.stop();
    queue_.push_back({client, std::move(request)});
    startNext();
}

void TWatchServer::startNext()
{
    while (ready_ && !holding_ && !stopped_ && !queue_.empty()) {
        TQueued next = std::move(queue_.front());
        queue_.pop_front();
        if (next.client->gone)
            continue;  // hung up before its turn: nothing of it was sent
        launch(std::move(next), 0);
    }
}

void TWatchServer::launch(TQueued next, int interruption)
{
    auto running = std::make_unique<TRunning>();
    running->client = next.client;
    running->console = std::make_unique<TClientConsole>(next.client);
    TRunning *r = running.get();
    running->job = std::make_unique<TWatchJob>(
        next.request, shared_, start_, *running->console,
        [this, r] {
            if (holding_ != r)
                return;
            holding_ = nullptr;
            // From the event loop: this may run inside the job's own Start.
            QTimer::singleShot(0, this, [this] { startNext(); });
        },
        [this, r](int status) { ended(r, status); });
    if (interruption)
        r->job->Interrupt(interruption);
    else
        holding_ = r;
    running_.push_back(std::move(running));
    try {
        r->job->Start();
    } catch (const std::exception &e) {
        // A fault of ours, not the client's: said to both, and the watch
        // goes on; nothing escapes into Qt's event dispatch.
        Complain(std::string("the work of a client failed: ") + e.what());
        r->console->Complain(std::string("the watch could not do the work: ") + e.what());
        ended(r, 1);
    }
}

void TWatchServer::ended(TRunning *r, int status)
{
    const auto at = std::find_if(running_.begin(), running_.end(), [r](const auto &p) { return p.get() == r; });
    if (at == running_.end())
        return;  // ended already
    if (holding_ == r)
        holding_ = nullptr;
    const std::shared_ptr<TClient> client = r->client;
    if (!client->gone) {
        sendLine(*client, StatusAnswer(status));
        client->busy = false;
        client->lineTimer.start(RequestLineMs);
    }
    // The job is inside its own end: it goes once that has returned.
    finished_.push_back(std::move(*at));
    running_.erase(at);
    QTimer::singleShot(0, this, [this, client] {
        finished_.clear();
        readFrom(client);  // a request that came meanwhile
        startNext();
    });
}

void TWatchServer::drop(const std::shared_ptr<TClient> &client)
{
    // Its work under way stops after the command on the line, unheard (as
    // interrupted: what was sent stays sent); its queued work is skipped
    // when its turn comes.
    if (!client->gone && !stopped_)
        for (const std::unique_ptr<TRunning> &r : running_)
            if (r->client == client)
                r->job->Interrupt(SIGHUP);
    client->gone = true;
    client->lineTimer.stop();
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void TWatchServer::Stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    for (const TQueued &q : queue_)
        sendLine(*q.client, ErrorAnswer("the watch was stopped before the work began; nothing was sent", 2));
    queue_.clear();
    for (const std::unique_ptr<TRunning> &r : running_)
        sendLine(*r->client, ErrorAnswer("the watch was stopped before the work ended", 1));
    for (const std::shared_ptr<TClient> &client : std::vector<std::shared_ptr<TClient>>(clients_)) {
        if (client->gone)
            continue;
        client->socket->flush();
        client->socket->waitForBytesWritten(1000);
        closeClient(client);
    }
    running_.clear();
    finished_.clear();
    if (listening_) {
        delete listening_;
        listening_ = nullptr;
        ::close(listenFd_);
        listenFd_ = -1;
    }
    // Only the file this watch made: a later watch may have replaced it.
    struct stat st {};
    if (!path_.empty() && ::stat(path_.c_str(), &st) == 0 && st.st_ino == inode_)
        ::unlink(path_.c_str());
    path_.clear();
}
