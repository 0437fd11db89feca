// The subscriber's own numbers (TS 27.007 7.1), one line each:
//   +CNUM: [<alpha>],<number>,<type>[,<speed>,<service>[,<itc>]]
//   +CNUM: "Own number","+491701234567",145
//   +CNUM: ,"491701234567",145     type 145 (international): "+" put first
// Plain C++, no Qt.
#pragma once

#include <string>
#include <vector>

struct TOwnNumber {
    std::string alpha;   // the SIM's name for it, may be empty
    std::string number;  // "+491701234567"; as given for other types
    int type = -1;       // TS 24.008 10.5.4.7 type of address: 129, 145, ...
};

// One line, false when it is no readable +CNUM line (a number may be empty:
// a SIM that keeps the entry but no number).
bool ReadOwnNumber(const std::string &line, TOwnNumber &number);

// Every readable line of the answer, in order.
std::vector<TOwnNumber> ReadOwnNumbers(const std::vector<std::string> &lines);
