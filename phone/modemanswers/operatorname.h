// The operator the phone is registered with (TS 27.007 7.3):
//   +COPS: <mode>[,<format>,<oper>[,<AcT>]]
//   +COPS: 0,0,"Vodafone.de",7     <format> 0 long name, 1 short name
//   +COPS: 0,2,"26202",7           2 numeric: MCC and MNC
//   +COPS: 0                       not registered: no operator
// Plain C++, no Qt.
#pragma once

#include <string>

struct TOperator {
    bool readable = false;
    int mode = -1;    // 0 automatic, 1 manual, 2 deregistered, 3 format only, 4 manual then automatic
    int format = -1;  // -1 when no operator is given
    std::string name;  // <oper> as given (quotes off): a name, or the digits for format 2
    // Format 2: the MCC, the first three digits, and the MNC, the rest. The
    // numeric form has no separator and 27.007 does not say how long the
    // MNC is; the digits' count does (5: a two-digit MNC, "26201" is 262
    // 01; 6: three, "310410" is 310 410), so a phone that pads a two-digit
    // MNC to three gives three. Empty for the other formats and for
    // numbers of another length.
    std::string mcc, mnc;
    int act = -1;  // -1 when not given; TechnologyName (registration.h) names it
};

TOperator ReadOperator(const std::string &line);
