// What a send is asked to do and what became of it: the steps in order
// (a message for one recipient, or a pause), and for each recipient the
// phone's answer. Plain data, and the words a user reads about it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "replyscanner.h"

using TMillis = std::int64_t;

// One SMS-SUBMIT for one recipient, as the encoder built it.
struct TOutgoingSms {
    std::string label;   // what the user calls this recipient ("First Telephone Number")
    std::string number;  // as typed
    std::string pdu;     // upper-case hex, centre part included
    int octetCount = 0;  // the AT+CMGS length
};

struct TSendStep {
    enum class TKind { Submit, Pause };
    TKind kind = TKind::Submit;
    TOutgoingSms sms;  // Submit
    TMillis pauseMs = 0;  // Pause
};

// How long the phone is given at each point of the exchange.
struct TExchangeTimes {
    TMillis earlierCommands = 3000;   // for commands written before the send to be answered
    TMillis modeAnswer = 10000;       // AT+CMGF=0 to its final result
    TMillis prompt = 10000;           // AT+CMGS line to the "> " prompt
    TMillis pduAfterCommand = 50;     // never sooner after the AT+CMGS line
    TMillis result = 60000;           // Ctrl-Z to "+CMGS: <mr>" or an error
    TMillis okAfterReference = 5000;  // "+CMGS: <mr>" to the OK after it
    TMillis afterEscape = 2000;       // ESC to the phone's final result, if any
};

// What became of one AT+CMGS: one part of one recipient's message.
struct TSubmitOutcome {
    enum class TKind {
        Pending,      // not reached yet
        Sent,         // "+CMGS: <mr>" (and OK)
        Refused,      // the phone answered an error
        NoPrompt,     // no "> " in time; cancelled with ESC
        NoAnswer,     // no result in time
        Interrupted,  // the link went away while its result was awaited
        WriteFailed,  // the line did not take the bytes
        NotSent,      // the send ended before this recipient
    };
    std::string label;
    std::string number;
    TKind kind = TKind::Pending;
    int reference = -1;      // TP-MR the phone gave, -1 when none came
    TFinalResult refusal;    // for Refused
    // for WriteFailed: the error; for NotSent and Interrupted, why the send
    // ended there when it was not the link ("interrupted"), else empty
    std::string detail;
};

struct TSendReport {
    enum class TEnd {
        Done,          // every step was taken
        ModeRefused,   // AT+CMGF=0 answered an error: nothing sent
        ModeNoAnswer,  // AT+CMGF=0 unanswered: nothing sent
        WriteFailed,   // a write failed; the send stopped there
        LinkLost,      // the link went away during the send
        Stopped,       // asked to stop (StopAfter): the messages after were not sent
        Withheld,      // the caller's hook kept the next message back (see detail)
    };
    TEnd end = TEnd::Done;
    std::string detail;  // the error behind a end other than Done
    TFinalResult modeRefusal;  // ModeRefused: the phone's answer to AT+CMGF=0
    std::vector<TSubmitOutcome> recipients;

    bool AllSent() const;
};

// "sent, message reference 17", "refused by the phone: +CMS ERROR: 330
// (SMSC address unknown)", "no answer within 60 s", ...
std::string DescribeOutcome(const TSubmitOutcome &outcome, const TExchangeTimes &times);

// The text of the error box for a send that did not reach every recipient:
// why it stopped, then each recipient by its label with its outcome.
std::string DescribeFailedSend(const TSendReport &report, const TExchangeTimes &times);
