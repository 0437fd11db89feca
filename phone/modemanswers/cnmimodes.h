// The new-message indication settings a phone offers and the one to write
// (TS 27.005 3.4.1). AT+CNMI=? answers the values each of the five
// parameters <mode>,<mt>,<bm>,<ds>,<bfr> takes:
//   +CNMI: (0-3),(0,1),(0,2,3),(0,2),(1)     a Cinterion MC75i: <bfr> 1 only
//   +CNMI: (0,1,2),(0,1),(0,2),(0),(1)        a Cinterion PHS8: no reports routed
//   +CNMI: (0-2),(0-3),(0,2),(0-2)            <bfr> not listed at all
// and the chooser picks, in an order of preference, the lines the phone
// lists, never a combination it did not. Plain C++, no Qt.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "dialect.h"

struct TCnmiModes {
    // False when the answer is not an AT+CNMI=? list (absent, refused, no
    // parentheses, a range backwards, letters): the chooser then keeps the
    // dialect's order as it is.
    bool readable = false;
    // The values of each parameter, ascending, no repeats; empty for a
    // parameter the answer does not list (it gives fewer than five).
    std::array<std::vector<int>, 5> values;
    int listed = 0;  // how many parameters the answer lists

    bool Takes(int parameter, int value) const;
};

// One "+CNMI: (...),(...)..." line, "+CNMI:" in any case.
TCnmiModes ReadCnmiModes(const std::string &line);

// Where status reports go with a setting (<ds>, TS 27.005 3.4.1).
enum class TReportRoute {
    Direct,  // <ds> 1: as +CDS with their PDU
    Stored,  // <ds> 2: stored, announced with +CDSI
    None,    // <ds> 0: not routed
};

struct TCnmiSetting {
    int mode = 2, mt = 1, bm = 0, ds = 0;
    int bfr = 0;  // -1: left off the line (the phone lists no <bfr>)
    TReportRoute route = TReportRoute::None;

    // "AT+CNMI=2,1,0,1,0"; "AT+CNMI=2,1,0,1" with bfr -1.
    std::string Command() const;
};

// The lines tried today, then ModemManager's (<bm> 2: cell broadcasts
// routed too): reports as +CDS 2,1,0,1,0 then 2,1,2,1,0; stored +CDSI
// 2,1,0,2,0 then 2,1,2,2,0; none 2,1,0,0,0 then 2,1,2,0,0. Each with <bfr> 0.
std::vector<TCnmiSetting> CnmiPreference();

struct TCnmiChoice {
    // The lines to try in turn, the first the one to write; a phone that
    // lists a setting and still refuses it (many Qualcomm-based devices list
    // <ds> 1 and refuse it) has the next. Empty when the phone lists none of
    // the preferred ones (say so: new messages are not announced).
    std::vector<TCnmiSetting> lines;
    // True: every line is one the phone lists. False: no list was read, the
    // lines are the dialect's (today's order).
    bool fromList = false;
};

// The preferred settings the phone offers, in the order of preference. The
// <bfr> of each is the preferred one where the phone lists it, else the
// lowest it lists (a Cinterion takes 1 only), else left off when the phone
// lists no <bfr>. A list of fewer than four parameters cannot vouch for a
// line: like no list, the dialect's lines in its order (today's: 2,1,0,1,0,
// 2,1,0,2,0, then 2,1,0,0,0).
TCnmiChoice ChooseCnmi(const TCnmiModes &offered, const std::vector<TCnmiSetting> &preference,
                       const TNotificationModes &today);
