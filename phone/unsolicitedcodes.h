// The phone's unsolicited result codes (V.250 5.7.2, TS 27.007, TS 27.005
// 3.4.1) and the vendor lines devices send on their own: which lines are
// reports of events rather than part of the answer to a command, wherever
// they fall. Plain C++, no Qt.
#pragma once

#include <string>

struct TUnsolicitedCode {
    const char *name;  // "+CMTI", "RING", "^RSSI", "NO CARRIER"
    // +CMT, +CDS and +CBM in PDU mode: the header line, then the PDU on a
    // line of its own (TS 27.005 3.4.1).
    bool withPdu;
};

// The code the line is, given the command on the line ("" when none), or
// nullptr when the line belongs to the command's answer. A line whose name
// is the command's own ("+CREG: 1" while AT+CREG? runs, "^SYSINFO:" for
// AT^SYSINFO) is the answer; the call results NO CARRIER, BUSY, NO ANSWER and
// NO DIALTONE are the answer of a dial or answer command only.
const TUnsolicitedCode *FindUnsolicited(const std::string &line, const std::string &command);

// "+COPS" of "AT+COPS?", "^SYSINFO" of "AT^SYSINFO", "D" of "ATD123;",
// "" for none: what the command's own information lines start with.
std::string CommandName(const std::string &command);
