// Fibocom modules (L8xx, FM150, ...): every line the generic dialect
// knows; +SIM READY once the SIM is read.
#include "families.h"

TDialect MakeFibocomDialect(const TDialect &generic)
{
    TDialect d = generic;
    d.name = "fibocom";
    d.about = "Fibocom modules (+SIM READY when the SIM is read)";
    d.makerWords = {"FIBOCOM"};
    d.readyLines = {{"+SIM READY", TLinePattern::TMatch::Whole}};
    return d;
}
