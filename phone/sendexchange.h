// The SMS submission exchange with the phone (TS 27.005 3.5.1, PDU mode),
// one command line at a time, each waiting for its final result code:
//
//   AT+CMGF=0 CR         -> OK                 once on a link, before the first message
//   AT+CMGS=<n> CR       -> "> "               the prompt
//   <pdu> Ctrl-Z         -> +CMGS: <mr> ... OK  or +CMS ERROR: <err>
//
// Nothing is written while the phone is still busy with the line before it:
// V.250 lets a phone abort a running command on any character that arrives.
// Plain C++ without Qt or a port: the caller feeds the phone's replies and
// the passing of time, and gives the function that writes to the line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "replyscanner.h"
#include "sendplan.h"

class TSendExchange {
public:
    // write puts bytes on the line and throws std::exception when it cannot;
    // clock gives a monotonic time in milliseconds.
    using TWrite = std::function<void(const std::string &bytes)>;
    using TClock = std::function<TMillis()>;
    TSendExchange(TWrite write, TClock clock, TExchangeTimes times = {});

    // Starts the steps; needPduMode writes AT+CMGF=0 first (only when some
    // step sends). unanswered: command lines written before, whose final
    // result codes are still to come; the first write waits for them (or for
    // times.earlierCommands). When the first write is made here and fails,
    // its exception propagates and nothing is under way; any later failure
    // ends the send and is in the report.
    void Start(std::vector<TSendStep> plan, bool needPduMode, int unanswered = 0);

    // A reply of the phone, in the order received.
    void OnReply(const TPhoneReply &reply);
    // Time has passed; due at WakeAt() or later, harmless sooner.
    void OnTime();
    // The link went away: the send ends at once with that as its reason.
    void Abandon(const std::string &why);

    bool Busy() const { return state_ != TState::Idle; }
    // When OnTime is next due, -1 when nothing is waiting.
    TMillis WakeAt() const { return Busy() ? deadline_ : -1; }
    // True once the phone answered AT+CMGF=0 with OK in this send.
    bool PduModeSet() const { return pduModeSet_; }
    // The outcome so far; complete once Busy() is false again.
    const TSendReport &Report() const { return report_; }
    const TExchangeTimes &Times() const { return times_; }
    // Other waits; only between sends.
    void SetTimes(const TExchangeTimes &times)
    {
        if (!Busy())
            times_ = times;
    }

private:
    enum class TState {
        Idle,
        Settle,     // the phone still answers commands written before the send
        Mode,       // AT+CMGF=0 written, its final awaited
        Pause,      // between recipients
        Prompt,     // AT+CMGS written, "> " awaited
        PduDelay,   // prompt seen, the PDU goes at the earliest allowed time
        Result,     // PDU written, +CMGS or an error awaited
        Reference,  // +CMGS seen, its OK awaited
        Escape,     // ESC written after a missing prompt, a final may follow
    };

    void begin();
    void nextStep();
    void writePdu();
    void settle(TRecipientOutcome::TKind kind);
    bool write(const std::string &bytes);
    void failWrite(const std::string &why);
    void finish(TSendReport::TEnd end, const std::string &detail = {});
    TRecipientOutcome &current() { return report_.recipients[std::size_t(current_)]; }
    const TOutgoingSms &currentSms() const { return plan_[std::size_t(currentStep_)].sms; }

    TWrite write_;
    TClock clock_;
    TExchangeTimes times_;
    TState state_ = TState::Idle;
    std::vector<TSendStep> plan_;
    std::size_t next_ = 0;  // the step after the one under way
    int currentStep_ = -1;  // the step of the message under way
    int current_ = -1;      // its entry in report_.recipients
    TMillis deadline_ = 0;
    TMillis commandAt_ = 0;  // when the AT+CMGS line went out
    bool starting_ = false;  // inside Start: a write failure propagates
    bool pduModeSet_ = false;
    bool needPduMode_ = false;
    int unanswered_ = 0;
    TSendReport report_;
};
