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
    // when none is held. A first turn (the watch reading what the phone
    // announced) goes before every waiting turn that is not.
    void Take(std::function<void(TTurn turn)> run, bool first = false);

    // The turn is held, or about to be handed, to a sequence that did not
    // take it first: the watch's reading waits for that sequence's commands.
    bool HeldByOthers() const;

private:
    struct TWaiting {
        std::function<void(TTurn)> run;
        bool first = false;
    };
    void next();

    std::deque<TWaiting> waiting_;
    bool held_ = false;
    bool holderFirst_ = false;  // the holder took it first
    bool handing_ = false;      // let go; the next starts from the event loop
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The turn from turns, or at once (a null turn) when nothing shares the phone.
void TakeTurn(TMemoryTurns *turns, std::function<void(TMemoryTurns::TTurn turn)> run, bool first = false);
