// vorsms send: the message to each recipient through the phone, each part an
// exchange of its own (PDU mode, prompt, result), a line per recipient; with
// a wait for delivery, the status reports turned on first and one more line
// per recipient once every part's report came, or the wait is over.
#pragma once

#include "messagecheck.h"

#include <functional>
#include <memory>

class EComPort;
class THistory;
class TPhoneSession;
class TReportRouting;

struct TSendOptions {
    std::string port;
    TMessageRequest message;
    bool quiet = false;
    int waitSeconds = -1;  // for each part's result; -1: the session's 60 s
    int waitDelivery = 0;  // seconds to wait for the status reports after the send; 0: none
    bool json = false;     // one JSON object a line instead of the lines
    THistory *history = nullptr;  // records each recipient's message and the reports; none when null
};

// How a send shares the phone with a watch that runs it for a client.
struct TSendSharing {
    // The watch's reports, already routed: the send listens to them instead
    // of turning them on itself. None: the send's own.
    TReportRouting *reports = nullptr;
    // The reports go into options.history too (the watch records them in
    // its own history; a send into another file records them there).
    bool recordReports = true;
    // The send's exchanges are over: the phone may take other work while
    // the send waits for its reports.
    std::function<void()> released;
};

// The concatenation reference of the first recipient's message in this run;
// the messages after it take the following bytes.
unsigned char FirstConcatenationReference();

// One send over a phone session. It ends through phone.End with the exit
// status: 0 all sent (and, waiting for them, all delivered), 1 some failed,
// 2 bad input or no link (nothing written).
class TSendRun {
public:
    // Checks and encodes the message: on bad input it says why on the
    // phone's console, and Start ends the work with 2, writing nothing.
    TSendRun(const TSendOptions &options, TPhoneSession &phone, TSendSharing sharing = {});
    ~TSendRun();
    TSendRun(const TSendRun &) = delete;
    TSendRun &operator=(const TSendRun &) = delete;

    // False when nothing could be put under way (the work has ended with 2).
    bool Start();

private:
    class TImpl;
    std::unique_ptr<TImpl> impl_;
};

// The send in this process, on a port it opens itself. The caller has said
// MessageRefusal's complaint before, so bad input never waits for the port.
int RunSend(const TSendOptions &options);
