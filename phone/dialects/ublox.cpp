// u-blox modules (SARA, TOBY, LARA): every line the generic dialect knows.
// A TOBY-L4 takes up to 20 s to say +AT: READY, and puts +PBREADY (its
// phone book read) wherever it falls, between the lines of another answer
// too. A SARA-R410M stores new messages in ME while SM is selected. Their
// AT+GMI answer is "u-blox": the words U and BLOX.
#include "families.h"

TDialect MakeUbloxDialect(const TDialect &generic)
{
    TDialect d = generic;
    d.name = "ublox";
    d.about = "u-blox modules (+AT: READY at start; +PBREADY anywhere)";
    d.makerWords = {"BLOX", "UBLOX"};
    d.readyLines = {{"+AT: READY", TLinePattern::TMatch::Compact}};
    return d;
}
