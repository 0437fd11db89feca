// Network registration (TS 27.007 7.2 +CREG, 10.1.20 +CGREG, 10.1.22
// +CEREG), asked for or sent on its own:
//   +CREG: <n>,<stat>[,<lac>,<ci>[,<AcT>]]     the answer to AT+CREG?
//   +CREG: <stat>[,<lac>,<ci>[,<AcT>]]         unsolicited, no <n>
// +CGREG and +CEREG alike (+CEREG's <tac> in <lac>'s place; fields after
// <AcT>, such as a reject cause or +CGREG's <rac>, are read past).
// Plain C++, no Qt.
#pragma once

#include <string>

enum class TRegistrationState {
    Unknown,        // stat 4, or nothing readable
    NotRegistered,  // stat 0 (and 8, emergency services only)
    Home,           // stat 1 (and 6, 9: SMS only, CSFB not preferred)
    Searching,      // stat 2
    Denied,         // stat 3
    Roaming,        // stat 5 (and 7, 10)
};

// "home", "roaming", "searching", "denied", "not registered", "unknown".
std::string RegistrationStateName(TRegistrationState state);

// The access technology <AcT> (TS 27.007 7.3): 0 "GSM", 1 "GSM Compact",
// 2 "UMTS", 3 "EDGE", 4 "HSDPA", 5 "HSUPA", 6 "HSPA", 7 "LTE", 8
// "EC-GSM-IoT", 9 "NB-IoT", 10 "LTE" (to a 5G core), 11 "NR", 12 "NR" (NG-RAN),
// 13 "LTE+NR"; "" for -1 and any other.
std::string TechnologyName(int act);

struct TRegistration {
    bool readable = false;
    bool unsolicited = false;  // the form without <n>
    int n = -1;                // the answer's <n>; -1 in the unsolicited form
    int stat = -1;             // as given
    TRegistrationState state = TRegistrationState::Unknown;
    std::string area, cell;    // <lac>/<tac> and <ci> as given, hex, quotes off; empty when not given
    int act = -1;              // -1 when not given
};

// A +CREG, +CGREG or +CEREG line. The two forms are told apart by their
// second value: the answer's is <stat>, a number of one or two digits; the
// unsolicited form's is <lac>, quoted (or four hex digits). A lone value is
// the unsolicited <stat>, two the answer's <n>,<stat>.
TRegistration ReadRegistration(const std::string &line);
