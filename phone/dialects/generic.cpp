// Any phone or modem. Its lines are those of the standards and every vendor
// line a device of any maker may send: a USB stick of any brand may run a
// Huawei-derived firmware and chatter ^RSSI, ^BOOT and the like, a module
// Wavecom's +WIND, a ZTE one its +Z lines; none of them is ever part of an
// answer.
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
    return d;
}
