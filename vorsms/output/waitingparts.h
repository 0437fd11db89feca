// The parts of concatenated messages a watch holds until each message is
// whole: read from a memory slot ("ME" 3) after a listing or a +CMTI, or
// handed over as +CMT and stored nowhere. Parts join as a listing's do
// (InboxMessages), whichever way each came; indexes of different memories
// may be the same number, so each part is known by its slot, never its
// index alone.
#pragma once

#include "inboxmessages.h"
#include "storedlisting.h"

#include <string>
#include <vector>

struct TSlot {
    std::string memory;  // "SM", "ME"; empty for a message stored nowhere (+CMT)
    int index = -1;      // -1: stored nowhere
    bool Stored() const { return index >= 0; }
    bool operator==(const TSlot &o) const { return memory == o.memory && index == o.index; }
};

struct TArrivedPart {
    TSlot slot;
    TStoredPdu stored;
    bool listed = false;  // found by a listing, not announced
};

// A message with the slots of its parts (its indexes those of the slots).
struct TSlottedMessage {
    TInboxMessage message;
    std::vector<TSlot> locations;
    bool listed = false;  // every part found by a listing
};

class TWaitingParts {
public:
    // The parts in (a part of a slot already held replaces it); out, in the
    // order they came: every message now whole, every single message and
    // every entry that cannot be read. What is not whole stays.
    std::vector<TSlottedMessage> Add(const std::vector<TArrivedPart> &parts);
    // The messages not yet whole, as far as they came.
    std::vector<TSlottedMessage> Incomplete() const;
    void Clear() { waiting_.clear(); }
    bool Empty() const { return waiting_.empty(); }

private:
    struct TJoined {
        TSlottedMessage message;
        std::vector<std::size_t> places;  // of its parts in waiting_
    };
    std::vector<TJoined> joined() const;

    std::vector<TArrivedPart> waiting_;
};
