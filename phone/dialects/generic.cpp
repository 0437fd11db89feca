// Any phone or modem. Its lines are those of the standards and every vendor
// line a device of any maker may send: a USB stick of any brand may run a
// Huawei-derived firmware and chatter ^RSSI, ^BOOT and the like, a module
// Wavecom's +WIND, a ZTE one its +Z lines; none of them is ever part of an
// answer. So are the start-up lines of the LTE-era modules of every family
// (Quectel, SIMCom, Cinterion, u-blox, Telit, Fibocom): the restarts among
// them are taken as such whatever the phone, the vendors' dialects add when
// each family takes commands.
#include "families.h"

TDialect MakeGenericDialect()
{
    using C = TUnsolicitedCode;
    TDialect d;
    d.name = "generic";
    d.about = "any phone or modem (the standard codes and every vendor's own lines)";
    d.unsolicited = {
        // TS 27.007: calls and network
        C::Report("RING"), C::Report("+CRING"), C::Report("+CLIP"), C::Report("+CCWA"), C::Report("+CUSD"),
        C::Report("+CIEV"), C::Report("+CREG"), C::Report("+CGREG"), C::Report("+CEREG"),
        // TS 27.005 3.4.1: messages and reports
        C::Report("+CMTI"), C::WithPdu("+CMT"), C::WithPdu("+CDS"), C::Report("+CDSI"), C::WithPdu("+CBM"),
        C::Report("+CBMI"),
        // Wavecom, ZTE
        C::Report("+WIND"), C::Report("+ZPASR"), C::Report("+ZUSIMR"), C::Report("+ZDONR"),
        // Start-up: Quectel; SIMCom; SIMCom A76xx; u-blox; Fibocom; Telit;
        // the network's time (^SYSSTART, Cinterion's, is a "^" line)
        C::Report("RDY"), C::Report("APP RDY"), C::Report("+CFUN"), C::Report("+CPIN"), C::Report("+QUSIM"),
        C::Report("+QIND"), C::Report("PB DONE"), C::Report("SMS DONE"), C::Report("SMS Ready"),
        C::Report("Call Ready"), C::Report("*ATREADY"), C::Report("+AT"), C::Report("+PBREADY"),
        C::Report("+SIM READY"), C::Report("#QSS"), C::Report("+NITZ"),
        // V.250 call results outside a dial or answer command: a call that ended
        C::CallResult("NO CARRIER"), C::CallResult("BUSY"), C::CallResult("NO ANSWER"),
        C::CallResult("NO DIALTONE"),
        // Any other "^NAME" line no command asked for (Huawei ^RSSI, ^BOOT,
        // ^MODE, ^DSFLOWRPT, ^SRVST, ^SIMST, ^HCSQ, ^SYSSTART, ^ORIG, ^CONF,
        // ^CONN, ^CEND).
        C::AnyStartingWith("^"),
    };
    // V.250 finals of a call, and one USB modem family's own (Huawei's).
    d.otherFinals = {"NO CARRIER", "BUSY", "NO ANSWER", "NO DIALTONE", "COMMAND NOT SUPPORT", "TOO MANY PARAMETERS"};
    // TS 27.005 3.5.1, and a bare ">" line as SIMCom A76xx send it.
    d.inlinePrompts = {"> "};
    d.promptLines = {">"};
    // A module that sends one of these has just started, after power-on or
    // a reset of its own: Quectel and SIMCom RDY, Cinterion ^SYSSTART,
    // SIMCom A76xx *ATREADY: 1, u-blox +AT: READY, SIMCom SIM800/SIM7000
    // SMS Ready (its RDY is lost while it finds the baud rate).
    using M = TLinePattern::TMatch;
    d.bootLines = {{"RDY", M::Whole},     {"^SYSSTART", M::Whole}, {"*ATREADY:", M::Start},
                   {"+AT: READY", M::Compact}, {"SMS Ready", M::Whole}};
    // Parts ready, at start and after: no restart.
    d.statusLines = {{"APP RDY", M::Whole},    {"+CFUN:", M::Start},    {"+CPIN:", M::Start},
                     {"+QUSIM:", M::Start},    {"+QIND:", M::Start},    {"PB DONE", M::Whole},
                     {"SMS DONE", M::Whole},   {"Call Ready", M::Whole}, {"+PBREADY", M::Whole},
                     {"+SIM READY", M::Whole}, {"#QSS:", M::Start},     {"+NITZ:", M::Start}};
    return d;
}
