// The message memory the phone has selected (AT+CPMS, TS 27.005 3.2.2) is
// one state for every command on the line: AT+CMGR, AT+CMGL and AT+CMGD work
// on whichever memory was selected last. Where several sequences share the
// phone (a watch, the status reports it reads from SR, a client's list or
// delete), each that selects a memory or reads or deletes by index takes its
// turn, so no read lands in a memory another sequence selected meanwhile.
#pragma once

#include <deque>
#include <functional>
#include <memory>

class TMemoryTurns {
public:
    // Held while any copy of it lives: the sequence keeps it in the
    // callbacks of its commands, and lets go when the last has run.
    using TTurn = std::shared_ptr<void>;

    // run gets the turn once every earlier one has been let go: at once
    // when none is held.
    void Take(std::function<void(TTurn turn)> run);

private:
    void next();

    std::deque<std::function<void(TTurn)>> waiting_;
    bool held_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The turn from turns, or at once (a null turn) when nothing shares the phone.
void TakeTurn(TMemoryTurns *turns, std::function<void(TMemoryTurns::TTurn turn)> run);
