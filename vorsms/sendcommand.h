// vorsms send: the message to each recipient through the phone, each part an
// exchange of its own (PDU mode, prompt, result), a line per recipient; with
// a wait for delivery, the status reports turned on first and one more line
// per recipient once every part's report came, or the wait is over.
#pragma once

#include "messagecheck.h"

class THistory;

struct TSendOptions {
    std::string port;
    TMessageRequest message;
    bool quiet = false;
    int waitSeconds = -1;  // for each part's result; -1: the session's 60 s
    int waitDelivery = 0;  // seconds to wait for the status reports after the send; 0: none
    bool json = false;     // one JSON object a line instead of the lines
    THistory *history = nullptr;  // records each recipient's message and the reports; none when null
};

// The concatenation reference of the first recipient's message in this run;
// the messages after it take the following bytes.
unsigned char FirstConcatenationReference();

// The exit status: 0 all sent (and, waiting for them, all delivered), 1 some
// failed, 2 bad input or no link.
int RunSend(const TSendOptions &options);
