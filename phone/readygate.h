// Whether the phone is ready for commands, as the command driver learns it
// from the line: a phone that has said nothing at all since the port opened
// (or since it restarted) may still be starting, one that answers a SIM
// command "SIM busy" is still reading its SIM, and a boot line once the
// phone has answered is a restart. A ready phone is asked nothing more than
// before: the first command is the work's own, and only silence or a busy
// SIM puts anything else (AT once a second, or a pause and the same command
// again) on the line. Plain C++, no Qt; the driver gives the time.
#pragma once

#include "dialect.h"
#include "finalresult.h"
#include "sendplan.h"

#include <set>
#include <string>

struct TReadyTimes {
    TMillis silence = 20000;  // from arming: how long a silent phone is tried
    TMillis simBusy = 30000;  // from the first "SIM busy": how long it is retried
    // The wait for the first command written while the phone is silent: a
    // phone that is there but still busy with what another program gave it
    // (a message's late result) answers within it.
    TMillis first = 5000;
    TMillis probe = 1000;     // AT's wait while the phone is silent
    TMillis busyPause = 1000; // between a "SIM busy" and the same command again
};

// What the phone is waited for; each said once by the session.
enum class TReadyWaitFor {
    Answer,  // it has said nothing yet
    Sim,     // its SIM is busy
};

// +CME ERROR: 14 (TS 27.007 9.2), +CMS ERROR: 314 (TS 27.005 3.2.5), or
// the same as text (AT+CMEE=2): "+CME ERROR: SIM busy".
bool IsSimBusy(const TFinalResult &final);

class TReadyGate {
public:
    // From now on: nothing heard yet, no SIM busy yet.
    void Arm(TMillis now, const TReadyTimes &times);
    bool Armed() const { return armed_; }
    const TReadyTimes &Times() const { return times_; }

    // Bytes came from the phone.
    void Heard() { heard_ = true; }
    bool Silent() const { return armed_ && !heard_; }

    // The deadline for a command written now whose own is deadline: while
    // the phone is silent, the first command's wait, or a probe's.
    TMillis Deadline(TMillis now, TMillis deadline, bool probe) const;

    // A command (not a prompting one) written while the phone was silent
    // ended without a final: true while the phone may still be starting,
    // so it is tried again (after AT while it stays silent).
    bool TryAgainSilent(TMillis now) const;
    // A command ended with final: true while a busy SIM is retried.
    bool TryAgainBusy(TMillis now, const TFinalResult &final);
    // The phone gave a final of any kind.
    void Answered() { answered_ = true; }

    // A line the phone sent on its own: true when it is a boot line that
    // says the phone restarted after it had answered. The boot lines of one
    // start (RDY, then SMS Ready) are one restart; the same line again is
    // the next. Re-arms the wait for the SIM, the phone having spoken.
    bool Restarts(const TDialect &dialect, const std::string &line, TMillis now);

private:
    TReadyTimes times_;
    bool armed_ = false;
    bool heard_ = false;
    bool answered_ = false;
    TMillis armedAt_ = 0;
    TMillis busySince_ = -1;
    std::set<std::string> bootLines_;  // of the current start
};
