// Wavecom modules (Fastrack and the like): every line the generic dialect
// knows; "+WIND: 4" says the module takes every command now. They answer
// AT+GMI "WAVECOM MODEM", and AT+GMM with their bands ("MULTIBAND  900E
// 1800") where the maker answer is another's.
#include "families.h"

TDialect MakeWavecomDialect(const TDialect &generic)
{
    TDialect d = generic;
    d.name = "wavecom";
    d.about = "Wavecom modules (+WIND lines; +WIND: 4 when ready)";
    d.makerWords = {"WAVECOM"};
    d.modelWords = {"MULTIBAND"};
    d.readyLines = {{"+WIND: 4", TLinePattern::TMatch::Whole}};
    return d;
}
