// The SMS submission exchange with the phone (TS 27.005 3.5.1, PDU mode),
// each command through the command driver, one at a time, each waiting for
// its final result code:
//
//   AT+CMGF=0 CR         -> OK                 once on a link, before the first message
//   AT+CMGS=<n> CR       -> "> "               the prompt
//   <pdu> Ctrl-Z         -> +CMGS: <mr> ... OK  or +CMS ERROR: <err>
//
// Plain C++ without Qt or a port.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "commanddriver.h"
#include "sendplan.h"

class TSendExchange {
public:
    TSendExchange(TCommandDriver &driver, TExchangeTimes times = {});

    // Starts the steps; needPduMode writes AT+CMGF=0 first (only when some
    // step sends). Commands someone else wrote before are waited for by the
    // driver. When the first write is made here and fails, its exception
    // propagates and nothing is under way; any later failure ends the send
    // and is in the report. Throws std::logic_error while a send runs.
    void Start(std::vector<TSendStep> plan, bool needPduMode);

    // The link went away: the send ends at once with that as its reason.
    void Abandon(const std::string &why);
    // The phone restarted between two steps (the driver ends a message on
    // the line itself, TEnd::Restarted): the send ends there, as after a
    // lost link but reported through its done; nothing more is written.
    void Restarted(const std::string &why);

    // No message past the first count entries of Report().recipients goes
    // to the phone: the send ends Stopped once those are settled (the
    // message under way still gets its answer), the rest NotSent.
    void StopAfter(std::size_t count);
    // The entry whose AT+CMGS went to the phone last (settled or not); -1
    // before the first.
    int LastWritten() const { return current_; }

    // The message of this entry of Report().recipients has gone to the phone;
    // its result comes from the network, which may take a while.
    std::function<void(std::size_t recipient)> OnUnderway;
    // This entry's AT+CMGS is about to be queued: nothing of it is written
    // yet. A reason returned stops the send there (Withheld, with it), the
    // entries left not sent.
    std::function<std::string(std::size_t recipient)> OnSubmitting;
    // The phone's answer for this entry is in (sent, refused, no prompt, no
    // answer); the entries a send ends without are in the report only.
    std::function<void(std::size_t recipient, const TSubmitOutcome &outcome)> OnSettled;

    bool Busy() const { return busy_; }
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
    void setPduMode();
    void nextStep();
    void submitted(const TCommandAnswer &answer);
    void failWrite(const TCommandAnswer &answer);
    void finish(TSendReport::TEnd end, const std::string &detail = {});
    TSubmitOutcome &current() { return report_.recipients[std::size_t(current_)]; }

    TCommandDriver &driver_;
    TExchangeTimes times_;
    bool busy_ = false;
    std::vector<TSendStep> plan_;
    std::size_t next_ = 0;  // the step after the one under way
    int current_ = -1;      // the entry in report_.recipients of the message under way
    std::size_t stopAfter_ = std::size_t(-1);  // the entries that may still go (StopAfter)
    bool starting_ = false;  // inside Start: a write failure propagates
    std::exception_ptr startError_;
    bool pduModeSet_ = false;
    TSendReport report_;
};
