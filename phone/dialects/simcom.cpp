// SIMCom modules (SIM800, SIM7000, SIM7600, A76xx): every line the generic
// dialect knows. They start with RDY (SIM800 and SIM7000: no RDY while they
// find the baud rate), +CFUN: 1, +CPIN: READY, then SMS DONE and PB DONE
// (SIM7600) or Call Ready and SMS Ready (SIM800, SIM7000); an A76xx says
// *ATREADY: 1 first, and answers ERROR to AT+CMGF until it is registered.
#include "families.h"

TDialect MakeSimcomDialect(const TDialect &generic)
{
    using M = TLinePattern::TMatch;
    TDialect d = generic;
    d.name = "simcom";
    d.about = "SIMCom modules (RDY, *ATREADY or SMS Ready at start; SMS DONE or SMS Ready when ready)";
    d.makerWords = {"SIMCOM"};
    d.readyLines = {{"SMS DONE", M::Whole}, {"SMS Ready", M::Whole}};
    return d;
}
