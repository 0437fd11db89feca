// Hands reply units to a sink the way a handset's UART delivers them: each
// unit in one to three pieces split at random points, with short gaps between
// the pieces of a unit, so a reader sees replies split across several reads.
// Order is always kept.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRandomGenerator>

#include <functional>

class QTimer;

class ChunkedWriter : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const QByteArray &)>;

    ChunkedWriter(Sink sink, bool chunked, quint32 seed, QObject *parent = nullptr);

    void write(const QByteArray &unit);
    bool idle() const { return pieces_.isEmpty(); }

private:
    void sendNext();

    Sink sink_;
    bool chunked_;
    QRandomGenerator random_;
    struct Piece {
        QByteArray bytes;
        bool startsUnit;  // goes out right after the piece before it
    };
    QList<Piece> pieces_;
    QTimer *timer_;
};
