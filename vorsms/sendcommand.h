// vorsms send: the message to each recipient through the phone, each part an
// exchange of its own (PDU mode, prompt, result), a line per recipient.
#pragma once

#include "messagecheck.h"

struct TSendOptions {
    std::string port;
    TMessageRequest message;
    bool quiet = false;
    int waitSeconds = -1;  // for each part's result; -1: the session's 60 s
};

// The concatenation reference of the first recipient's message in this run;
// the messages after it take the following bytes.
unsigned char FirstConcatenationReference();

// The exit status: 0 all sent, 1 some failed, 2 bad input or no link.
int RunSend(const TSendOptions &options);
