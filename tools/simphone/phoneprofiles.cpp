#include "phoneprofiles.h"

#include "bootlines.h"

using namespace simphone;

// The profiles, from what real devices do on the line (TS 27.005 3.5.1
// timing, V.250 aborts, the quirks seen on handsets and USB modems). The
// delays are short ends of the real ranges, so tests stay fast:
//
// instant    Answers at once, echo on, PDU mode: a patient phone for tests
//            that are about the content, not the timing.
// handset    A phone on a cable: "> " after 100 ms, the network takes 1 s,
//            other replies after 20 ms; echo on, PDU mode.
// usb-modem  A USB stick: "> " after 350 ms, result after 2 s, replies after
//            30 ms; echo on, starts in text mode (AT+CMGF=0 needed), lines end
//            in CR CR LF, "^RSSI:<n>" every 1.5 s while idle.
// flaky      Everything a sender must survive: any character during a
//            running command aborts it (ERROR); "> " after 50..400 ms and the
//            result after 0.5..3 s, drawn from the seed; replies after
//            10..80 ms; unsolicited lines every 700 ms while idle, one while
//            a +CMGS result is pending and one between an information line and
//            its OK; "+CMGS: <mr>" comes without OK; information lines start
//            with a blank.
// huawei     A Huawei-style USB stick: chatters ^RSSI, ^BOOT, ^MODE and
//            ^DSFLOWRPT at random moments, also inside answers (before the
//            information lines, between them and the final, between two
//            +CMGL entries, before the prompt); "> " after 150 ms, result after
//            300 ms, replies after 20 ms; echo on, PDU mode.
//
// The LTE-era modules and sticks, with silences cut to a test's patience
// (a Quectel EG25-G has been seen silent for 10-21 s):
//
// quectel-ec25     silent 1.5 s, then RDY ... +QIND: PB DONE; SMS commands
//                  +CME ERROR: 14 for 1 s more; new messages in ME, memories
//                  numbered from 0 and an empty slot read as OK (so a +CMTI:
//                  "ME",0 read in SM gives another message or nothing); tries
//                  left in AT+QPINC?; its AT+CNMI=? list; LTE.
// huawei-e3372     AT+CPMS only in its three-memory form; USSD codes taken
//                  packed and answered as bare GSM 7-bit hex; AT^CPIN?; LTE.
// cinterion-mc75i  ^SYSSTART after 1 s; AT+CNMI=? (0-3),(0,1),(0,2,3),(0,2),(1),
//                  so only <bfr> 1 and no +CDS; GSM.
// simcom-a7600     silent 1 s, then *ATREADY: 1 ... PB DONE; plain ERROR to
//                  SMS commands for 0.8 s more; the bare ">" prompt line; LTE.

int DelayRange::draw(QRandomGenerator &random) const
{
    if (maxMs <= minMs)
        return qMax(0, minMs);
    return minMs + int(random.bounded(quint32(maxMs - minMs + 1)));
}

QStringList CallEnd::kinds()
{
    return {QStringLiteral("no-carrier"), QStringLiteral("busy"), QStringLiteral("no-answer")};
}

bool CallEnd::set(const QString &text)
{
    const QStringList parts = text.split(u':');
    const int kind = int(kinds().indexOf(parts.value(0)));
    bool ok = parts.size() == 1;
    const int n = parts.size() == 2 ? parts[1].toInt(&ok) : 1;
    if (kind < 0 || parts.size() > 2 || !ok || n < 1)
        return false;
    static const char *const results[] = {"NO CARRIER", "BUSY", "NO ANSWER"};
    result = results[kind];
    submission = n;
    return true;
}

QStringList PhoneProfile::names()
{
    return {QStringLiteral("instant"), QStringLiteral("handset"), QStringLiteral("usb-modem"),
            QStringLiteral("flaky"), QStringLiteral("huawei")};
}

QStringList PhoneProfile::moduleNames()
{
    return {QStringLiteral("quectel-ec25"), QStringLiteral("huawei-e3372"), QStringLiteral("cinterion-mc75i"),
            QStringLiteral("simcom-a7600")};
}

std::optional<PhoneProfile> PhoneProfile::named(const QString &name)
{
    PhoneProfile p;
    p.name = name;
    if (name == QLatin1String("instant"))
        return p;
    if (name == QLatin1String("handset")) {
        p.promptDelay = DelayRange::fixed(100);
        p.resultDelay = DelayRange::fixed(1000);
        p.replyDelay = DelayRange::fixed(20);
        return p;
    }
    if (name == QLatin1String("usb-modem")) {
        p.promptDelay = DelayRange::fixed(350);
        p.resultDelay = DelayRange::fixed(2000);
        p.replyDelay = DelayRange::fixed(30);
        p.at.textMode = true;
        p.at.crCrLf = true;
        p.unsolicitedEveryMs = 1500;
        p.unsolicitedKinds = {QStringLiteral("rssi")};
        return p;
    }
    if (name == QLatin1String("flaky")) {
        p.promptDelay = {50, 400};
        p.resultDelay = {500, 3000};
        p.replyDelay = {10, 80};
        p.at.abortOnInput = true;
        p.at.missingOk = MissingOk::AfterCmgs;
        p.at.leadingBlank = true;
        p.unsolicitedEveryMs = 700;
        p.unsolicitedInReplies = true;
        return p;
    }
    if (name == QLatin1String("huawei")) {
        p.promptDelay = DelayRange::fixed(150);
        p.resultDelay = DelayRange::fixed(300);
        p.replyDelay = DelayRange::fixed(20);
        p.unsolicitedEveryMs = 300;
        p.unsolicitedKinds = {QStringLiteral("rssi"), QStringLiteral("boot"), QStringLiteral("mode"),
                              QStringLiteral("dsflowrpt")};
        p.chatterPercent = 40;
        return p;
    }
    if (name == QLatin1String("quectel-ec25")) {
        p.identity.maker = "Quectel";
        p.identity.model = "EC25";
        p.identity.revision = "EC25EFAR06A06M4G";
        p.promptDelay = DelayRange::fixed(20);
        p.resultDelay = DelayRange::fixed(300);
        p.replyDelay = DelayRange::fixed(10);
        p.bootSilenceMs = 1500;
        p.at.bootLines = *BootLinesOf(QStringLiteral("quectel"));
        p.simBusyMs = 1000;
        p.at.memories.receiveMemory = "ME";
        p.at.memories.firstIndex = 0;
        p.at.memories.emptyReadOk = true;
        p.at.cnmiModes = TCnmiModes::Parse("(0-2),(0-3),(0,2),(0-2),(0,1)");
        p.at.simLock.triesForm = TPinTriesForm::Qpinc;
        p.at.network.technology = TNetworkSettings::Technology::Lte;
        return p;
    }
    if (name == QLatin1String("huawei-e3372")) {
        p.identity.maker = "huawei";
        p.identity.model = "E3372";
        p.identity.revision = "22.200.15.00.00";
        p.promptDelay = DelayRange::fixed(150);
        p.resultDelay = DelayRange::fixed(300);
        p.replyDelay = DelayRange::fixed(20);
        p.at.memories.threeOnly = true;
        p.at.cnmiModes = TCnmiModes::Parse("(0,1,2),(0,1,2,3),(0,2),(0,1,2),(0,1)");
        p.at.ussd.form = TUssdForm::Gsm7HexBare;
        p.at.ussd.code = TUssdCode::Packed;
        p.at.simLock.triesForm = TPinTriesForm::Huawei;
        p.at.network.technology = TNetworkSettings::Technology::Lte;
        return p;
    }
    if (name == QLatin1String("cinterion-mc75i")) {
        p.identity.maker = "Cinterion";
        p.identity.model = "MC75i";
        p.identity.revision = "REVISION 01.301";
        p.promptDelay = DelayRange::fixed(50);
        p.resultDelay = DelayRange::fixed(500);
        p.replyDelay = DelayRange::fixed(10);
        p.bootSilenceMs = 1000;
        p.at.bootLines = *BootLinesOf(QStringLiteral("cinterion"));
        p.at.cnmiModes = TCnmiModes::Parse("(0-3),(0,1),(0,2,3),(0,2),(1)");
        p.at.network.technology = TNetworkSettings::Technology::Gsm;
        return p;
    }
    if (name == QLatin1String("simcom-a7600")) {
        p.identity.maker = "SIMCOM INCORPORATED";
        p.identity.model = "A7600E-H";
        p.identity.revision = "A7600M6_V1.0";
        p.promptDelay = DelayRange::fixed(30);
        p.resultDelay = DelayRange::fixed(400);
        p.replyDelay = DelayRange::fixed(10);
        p.bootSilenceMs = 1000;
        p.at.bootLines = *BootLinesOf(QStringLiteral("a76xx"));
        p.simBusyMs = 800;
        p.at.simBusyAnswer = SimBusyAnswer::Error;
        p.at.barePrompt = true;
        p.at.cnmiModes = TCnmiModes::Parse("(0-2),(0-3),(0,2),(0-2),(0,1)");
        p.at.network.technology = TNetworkSettings::Technology::Lte;
        return p;
    }
    return std::nullopt;
}

QString PhoneProfile::summary()
{
    return QStringLiteral(
        "Profiles (--profile; single options override their values):\n"
        "  instant    answers at once, echo on, PDU mode (the default).\n"
        "  handset    prompt after 100 ms, result 1 s after Ctrl-Z, replies after 20 ms;\n"
        "             echo on, PDU mode.\n"
        "  usb-modem  prompt after 350 ms, result after 2 s, replies after 30 ms; echo on,\n"
        "             starts in text mode, lines end in CR CR LF, ^RSSI every 1.5 s while idle.\n"
        "  flaky      input during a command aborts it (ERROR); prompt after 50-400 ms, result\n"
        "             after 0.5-3 s, replies after 10-80 ms (drawn from the seed); unsolicited\n"
        "             lines every 700 ms, also while a result is pending and between an\n"
        "             information line and its OK; no OK after +CMGS; information lines start\n"
        "             with a blank.\n"
        "  huawei     ^RSSI, ^BOOT, ^MODE and ^DSFLOWRPT lines at random moments (from the\n"
        "             seed), also inside answers: before the information lines, between\n"
        "             them and the final, between two +CMGL entries, before the prompt;\n"
        "             prompt after 150 ms, result after 300 ms, replies after 20 ms.\n"
        "LTE-era modules (--profile; silent and SIM-busy at the start, so a host waits):\n"
        "  quectel-ec25     silent 1.5 s, then RDY, +CFUN: 1, +CPIN: READY, +QUSIM: 1,\n"
        "                   +QIND: SMS DONE, +QIND: PB DONE; SMS commands +CME ERROR: 14\n"
        "                   for 1 s more; new messages in ME (+CMTI: \"ME\",0), memories\n"
        "                   from 0, an empty slot read as OK; tries left by AT+QPINC?;\n"
        "                   AT+CNMI=? (0-2),(0-3),(0,2),(0-2),(0,1); LTE.\n"
        "  huawei-e3372     AT+CPMS only with three memories; USSD codes packed, answers\n"
        "                   as bare GSM 7-bit hex; tries left by AT^CPIN?; LTE.\n"
        "  cinterion-mc75i  ^SYSSTART after 1 s; AT+CNMI=? (0-3),(0,1),(0,2,3),(0,2),(1);\n"
        "                   GSM.\n"
        "  simcom-a7600     silent 1 s, then *ATREADY: 1, +CPIN: READY, SMS DONE, PB DONE;\n"
        "                   SMS commands ERROR for 0.8 s more; a bare \">\" prompt line;\n"
        "                   LTE.\n"
        "Starting (--boot-silence, --boot, --sim-busy) comes again at each restart:\n"
        "--restart-after N, AT+CFUN=1,1, or the signal SIGUSR1 (kill -USR1 <pid>).\n"
        "The log and the console show the values of AT+CPIN, AT+CPWD and AT+CLCK as\n"
        "\"****\" (AT+CPIN=\"****\"): a PIN or PUK is never written out.\n"

        "Without --abort-on-input, characters that arrive while a command runs wait and\n"
        "run after it. Either way they are reported as EARLY INPUT lines.");
}
