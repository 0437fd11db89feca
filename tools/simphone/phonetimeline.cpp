/*
 * Queries over a phone's timeline: events of one kind, each direction's bytes joined, and when a
 * byte sequence first appeared.
 */
#include "phonetimeline.h"

QList<TimedEvent> PhoneTimeline::eventsOf(AtEvent::Kind kind) const
{
    QList<TimedEvent> found;
    for (const TimedEvent &e : events)
        if (e.event.kind == kind)
            found += e;
    return found;
}

QByteArray PhoneTimeline::fromHost() const
{
    QByteArray all;
    for (const LinePiece &p : pieces)
        if (p.fromHost)
            all += p.bytes;
    return all;
}

QByteArray PhoneTimeline::toHost() const
{
    QByteArray all;
    for (const LinePiece &p : pieces)
        if (!p.fromHost)
            all += p.bytes;
    return all;
}

// Searches the whole joined stream after each piece, so a needle split across two pieces is found,
// timed at the later piece.
qint64 PhoneTimeline::firstSeen(bool fromHost, const QByteArray &needle, qsizetype from) const
{
    QByteArray stream;
    for (const LinePiece &p : pieces) {
        if (p.fromHost != fromHost)
            continue;
        stream += p.bytes;
        if (stream.indexOf(needle, from) >= 0)
            return p.ms;
    }
    return -1;
}
