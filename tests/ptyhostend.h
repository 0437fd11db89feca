// The host's end of a pseudo-terminal opened by path: the side a program
// under test would open, here played by the test against a phone on the
// other side. Raw and non-blocking; reads run the Qt event loop in short
// steps, so a phone living in this process keeps answering.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class PtyHostEnd {
public:
    explicit PtyHostEnd(const QString &path);
    ~PtyHostEnd();
    PtyHostEnd(const PtyHostEnd &) = delete;
    PtyHostEnd &operator=(const PtyHostEnd &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    void close();
    // One write of all the bytes; false when the line took fewer.
    bool send(const QByteArray &bytes);

    // Everything read until the bytes end with `tail` or the time is up,
    // counting in *reads the reads that brought something.
    QByteArray readUntil(const QByteArray &tail, int *reads = nullptr, int timeoutMs = 5000);
    // What came up to and including the first `needle`; what came after it
    // is kept for the next read. Everything read when the time is up first.
    QByteArray readUntilSeen(const QByteArray &needle, int timeoutMs = 5000);

private:
    // Reads into pending_ while more(pending_) holds and time is left.
    void readWhile(const std::function<bool(const QByteArray &)> &more, int *reads, int timeoutMs);

    int fd_ = -1;
    QByteArray pending_;
};
