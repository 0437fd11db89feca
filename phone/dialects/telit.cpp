// Telit modules (LE910, HE910, ME910): every line the generic dialect knows.
// #QSS reports the SIM: 0 removed, 1 inserted, 2 unlocked, 3 ready, alone
// (#QSS: 3) or after the mode (#QSS: 0,3) as the answer to AT#QSS? gives
// it; ready is 3.
#include "families.h"

TDialect MakeTelitDialect(const TDialect &generic)
{
    using M = TLinePattern::TMatch;
    TDialect d = generic;
    d.name = "telit";
    d.about = "Telit modules (#QSS: 3 when the SIM is ready)";
    d.makerWords = {"TELIT"};
    d.readyLines = {{"#QSS: 3", M::Compact}, {"#QSS: 0,3", M::Compact}, {"#QSS: 1,3", M::Compact},
                    {"#QSS: 2,3", M::Compact}};
    return d;
}
