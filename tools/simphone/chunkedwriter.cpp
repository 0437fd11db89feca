/*
 * Splits each reply unit into pieces, queues them, and releases them through one single-shot
 * timer. Pieces of the same unit go out 2 to 15 ms apart. The first piece of the next unit follows
 * the piece before it without a gap, so only the cuts inside a unit show up as pauses.
 */
#include "chunkedwriter.h"

#include <QTimer>

#include <algorithm>

namespace {
constexpr int MinGapMs = 2;
constexpr int MaxGapMs = 15;
}  // namespace

ChunkedWriter::ChunkedWriter(Sink sink, bool chunked, quint32 seed, QObject *parent)
    : QObject(parent), sink_(std::move(sink)), chunked_(chunked), random_(seed), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &ChunkedWriter::sendNext);
}

void ChunkedWriter::write(const QByteArray &unit)
{
    if (unit.isEmpty())
        return;
    if (!chunked_) {
        sink_(unit);
        return;
    }
    // A unit of n bytes becomes 1 to 3 pieces, but never more than n: a 2-byte unit that draws 3
    // gets 2 pieces of one byte each.
    const int pieces = std::min<int>(int(unit.size()), 1 + int(random_.bounded(3)));
    // Distinct cut points in 1..size-1, in order.
    QList<int> cuts;
    while (cuts.size() < pieces - 1) {
        const int cut = 1 + int(random_.bounded(quint32(unit.size() - 1)));
        if (!cuts.contains(cut))
            cuts += cut;
    }
    std::sort(cuts.begin(), cuts.end());
    cuts += int(unit.size());
    int from = 0;
    for (int cut : cuts) {
        pieces_ += Piece{unit.mid(from, cut - from), from == 0};
        from = cut;
    }
    // With no timer running, nothing is left waiting, so the first piece goes out at once.
    if (!timer_->isActive())
        sendNext();
}

void ChunkedWriter::sendNext()
{
    if (pieces_.isEmpty())
        return;
    sink_(pieces_.takeFirst().bytes);
    while (!pieces_.isEmpty() && pieces_.front().startsUnit)
        sink_(pieces_.takeFirst().bytes);
    if (!pieces_.isEmpty())
        timer_->start(MinGapMs + int(random_.bounded(quint32(MaxGapMs - MinGapMs + 1))));
}
