/*
 * Declares simphone's command-line options for module behaviour and writes their values into a
 * PhoneProfile. addModuleOptions registers each option with its help text.
 * moduleMannersFromOptions runs on a parser that has already processed the command line: it goes
 * through the options in a fixed order, checks each one that is set and overwrites the matching
 * profile field, so any option not given keeps the profile's value. It stops at the first bad
 * value and puts a message in error, but fields it already wrote stay changed. The helpers valued,
 * flag, numberOf and oneOf build the options and do the number and name checks in one place.
 */
#include "moduleoptions.h"

#include "bootlines.h"

#include <QRegularExpression>

using namespace simphone;

namespace {

// An option that takes a value; valueName is the placeholder QCommandLineParser shows after the
// option in the help text.
QCommandLineOption valued(const char *name, const char *description, const char *valueName)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description),
                              QString::fromLatin1(valueName));
}

// An option without a value: only whether it was given counts.
QCommandLineOption flag(const char *name, const char *description)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description));
}

// The option's value as a whole number from min to max.
bool numberOf(const QCommandLineParser &parser, const char *option, int min, int max, int *out, QString *error)
{
    // QCommandLineParser::value gives the last value when the option is repeated, so only that one
    // is checked.
    const QString text = parser.value(QString::fromLatin1(option));
    bool ok = false;
    // toInt fails on empty or non-numeric text such as "5s", and that is refused the same way as a
    // number out of range, e.g. --first-index 2 against min 0 and max 1.
    const int n = text.toInt(&ok);
    if (!ok || n < min || n > max) {
        *error = QStringLiteral("--%1 takes a number from %2 to %3, not \"%4\"")
                     .arg(QLatin1String(option)).arg(min).arg(max).arg(text);
        return false;
    }
    *out = n;
    return true;
}

// One of names, for an option that names a form.
bool oneOf(const QString &option, const QString &text, const QStringList &names, QString *error)
{
    // The match is exact and case-sensitive: "sm" is refused where names holds SM and ME.
    if (names.contains(text))
        return true;
    *error = QStringLiteral("--%1 takes %2, not \"%3\"").arg(option, names.join(u'|'), text);
    return false;
}

}  // namespace

bool moduleMannersFromOptions(const QCommandLineParser &parser, PhoneProfile &p, QString *error)
{
    // These are shorthands over the parser; number reports its failures through the caller's error
    // pointer.
    auto set = [&parser](const char *option) { return parser.isSet(QString::fromLatin1(option)); };
    auto value = [&parser](const char *option) { return parser.value(QString::fromLatin1(option)); };
    auto number = [&](const char *option, int min, int max, int *out) {
        return numberOf(parser, option, min, max, out, error);
    };
    // This is the upper bound for every millisecond option here: boot-silence, sim-busy and
    // ussd-delay.
    constexpr int Long = 600000;  // ten minutes

    if (set("boot-silence") && !number("boot-silence", 0, Long, &p.bootSilenceMs))
        return false;
    // --boot replaces the boot lines with a family's set. An unknown family makes BootLinesOf
    // return nothing, and the message then lists BootFamilies.
    if (set("boot")) {
        const std::optional<QByteArrayList> lines = BootLinesOf(value("boot"));
        if (!lines) {
            *error = QStringLiteral("--boot takes %1, not \"%2\"").arg(BootFamilies().join(u'|'), value("boot"));
            return false;
        }
        p.at.bootLines = *lines;
    }
    // This runs after --boot, so --boot-lines wins when both are given. The text is split at every
    // comma, so no line can hold a comma; --boot-line below is for that.
    if (set("boot-lines"))
        p.at.bootLines = value("boot-lines").toLatin1().split(',');
    // Each --boot-line is appended whole, in the order given, after whatever the profile, --boot
    // or --boot-lines left.
    for (const QString &line : parser.values(QStringLiteral("boot-line")))
        p.at.bootLines += line.toLatin1();
    // This checks the final list, the profile's own lines included. For example, "RDY,,X" splits
    // into three lines; the middle one is empty, so the list is refused. A CR or LF inside a line
    // is refused too.
    for (const QByteArray &line : std::as_const(p.at.bootLines)) {
        if (line.trimmed().isEmpty() || line.contains('\r') || line.contains('\n')) {
            *error = QStringLiteral("--boot-lines: an empty line, or one with a line end, in \"%1\"")
                         .arg(QString::fromLatin1(p.at.bootLines.join(',')));
            return false;
        }
    }
    if (set("sim-busy") && !number("sim-busy", 0, Long, &p.simBusyMs))
        return false;
    if (set("sim-busy-answer")) {
        const QStringList names{QStringLiteral("cme"), QStringLiteral("cms"), QStringLiteral("error")};
        if (!oneOf(QStringLiteral("sim-busy-answer"), value("sim-busy-answer"), names, error))
            return false;
        // The answer is picked by its position in names: cme gives SimBusyAnswer(0), cms 1 and
        // error 2.
        p.at.simBusyAnswer = SimBusyAnswer(names.indexOf(value("sim-busy-answer")));
    }
    // Every --restart-after value is checked on its own and added with += to p.restartAfter, in
    // order. "0" or "x" stops the whole call with an error.
    for (const QString &n : parser.values(QStringLiteral("restart-after"))) {
        bool ok = false;
        const int count = n.toInt(&ok);
        if (!ok || count < 1) {
            *error = QStringLiteral("--restart-after takes a command count from 1, not \"%1\"").arg(n);
            return false;
        }
        p.restartAfter += count;
    }

    // This is a reference, so what follows writes straight into the profile's memory settings.
    TMemorySettings &m = p.at.memories;
    if (set("new-message-memory")) {
        if (!oneOf(QStringLiteral("new-message-memory"), value("new-message-memory"),
                   {QStringLiteral("SM"), QStringLiteral("ME")}, error))
            return false;
        // The name is stored in the exact case given, which oneOf has already limited to SM or ME.
        m.receiveMemory = value("new-message-memory").toLatin1();
    }
    if (set("report-memory")) {
        if (!oneOf(QStringLiteral("report-memory"), value("report-memory"),
                   {QStringLiteral("SR"), QStringLiteral("SM"), QStringLiteral("ME")}, error))
            return false;
        m.reportMemory = value("report-memory").toLatin1();
    }
    // Only 0 or 1 is taken.
    if (set("first-index") && !number("first-index", 0, 1, &m.firstIndex))
        return false;
    // Flags here only switch a setting on; a profile that already has it on cannot be switched off
    // from the command line.
    if (set("empty-read-ok"))
        m.emptyReadOk = true;
    // The upper bound comes from TMemorySettings::MaxSlots, so the check follows that constant.
    if (set("memory-size") && !number("memory-size", 1, TMemorySettings::MaxSlots, &m.size))
        return false;
    if (set("cpms-three-only"))
        m.threeOnly = true;
    if (set("sr-filler"))
        m.reportFiller = true;
    if (set("cnmi-modes")) {
        // The parse result is stored first and tested afterwards, so on a bad list the field keeps
        // the failed result when the function returns false.
        p.at.cnmiModes = TCnmiModes::Parse(value("cnmi-modes").toLatin1());
        if (!p.at.cnmiModes) {
            *error = QStringLiteral("--cnmi-modes takes five lists such as (0-3),(0,1),(0,2,3),(0,2),(1), not \"%1\"")
                         .arg(value("cnmi-modes"));
            return false;
        }
    }

    TSimLockSettings &lock = p.at.simLock;
    // This is static, so it is compiled once. The anchors require the whole value to be digits:
    // "12345" passes, while "123" and "12a4" are refused.
    static const QRegularExpression pinForm(QStringLiteral("^\\d{4,8}$"));
    if (set("pin")) {
        if (!pinForm.match(value("pin")).hasMatch()) {
            *error = QStringLiteral("--pin takes 4 to 8 digits");  // the value itself is not repeated
            return false;
        }
        lock.pin = value("pin").toLatin1();
    }
    if (set("puk")) {
        // The PUK must be exactly eight digits, and like the PIN it is not repeated in the
        // message.
        if (!QRegularExpression(QStringLiteral("^\\d{8}$")).match(value("puk")).hasMatch()) {
            *error = QStringLiteral("--puk takes 8 digits");
            return false;
        }
        lock.puk = value("puk").toLatin1();
    }
    if (set("pin-tries") && !number("pin-tries", 1, 10, &lock.pinTries))
        return false;
    // SetForm decides whether the name is taken. When it refuses, oneOf writes a message listing
    // FormNames, and its result is returned at once, so no later option is read.
    if (set("pin-tries-form") && !lock.SetForm(value("pin-tries-form")))
        return oneOf(QStringLiteral("pin-tries-form"), value("pin-tries-form"), TSimLockSettings::FormNames(), error);
    if (set("pin-error-cme"))
        p.at.lockedCme = true;

    TUssdSettings &ussd = p.at.ussd;
    // This follows the same pattern as pin-tries-form: the setter decides, and oneOf builds the
    // message from the accepted names.
    if (set("ussd-form") && !ussd.SetForm(value("ussd-form")))
        return oneOf(QStringLiteral("ussd-form"), value("ussd-form"), TUssdSettings::FormNames(), error);
    if (set("ussd-code") && !ussd.SetCode(value("ussd-code")))
        return oneOf(QStringLiteral("ussd-code"), value("ussd-code"), TUssdSettings::CodeNames(), error);
    if (set("ussd-answer"))
        ussd.answer = value("ussd-answer");
    // This takes every --ussd-menu value in the order given and replaces the profile's list rather
    // than extending it.
    if (set("ussd-menu"))
        ussd.menus = parser.values(QStringLiteral("ussd-menu"));
    if (set("ussd-delay") && !number("ussd-delay", 0, Long, &ussd.delayMs))
        return false;
    // The USSD settings are checked as a whole only after every USSD option is applied. This check
    // runs even when no USSD option was given, so a problem in the profile's own settings fails
    // here too.
    if (!ussd.Problem().isEmpty()) {
        *error = QStringLiteral("--ussd-answer: %1").arg(ussd.Problem());
        return false;
    }

    TNetworkSettings &net = p.at.network;
    if (set("signal")) {
        // number allows 0 to 99 so that 99 gets through; the next test then refuses 32 to 98. For
        // example, 31 passes, 50 is refused and 99 passes.
        if (!number("signal", 0, 99, &net.signal))
            return false;
        if (net.signal > 31 && net.signal != 99) {
            *error = QStringLiteral("--signal takes 0 to 31, or 99 for unknown, not \"%1\"").arg(value("signal"));
            return false;
        }
    }
    // The technology and registration names are checked by their setters, and the messages list
    // TechnologyNames and RegistrationNames.
    if (set("technology") && !net.SetTechnology(value("technology")))
        return oneOf(QStringLiteral("technology"), value("technology"), TNetworkSettings::TechnologyNames(), error);
    if (set("registration") && !net.SetRegistration(value("registration")))
        return oneOf(QStringLiteral("registration"), value("registration"), TNetworkSettings::RegistrationNames(), error);
    if (set("operator")) {
        // An empty name or one with a double quote is refused.
        if (value("operator").isEmpty() || value("operator").contains(u'"')) {
            *error = QStringLiteral("--operator takes a name without quotes");
            return false;
        }
        p.identity.operatorName = value("operator").toLatin1();
    }
    if (set("operator-code")) {
        // Five or six digits are needed, e.g. "00101" or "310260"; letters or a seventh digit are
        // refused.
        if (!QRegularExpression(QStringLiteral("^\\d{5,6}$")).match(value("operator-code")).hasMatch()) {
            *error = QStringLiteral("--operator-code takes the MCC and MNC, 5 or 6 digits, not \"%1\"")
                         .arg(value("operator-code"));
            return false;
        }
        net.operatorCode = value("operator-code").toLatin1();
    }
    if (set("battery")) {
        // The form is one to three digits, optionally followed by a comma and 0-3. "85,1" gives 85
        // percent and status 1. "150" matches the pattern but is refused by the 100 limit, and
        // "85,4" does not match at all.
        static const QRegularExpression form(QStringLiteral("^(\\d{1,3})(?:,([0-3]))?$"));
        const QRegularExpressionMatch b = form.match(value("battery"));
        if (!b.hasMatch() || b.captured(1).toInt() > 100) {
            *error = QStringLiteral("--battery takes a percentage 0-100, optionally ,<bcs> 0-3, not \"%1\"")
                         .arg(value("battery"));
            return false;
        }
        p.identity.batteryPercent = b.captured(1).toInt();
        // The status is written only when the ",<bcs>" part was given; otherwise the profile's own
        // status stays.
        if (b.capturedLength(2))
            p.identity.batteryStatus = b.captured(2).toInt();
    }
    return true;
}

// This declares every option moduleMannersFromOptions reads, under the same names. An option read
// there but not declared here would never count as set.
void addModuleOptions(QCommandLineParser &parser)
{
    parser.addOptions({
        valued("boot-silence",
               "Answer nothing, not even echo, for MS from the start and from each restart.", "ms"),
        valued("boot-lines", "Lines sent when the phone has started (after the silence), comma-separated; "
                             "a \"+CPIN:\" one says what the SIM wants.",
               "list"),
        valued("boot-line", "One more boot line, commas and all. Repeatable.", "line"),
        valued("boot",
               "The boot lines of a family: quectel (RDY ... +QIND: PB DONE), simcom, a76xx (*ATREADY: 1), "
               "cinterion (^SYSSTART), telit (#QSS: 3), ublox (+AT: READY) or fibocom (+SIM READY).",
               "family"),
        valued("sim-busy", "SMS and SIM commands (AT+CMGF, AT+CPMS, AT+CMGL, AT+CMGR, AT+CMGS, AT+CSCA, "
                           "AT+CNMI, AT+CPIN, AT+CNUM, AT+CUSD, ...) get the SIM-busy answer for MS after the "
                           "boot lines; AT, ATE, ATI and the network commands answer as usual.",
               "ms"),
        valued("sim-busy-answer", "The SIM-busy answer: cme (+CME ERROR: 14, default), cms (+CMS ERROR: 314) "
                                  "or error (ERROR).",
               "cme|cms|error"),
        valued("restart-after",
               "Restart after the N-th command's answer, counted from the start: silence, the boot lines, "
               "the SIM busy, echo and text or PDU mode as at the start, AT+CNMI and the memory selection "
               "forgotten, the PIN asked again. Repeatable. SIGUSR1 and AT+CFUN=1,1 restart it too.",
               "n"),
        valued("new-message-memory",
               "Where received messages go and +CMTI names (AT+CPMS <mem3> at the start): SM (default) or "
               "ME; AT+CMGR reads only the memory AT+CPMS selects.",
               "SM|ME"),
        valued("report-memory", "Where status reports routed with <ds> 2 go and +CDSI names: SR (default), SM "
                                "or ME.",
               "SR|SM|ME"),
        valued("first-index", "The index of each memory's first slot: 1 (default) or 0.", "0|1"),
        flag("empty-read-ok", "AT+CMGR of an empty slot answers OK instead of +CMS ERROR: 321."),
        valued("memory-size", "Slots in each memory (default 30, at most 20000); a store past them is +CMS ERROR: 322.", "n"),
        valued("cnmi-modes",
               "The AT+CNMI=? answer, e.g. \"(0-3),(0,1),(0,2,3),(0,2),(1)\"; any AT+CNMI outside it is "
               "+CMS ERROR: 303.",
               "list"),
        flag("cpms-three-only", "AT+CPMS takes only three memories (one or two: +CMS ERROR: 302); AT+CPMS=? "
                                "answers (\"SM\",\"ME\") three times."),
        flag("sr-filler", "Stored status reports are listed padded with FF octets to 176 octets; the header "
                          "gives the TPDU's own length."),
        valued("pin", "The SIM wants this PIN (4-8 digits): AT+CPIN? answers SIM PIN, SMS commands "
                      "+CMS ERROR: 311 and SIM ones +CME ERROR: 11 until AT+CPIN=\"<pin>\"; a wrong one is "
                      "+CME ERROR: 16 and a try less, none left asks AT+CPIN=\"<puk>\",\"<new pin>\". The log "
                      "and the console show every PIN and PUK as \"****\".",
               "pin"),
        valued("puk", "The SIM's PUK (default 12345678; ten wrong ones block the SIM for good).", "puk"),
        valued("pin-tries", "Wrong PINs before the PUK is wanted (default 3).", "n"),
        valued("pin-tries-form",
               "The command that tells the tries left: cpinr (AT+CPINR, default), qpinc (AT+QPINC?), huawei "
               "(AT^CPIN?), cpinc (AT+CPINC?) or xpincnt (AT+XPINCNT).",
               "form"),
        flag("pin-error-cme", "With the SIM locked, SMS commands get +CME ERROR: 11 as the others do."),
        valued("ussd-form",
               "How the answer to AT+CUSD=1,\"<code>\" comes after its OK: text (+CUSD: 0,\"...\",15, default), "
               "gsm7hex, gsm7hex-bare (+CUSD: 0, <hex>), ucs2 (dcs 72), reply-wanted (+CUSD: 1 with each "
               "--ussd-menu, a reply AT+CUSD=1,\"1\" gets the next), error-after-ok (+CME ERROR: 132), "
               "none, not-supported (+CUSD: 4) or ended (+CUSD: 2). AT+CUSD=2 ends a session.",
               "form"),
        valued("ussd-answer", "The network's answer (default \"Your balance is 5.00\").", "text"),
        valued("ussd-menu", "reply-wanted: a menu that wants a reply, in turn. Repeatable.", "text"),
        valued("ussd-delay", "From the OK to the network's answer (default 300).", "ms"),
        valued("ussd-code", "How the code is taken: any (default), text, or packed (GSM 7-bit hex only, as "
                            "Huawei sticks).",
               "any|text|packed"),
        valued("signal", "AT+CSQ <rssi>: 0-31 or 99 (default 17).", "rssi"),
        valued("technology",
               "gsm, umts or lte: AT+COPS? and AT+CREG (with <n> 2) give the AcT, AT+CEREG and AT+CESQ answer. "
               "Without it an older phone: neither of those.",
               "name"),
        valued("registration",
               "AT+CREG?/AT+CGREG?/AT+CEREG? <stat>: home (default), roaming, searching, denied, none or "
               "unknown; not registered while the SIM is busy or locked.",
               "state"),
        valued("operator", "The operator's name (default \"Simnet Mobile\").", "name"),
        valued("operator-code", "The operator's MCC and MNC, AT+COPS=3,2 (default 00101).", "digits"),
        valued("battery", "AT+CBC: the charge in percent (default 85), optionally \",<bcs>\" (0 on battery, 1 "
                          "on external power, 2 no battery, 3 power fault).",
               "percent")
    });
}
