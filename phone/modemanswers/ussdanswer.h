// The network's answer to a USSD code (TS 27.007 7.15), which comes after
// the OK of AT+CUSD=1,...:
//   +CUSD: <m>[,<str>[,<dcs>]]
//   +CUSD: 0,"Your balance is 5.00",15      text in the phone's character set
//   +CUSD: 0,"C8329BFD06",15                 GSM 7-bit packed, as hex
//   +CUSD: 1,"004200610...",72               UCS-2 as hex: a reply is wanted
//   +CUSD: 0, 49B41C74...                    a Huawei E160: unquoted, no <dcs>
//   +CUSD: 4                                 not supported
// <dcs> is a cell broadcast data coding scheme (TS 23.038 5): 15 (0x0F, and
// its whole group 0) the GSM 7-bit alphabet, 72 (0x48) UCS-2, 68 (0x44)
// 8-bit data. Plain C++, no Qt.
#pragma once

#include <string>

enum class TUssdState {
    Done,          // m 0: no further action
    ReplyWanted,   // m 1: the network waits for a reply
    Ended,         // m 2: ended by the network
    OtherClient,   // m 3: another local client answered
    NotSupported,  // m 4
    TimedOut,      // m 5: the network took too long
    Unknown,       // any other m
};

// "done", "reply wanted", "ended", "another client", "not supported",
// "timed out", "unknown".
std::string UssdStateName(TUssdState state);

// The alphabet a <dcs> names (TS 23.038 5): GSM 7-bit for group 0, the
// language groups and every reserved coding; UCS-2 or 8-bit by the
// alphabet bits of the general and the data coding groups; Compressed for
// the general group's compressed texts, which nothing here unpacks.
enum class TUssdAlphabet { Gsm7, Octets, Ucs2, Compressed };
TUssdAlphabet UssdAlphabet(int dcs);

// How the caller knows the phone writes <str>.
struct TUssdReading {
    // The phone gives <str> as text in its character set (AT+CSCS "GSM" or
    // "IRA"): taken as it is even when it looks like hex ("1234" is text),
    // but for UCS-2 (by its <dcs>) in whole hex units, which no text
    // character set carries. Without it, hex with a <dcs> is decoded by it:
    // a caller that set a text character set says so.
    bool phoneGivesText = false;
    // The phone gives hex whatever AT+CSCS says (Huawei sticks): a <str>
    // that is hex is decoded, as GSM 7-bit packed when no <dcs> says
    // otherwise. Wins over phoneGivesText.
    bool hexAnyway = false;
};

enum class TUssdText {
    None,       // no <str>
    AsGiven,    // in the phone's character set, as it came
    Gsm7,       // GSM 7-bit packed hex, decoded
    Ucs2,       // UCS-2 hex, decoded
    Octets,     // 8-bit data hex, shown as Latin-1
    Undecoded,  // hex the reader cannot decode (compressed): text is the hex
};

struct TUssdAnswer {
    bool readable = false;  // a +CUSD line with its <m>
    int m = -1;
    TUssdState state = TUssdState::Unknown;
    int dcs = -1;        // -1 when not given
    std::string given;   // <str> as it came, quotes off; empty when none
    TUssdText how = TUssdText::None;
    std::string text;    // UTF-8 (AsGiven: the bytes as they came)
    std::string note;    // something odd, in words (a quote left open, an odd hex digit, ...)
};

TUssdAnswer ReadUssdAnswer(const std::string &line, const TUssdReading &reading = TUssdReading{});
