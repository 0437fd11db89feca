// What a line a device sent on its own says of its start-up, in the
// session's dialect (dialects/dialect.h): a restart, after which what was
// set up is gone (echo back on, no PDU mode, no AT+CNMI, maybe the PIN
// wanted again); ready, the device takes commands now; or a part of it
// ready (SIM, phone book, message store, network time), which is no
// restart. For lines the driver routed as unsolicited: a +CPIN: line that
// answers AT+CPIN? is that command's. Plain C++, no Qt.
#pragma once

#include <string>

#include "dialect.h"

struct TBootLine {
    bool startup = false;  // a start-up line of any of the three kinds
    bool restart = false;  // the device has (re)started
    bool ready = false;    // it takes commands now, as its family says
};

TBootLine ReadBootLine(const TDialect &dialect, const std::string &line);
