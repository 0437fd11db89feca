// The watch's socket: it takes the work of other vorsms commands of the same
// user (or root), one JSON request a line, and runs it one piece at a time
// over the watch's phone, in the order it came, between the watch's own
// commands. A connection whose line is not JSON, too long, never finished or
// of an unknown kind gets an error answer (and is closed when it cannot go
// on); nothing a client sends reaches the phone but the checked commands of
// a send, a query, a list or a delete.
#pragma once

#include "watchjob.h"

#include <QObject>

#include <sys/types.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

class TWatchServer : public QObject {
    Q_OBJECT
public:
    // How long a client may take to finish a request line, and the most
    // connections served at once.
    static constexpr int RequestLineMs = 10000;
    static constexpr int MaxConnections = 32;

    TWatchServer(TWatchShared shared, TStartWork start, QObject *parent = nullptr);
    ~TWatchServer() override;

    // Listens at path, replacing a socket file no watch listens on any more;
    // false, with why, when it cannot (another watch there, the folder not
    // this user's).
    bool Listen(const std::string &path, std::string *why);
    // The watch has set the phone up: work may start.
    void Ready();
    // The watch's link went away: the work under way hears it first.
    void LinkLost(const EComPort &error);
    // The watch ends: work not started is refused, work under way is told it
    // was cut short, every answer is sent, and the socket file is removed.
    void Stop();

    struct TClient;

private:
    struct TRunning;
    struct TQueued {
        std::shared_ptr<TClient> client;
        TWatcherRequest request;
    };

    void accept();
    void serve(int fd);
    void readFrom(const std::shared_ptr<TClient> &client);
    void take(const std::shared_ptr<TClient> &client, const std::string &line);
    // The interrupt lines at the head of what a busy client sent.
    void takeInterrupts(const std::shared_ptr<TClient> &client);
    // The client's work stops after the command on the line; queued, it
    // starts interrupted, writing nothing.
    void interrupt(const std::shared_ptr<TClient> &client, int signal);
    // The queued work under way: the phone the work's own until it releases
    // it, unless it starts interrupted.
    void launch(TQueued next, int interruption);
    void startNext();
    void ended(TRunning *running, int status);
    void drop(const std::shared_ptr<TClient> &client);
    // An error answer; the connection closed after it, or open for the next line.
    void refuse(const std::shared_ptr<TClient> &client, const std::string &why, bool close);
    void closeClient(const std::shared_ptr<TClient> &client);

    TWatchShared shared_;
    TStartWork start_;
    // The listening socket is our own, not a QLocalServer's: that one
    // removes the file by its name when it closes, also one another watch
    // has put there since.
    int listenFd_ = -1;
    QSocketNotifier *listening_ = nullptr;
    std::string path_;
    std::vector<std::shared_ptr<TClient>> clients_;
    std::deque<TQueued> queue_;
    std::vector<std::unique_ptr<TRunning>> running_;
    std::vector<std::unique_ptr<TRunning>> finished_;  // ended, deleted from the event loop
    TRunning *holding_ = nullptr;  // the work that has the phone to itself
    ino_t inode_ = 0;              // of the socket file this watch made
    bool ready_ = false;
    bool stopped_ = false;
};
