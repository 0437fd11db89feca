// The phone's unsolicited result codes (V.250 5.7.2, TS 27.007, TS 27.005
// 3.4.1) and the vendor lines devices send on their own: the form of one,
// and the names a line and a command line go by. Which codes a device sends
// is its dialect's (dialect.h). Plain C++, no Qt.
#pragma once

#include <string>

struct TUnsolicitedCode {
    enum class TUse {
        Route,   // the listeners of its name hear it
        Ignore,  // no part of any answer, and no one hears it
    };
    std::string name;  // "+CMTI", "RING", "^RSSI", "NO CARRIER"; with startsName: "^"
    // +CMT, +CDS and +CBM in PDU mode: the header line, then the PDU on a
    // line of its own (TS 27.005 3.4.1).
    bool withPdu = false;
    // NO CARRIER, BUSY, ...: the final of a dial or answer command, a report
    // of a call that ended during any other.
    bool callResult = false;
    // Any longer name that starts with name ("^" takes "^RSSI", "^BOOT", ...).
    bool startsName = false;
    TUse use = TUse::Route;

    static TUnsolicitedCode Report(std::string name);
    static TUnsolicitedCode WithPdu(std::string name);
    static TUnsolicitedCode CallResult(std::string name);
    static TUnsolicitedCode AnyStartingWith(std::string start);
    static TUnsolicitedCode Ignored(std::string name);
};

// "+CMTI" of "+CMTI: "SM",3", "RING" of "RING": the line up to its colon.
std::string LineName(const std::string &line);

// "+COPS" of "AT+COPS?", "^SYSINFO" of "AT^SYSINFO", "#QSS" of "AT#QSS?"
// (Telit), "D" of "ATD123;", "" for none: what the command's own
// information lines start with.
std::string CommandName(const std::string &command);
