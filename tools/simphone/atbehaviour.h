// The manners of the command interpreter that differ between real handsets:
// start states, prompting, aborts, refusals and the shape of reply lines.
// Timing is not here: the engine has no clock; the service adds the delays.
#pragma once

#include "cnmimodes.h"
#include "listingdialect.h"
#include "messagememories.h"
#include "networkstatus.h"
#include "simlock.h"
#include "statusreport.h"
#include "ussdsession.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QMap>

#include <optional>

// The parts added for LTE-era modules live in namespace simphone, apart from
// the program's own readers of the same things (PIN tries, +CUSD, lists).

// What SMS and SIM commands get while the SIM is still being read.
enum class SimBusyAnswer {
    CmeError,  // +CME ERROR: 14 (TS 27.007 9.2)
    CmsError,  // +CMS ERROR: 314 (TS 27.005 3.2.5)
    Error,     // ERROR, as an A7670 that is not registered yet
};

enum class MissingOk {
    Never,
    AfterCmgs,     // "+CMGS: <mr>" comes without its OK
    AfterAnyInfo,  // every reply with information lines comes without its OK
};

struct AtBehaviour {
    bool echo = true;       // ATE state at power-on and after ATZ
    bool textMode = false;  // AT+CMGF state at power-on and after ATZ
    bool prompt = true;     // false: AT+CMGS never gets its "> "; only ESC ends it
    bool barePrompt = false;  // the prompt as a line of its own, "\r\n>\r\n" (SIMCom A76xx)
    // V.250 abort: a character arriving while a command runs ends it with
    // ERROR and no effect. Off: such characters wait and run after it.
    bool abortOnInput = false;
    // The n-th submission (counting every AT+CMGS that reaches a result, in
    // either mode, from 1) is answered "+CMS ERROR: <code>" and not sent.
    QMap<int, int> refusals;
    MissingOk missingOk = MissingOk::Never;
    bool leadingBlank = false;  // information lines start with a blank
    bool crCrLf = false;        // reply lines end in CR CR LF
    ListingDialect listing;     // how AT+CMGL / AT+CMGR entries are written
    // What the network reports of the n-th accepted submission (from 1): the
    // n-th entry, the last one for those after it; none when empty.
    QList<ReportPlan> reports;
    // False: AT+CNMI with <ds> 1 (reports as +CDS) is refused with +CMS
    // ERROR: 303, as phones that only store reports do.
    bool directReports = true;
    // New messages handed over as "+CMT: ,<length>" and the PDU, stored
    // nowhere, whatever AT+CNMI <mt> says (a phone that delivers directly).
    bool deliverDirect = false;
    // The line a phone sends when a new message finds its memory full
    // (empty: none), "^SMMEMFULL: "SM"" or "+CIEV: "SMSFULL",1" as sticks do.
    QByteArray memoryFullNotice;
    int smsService = 0;  // AT+CSMS <service> at power-on (TS 27.005 3.2.1)
    // AT+CNMI at power-on: a phone another program left routing reports.
    QByteArray cnmi = "0,0,0,0,0";
    // The AT+CNMI=? list, and AT+CNMI refused (+CMS ERROR: 303) outside it;
    // none: the full TS 27.005 list, any value taken.
    std::optional<simphone::TCnmiModes> cnmiModes;
    simphone::TMemorySettings memories;
    simphone::TSimLockSettings simLock;
    // With the SIM locked, the TS 27.005 commands get +CME ERROR: 11 (as the
    // others do) instead of +CMS ERROR: 311.
    bool lockedCme = false;
    SimBusyAnswer simBusyAnswer = SimBusyAnswer::CmeError;
    // The lines sent when the phone has started; a "+CPIN:" one says what
    // the SIM wants then.
    QByteArrayList bootLines;
    simphone::TUssdSettings ussd;
    simphone::TNetworkSettings network;
};
