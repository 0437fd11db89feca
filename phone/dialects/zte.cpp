// ZTE USB sticks: every line the generic dialect knows; +ZUSIMR, the SIM
// state they repeat over and over while their message memory has not been
// asked for, passed over rather than heard.
#include "families.h"

TDialect MakeZteDialect(const TDialect &generic)
{
    TDialect d = generic;
    d.name = "zte";
    d.about = "ZTE USB sticks (+Z lines; +ZUSIMR passed over)";
    d.makerWords = {"ZTE"};
    d.Take(TUnsolicitedCode::Ignored("+ZUSIMR"));
    return d;
}
