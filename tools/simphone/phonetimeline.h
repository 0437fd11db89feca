// What happened on the simulated phone's line, with the time of each thing
// in milliseconds since the phone started (a monotonic clock): every chunk
// read from the host, every piece written to it, every event.
#pragma once

#include "atengine.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct LinePiece {
    qint64 ms = 0;
    bool fromHost = false;  // read from the host; else written to it
    QByteArray bytes;
};

struct TimedEvent {
    qint64 ms = 0;
    AtEvent event;
    QString text;  // the report line
};

struct PhoneTimeline {
    QList<LinePiece> pieces;
    QList<TimedEvent> events;

    QList<TimedEvent> eventsOf(AtEvent::Kind kind) const;
    // All bytes one way, joined.
    QByteArray fromHost() const;
    QByteArray toHost() const;
    // When the bytes one way, joined, first held `needle` at or after
    // position `from` of that stream: the time of the piece that completed it.
    // -1 if they never did.
    qint64 firstSeen(bool fromHost, const QByteArray &needle, qsizetype from = 0) const;
};
