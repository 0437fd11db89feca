// Quectel modules (EC25, EG25, EC21, BG96, ...): every line the generic
// dialect knows. They start silent for seconds (10-21 s seen on an
// EG25-G), then send RDY, +CFUN: 1, +CPIN: READY, +QUSIM: 1, +QIND: SMS
// DONE, +QIND: PB DONE (APP RDY on some); message commands work from +QIND:
// SMS DONE on. One that resets itself sends RDY again.
#include "families.h"

TDialect MakeQuectelDialect(const TDialect &generic)
{
    TDialect d = generic;
    d.name = "quectel";
    d.about = "Quectel modules (RDY at start; +QIND: SMS DONE when ready)";
    d.makerWords = {"QUECTEL"};
    d.readyLines = {{"+QIND: SMS DONE", TLinePattern::TMatch::Compact}};
    return d;
}
