// vorsms send: the message to each recipient through the phone, each part an
// exchange of its own (PDU mode, prompt, result), a line per recipient; with
// a wait for delivery, the status reports turned on first and one more line
// per recipient once every part's report came, or the wait is over.
#pragma once

#include "command.h"
#include "messagecheck.h"
#include "work.h"

#include <functional>
#include <memory>

class TPhoneSession;

// The concatenation reference of the first recipient's message in this run;
// the messages after it take the following bytes.
unsigned char FirstConcatenationReference();

// One send over a phone session. It ends through phone.End with the exit
// status: 0 all sent (and, waiting for them, all delivered), 1 some failed,
// 2 bad input or no link (nothing written).
class TSendRun : public TWork {
public:
    // Checks and encodes the message: on bad input it says why on the
    // phone's console, and Start ends the work with 2, writing nothing.
    TSendRun(const TWorkRequest &request, TPhoneSession &phone, const TWorkShared &shared);
    ~TSendRun() override;
    TSendRun(const TSendRun &) = delete;
    TSendRun &operator=(const TSendRun &) = delete;

    // False when nothing could be put under way (the work has ended with 2).
    bool Start();

private:
    class TImpl;
    std::unique_ptr<TImpl> impl_;
};

// vorsms send in the command table.
extern const TCommand SendEntry;
