/*
 * Holds parts in waiting_ across calls. Add merges new parts in, then joined regroups everything
 * waiting through InboxMessages. Add hands out and drops each group that is whole or unreadable.
 * Incomplete reports what is left without changing it.
 */
#include "waitingparts.h"

#include <algorithm>

// Each part goes to InboxMessages with its place among the waiting as its
// index, then the message gets its slots and their indexes back.
std::vector<TWaitingParts::TJoined> TWaitingParts::joined() const
{
    // Each copy's index is renumbered to its place, so the indexes InboxMessages returns lead back
    // into waiting_ whatever memory each part came from.
    std::vector<TStoredPdu> numbered;
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        numbered.push_back(waiting_[i].stored);
        numbered.back().index = int(i);
    }
    std::vector<TJoined> out;
    for (const TInboxMessage &m : InboxMessages(numbered)) {
        // listed starts true and is ANDed over the parts. The indexes are rebuilt from the slots,
        // so a +CMT part contributes -1.
        TJoined j{{m, {}, true}, {}};
        j.message.message.indexes.clear();
        for (int place : m.indexes) {
            j.places.push_back(std::size_t(place));
            j.message.locations.push_back(waiting_[std::size_t(place)].slot);
            j.message.listed = j.message.listed && waiting_[std::size_t(place)].listed;
            j.message.message.indexes << waiting_[std::size_t(place)].slot.index;
        }
        out.push_back(std::move(j));
    }
    return out;
}

std::vector<TSlottedMessage> TWaitingParts::Add(const std::vector<TArrivedPart> &parts)
{
    for (const TArrivedPart &p : parts) {
        // Only a stored part can replace one already held. A +CMT part has index -1, so it is
        // always appended.
        const auto same = std::find_if(waiting_.begin(), waiting_.end(),
                                       [&](const TArrivedPart &w) { return p.slot.Stored() && w.slot == p.slot; });
        if (same != waiting_.end())
            *same = p;
        else
            waiting_.push_back(p);
    }
    std::vector<TSlottedMessage> done;
    std::vector<bool> gone(waiting_.size(), false);
    for (const TJoined &j : joined()) {
        // A group stays only when it reads without error and still has parts missing. Errors,
        // whole messages and single messages all leave.
        if (j.message.message.error.isEmpty() && !j.message.message.missing.isEmpty())
            continue;
        done.push_back(j.message);
        for (std::size_t place : j.places)
            gone[place] = true;
    }
    // waiting_ is rebuilt from the parts not marked gone, in their earlier order.
    std::vector<TArrivedPart> left;
    for (std::size_t i = 0; i < waiting_.size(); ++i)
        if (!gone[i])
            left.push_back(std::move(waiting_[i]));
    waiting_.swap(left);
    return done;
}

std::vector<TSlottedMessage> TWaitingParts::Incomplete() const
{
    std::vector<TSlottedMessage> out;
    for (const TJoined &j : joined())
        out.push_back(j.message);
    return out;
}
