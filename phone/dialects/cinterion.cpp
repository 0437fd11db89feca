// Cinterion modules (Siemens, then Gemalto, now Thales: MC55i, MC75i, BGS5,
// PHS8, EHS6, PLS8): every line the generic dialect knows. ^SYSSTART says
// one has started and takes AT commands. They take <bfr> 1 only in
// AT+CNMI (an MC75i lists (1) and refuses 0), so where no AT+CNMI=? list
// was read their lines end in 1, in the generic dialect's order (an MC75i
// routes reports only stored, <ds> 2: the first is refused there).
#include "families.h"

TDialect MakeCinterionDialect(const TDialect &generic)
{
    TDialect d = generic;
    d.name = "cinterion";
    d.about = "Cinterion, Gemalto and Thales modules (^SYSSTART at start; AT+CNMI with <bfr> 1)";
    d.makerWords = {"CINTERION", "GEMALTO", "THALES"};
    d.readyLines = {{"^SYSSTART", TLinePattern::TMatch::Whole}};
    d.notifications.withReports = {"AT+CNMI=2,1,0,1,1", "AT+CNMI=2,1,0,2,1"};
    d.notifications.withoutReports = "AT+CNMI=2,1,0,0,1";
    return d;
}
