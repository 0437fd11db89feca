// Sierra Wireless modules (AirPrime MC and EM cards, SL and HL modules):
// every line the generic dialect knows; no start-up line of their own. A
// Sierra answers AT+CFUN=1 with OK at once and stays deaf for 5-10 s more,
// and may leave out the OK after +CPIN: READY. Sierra Wireless sells the
// modules of Wavecom, which it bought, under its name too; those answer
// AT+GMM with their bands ("MULTIBAND 900E 1800") and are Wavecom's, so the
// maker's name counts only where no family's model word is in the model
// answer.
#include "families.h"

TDialect MakeSierraDialect(const TDialect &generic)
{
    TDialect d = generic;
    d.name = "sierra";
    d.about = "Sierra Wireless modules (deaf for seconds after AT+CFUN=1)";
    d.makerWordsAfterModels = {"SIERRA"};
    return d;
}
