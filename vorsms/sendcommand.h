// vorsms send: one SMS to each recipient through the phone, the window's
// exchange (PDU mode, prompt, result), a line per recipient.
#pragma once

#include "messagecheck.h"

struct TSendOptions {
    std::string port;
    TMessageRequest message;
    bool quiet = false;
    int waitSeconds = -1;  // for each message's result; -1: the session's 60 s
};

// The exit status: 0 all sent, 1 some failed, 2 bad input or no link.
int RunSend(const TSendOptions &options);
