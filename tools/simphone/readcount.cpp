/*
 * Measures how a host answers new-message notices: each +CMTI or +CDSI line opens a notice, every
 * later command counts against each open notice, and an AT+CMGR of its index settles it into a
 * READ line with counts and elapsed ms. unread() lists notices still open.
 */
#include "readcount.h"

#include <QRegularExpression>

namespace simphone {

namespace {

// The index of "AT+CMGR=3" (any case, spaces allowed), -1 for another command.
int readIndex(const QByteArray &line)
{
    static const QRegularExpression read(QStringLiteral("^\\s*AT\\+CMGR\\s*=\\s*(\\d{1,5})\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = read.match(QString::fromLatin1(line));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace

QString ReadCounter::take(const TimedEvent &timed)
{
    const AtEvent &e = timed.event;
    if (e.kind == AtEvent::Kind::Unsolicited) {
        // Group 1 keeps memory and index with quotes, e.g. "SM",4, for the report; group 2 is the
        // index alone.
        static const QRegularExpression notice(QStringLiteral("^\\+(?:CMTI|CDSI):\\s*(\"\\w+\",(\\d+))\\s*$"));
        const QRegularExpressionMatch m = notice.match(QString::fromLatin1(e.line));
        if (m.hasMatch())
            open_ += Notice{m.captured(1).toLatin1(), m.captured(2).toInt(), timed.ms, 0, 0};
        return {};
    }
    if (e.kind != AtEvent::Kind::Command || open_.isEmpty())
        return {};
    const int index = readIndex(e.line);
    int settled = -1;
    // Matches the index only, not the memory, and the oldest open notice with it wins.
    for (int i = 0; i < open_.size(); ++i)
        if (settled < 0 && open_[i].index == index)
            settled = i;
    const bool readOfAnnounced = settled >= 0;
    // A read of an announced index counts as a read for every other open notice; any other
    // command, including a read of an unannounced index, counts as other.
    for (int i = 0; i < open_.size(); ++i) {
        if (i == settled)
            continue;
        if (readOfAnnounced)
            ++open_[i].reads;
        else
            ++open_[i].others;
    }
    if (!readOfAnnounced)
        return {};
    const Notice n = open_.takeAt(settled);
    return QStringLiteral("READ %1 after %2 other commands, %3 reads of others, %4 ms")
        .arg(QString::fromLatin1(n.where))
        .arg(n.others)
        .arg(n.reads)
        .arg(timed.ms - n.ms);
}

QStringList ReadCounter::unread(qint64 ms) const
{
    QStringList lines;
    for (const Notice &n : open_)
        lines += QStringLiteral("UNREAD %1 for %2 ms").arg(QString::fromLatin1(n.where)).arg(ms - n.ms);
    return lines;
}

}  // namespace simphone
