/*
 * Keeps the messages in a map keyed by slot index, within first_ to first_ + capacity_ - 1.
 * Because the map is ordered, listings and bulk deletion run in ascending index order. read() and
 * list() mark unread entries as read, while peek() leaves them as they are.
 */
#include "inbox.h"

int Inbox::put(MessageStatus status, const QByteArray &pdu)
{
    // The lowest free index is taken first: with capacity 30 from 1, and slots 1, 2 and 4 taken,
    // this gives 3.
    for (int index = first_; index < first_ + capacity_; ++index) {
        if (!slots_.contains(index)) {
            slots_.insert(index, StoredMessage{index, status, pdu});
            return index;
        }
    }
    return -1;
}

StoredMessage Inbox::peek(int index) const
{
    // A missing slot gives a default entry: index 0, REC UNREAD and an empty PDU.
    return slots_.value(index);
}

StoredMessage Inbox::read(int index)
{
    const auto it = slots_.find(index);
    if (it == slots_.end())
        return {};
    const StoredMessage before = *it;
    if (it->status == MessageStatus::RecUnread)
        it->status = MessageStatus::RecRead;
    return before;
}

QList<StoredMessage> Inbox::list(int stat)
{
    QList<StoredMessage> found;
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
        // A stat outside 0..4 matches nothing, so the list comes back empty.
        if (stat != AllStatuses && int(it->status) != stat)
            continue;
        found += *it;
        if (it->status == MessageStatus::RecUnread)
            it->status = MessageStatus::RecRead;
    }
    return found;
}

bool Inbox::remove(int index)
{
    return slots_.remove(index) > 0;
}

QList<int> Inbox::removeAll(int delflag)
{
    auto goes = [delflag](MessageStatus s) {
        switch (delflag) {
        case 1:
            return s == MessageStatus::RecRead;
        case 2:
            return s == MessageStatus::RecRead || s == MessageStatus::StoSent;
        case 3:
            return s != MessageStatus::RecUnread;
        case 4:
            return true;
        }
        return false;
    };
    QList<int> removed;
    for (auto it = slots_.begin(); it != slots_.end();) {
        if (goes(it->status)) {
            removed += it.key();
            it = slots_.erase(it);
        } else {
            ++it;
        }
    }
    return removed;
}

int Inbox::tpduOctets(const QByteArray &pdu)
{
    bool ok = false;
    const int centre = pdu.left(2).toInt(&ok, 16);
    if (!ok)
        return 0;
    // The first two hex digits give the centre part's octet count: 40 digits starting "07" give 20
    // - 1 - 7 = 12, and an unreadable start gives 0.
    return qMax(0, int(pdu.size()) / 2 - 1 - centre);
}
