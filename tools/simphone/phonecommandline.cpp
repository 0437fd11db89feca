/*
 * Registers simphone's command-line options and turns the parsed values into a PhoneProfile. A
 * named profile is looked up first, and then each option that was set overrides one field of it.
 * addPhoneOptions must run on the parser before parsing, and phoneProfileFromOptions reads the
 * same option names afterwards. The module options go through addModuleOptions and
 * moduleMannersFromOptions in the same two steps. Checking stops at the first bad value, which
 * writes a message into error. The caller's profile is assigned only when every check has passed.
 */
#include "phonecommandline.h"

#include "moduleoptions.h"
#include "unsolicitedlines.h"

#include <QRegularExpression>


namespace {

// An option that takes a value; the Latin-1 C strings become the option name, the help text and
// the value name shown in the help.
QCommandLineOption valued(const char *name, const char *description, const char *valueName)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description),
                              QString::fromLatin1(valueName));
}

// An option with no value, only tested with isSet.
QCommandLineOption flag(const char *name, const char *description)
{
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description));
}

// "MS" or "MIN-MAX".
bool parseDelay(const QString &text, DelayRange *range)
{
    // Both numbers are one to six digits and the whole text must match; the expression is static,
    // so it is compiled once. Example: "50-400" gives minMs 50 and maxMs 400, "300" gives 300 for
    // both, and "400-50" fails.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,6})(?:-(\\d{1,6}))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    range->minMs = m.captured(1).toInt();
    // Group 2 has no length when the "-MAX" part is absent, so a single number makes a fixed
    // range.
    range->maxMs = m.capturedLength(2) ? m.captured(2).toInt() : range->minMs;
    // A reversed range is refused even though both fields were already written; the caller then
    // drops its whole profile copy.
    return range->maxMs >= range->minMs;
}

// "N=CODE": the N-th submission gets +CMS ERROR: CODE.
bool parseRefusal(const QString &text, QMap<int, int> *refusals)
{
    // N is one to five digits and CODE one to three. Example: "3=500" makes the third submission
    // answer +CMS ERROR: 500.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,5})=(\\d{1,3})$"));
    const QRegularExpressionMatch m = form.match(text);
    // The expression lets "0=..." through, so a submission number below 1 is refused here.
    if (!m.hasMatch() || m.captured(1).toInt() < 1)
        return false;
    // Inserting replaces the code of an earlier refusal with the same N, so for a repeated N the
    // last value given wins.
    refusals->insert(m.captured(1).toInt(), m.captured(2).toInt());
    return true;
}

}  // namespace

void addPhoneOptions(QCommandLineParser &parser)
{
    // The option names here are the strings phoneProfileFromOptions looks up, so a renamed option
    // must be renamed there as well. Several flags come in opposing pairs; their precedence is
    // decided when the profile is built, not here.
    parser.addOptions({
        valued("path-file", "Also write the device path to <file>.", "file"),
        valued("log", "Append events and raw traffic to <file>.", "file"),
        valued("profile",
               "instant (default), handset, usb-modem, flaky, huawei, quectel-ec25, huawei-e3372, "
               "cinterion-mc75i or simcom-a7600; see below.",
               "name"),
        flag("chunked", "Write each reply in 1..3 pieces (default)."),
        flag("no-chunk", "Write each reply in one piece."),
        valued("seed", "Seed for the reply splitting and the drawn delays.", "n"),
        valued("smsc", "Stored message-centre number.", "number"),
        valued("own-number",
               "The phone's own number (AT+CNUM); a message sent to it is received (default +15550100200, "
               "\"\" for none).",
               "number"),
        valued("inbox", "Messages in memory at the start: one PDU a line, optionally \"<stat>,\" first.", "file"),
        valued("arrivals", "Receive the messages of <file> (inbox format) one at a time, as if from the network.",
               "file"),
        valued("arrival-every", "Wait between arrivals, and before the first (default 1000).", "ms"),
        valued("arrival-reports",
               "After every N-th arrival, also a status report (delivered) as for an earlier submission.", "n"),
        valued("first-arrival", "Wait before the first arrival instead (a program's start-up time).", "ms"),
        valued("prompt-delay", "Wait before the \"> \" after AT+CMGS: MS or MIN-MAX.", "ms"),
        valued("result-delay", "Wait after the Ctrl-Z before the +CMGS result: MS or MIN-MAX.", "ms"),
        valued("reply-delay", "Wait before the reply to any other command: MS or MIN-MAX.", "ms"),
        valued("echo", "Echo at the start and after ATZ: on or off.", "on|off"),
        flag("text-mode", "Start in text mode (AT+CMGF? answers 1)."),
        flag("pdu-mode", "Start in PDU mode."),
        flag("no-prompt", "Give no \"> \" after AT+CMGS; only ESC ends the command (OK)."),
        flag("count-reads",
             "For each +CMTI or +CDSI, say (READ ...) how many commands came before its AT+CMGR; at the end, "
             "UNREAD for each never read."),
        valued("refuse", "Answer the N-th submission +CMS ERROR: CODE and do not send it. Repeatable.",
               "N=CODE"),
        valued("report",
               "What the network reports of each accepted submission, in order (the last for those after): "
               "delivered, failed=0xNN (TP-ST), late=MS (delivered MS after the result) or none (default). "
               "Repeatable. Sent as +CDS or stored in SR with +CDSI, as AT+CNMI <ds> says.",
               "kind"),
        valued("cnmi", "AT+CNMI at the start, as another program left it (default 0,0,0,0,0).", "list"),
        flag("deliver-direct", "Hand new messages over as +CMT (not stored) whatever AT+CNMI says."),
        valued("memory-full-notice",
               "When a new message finds the memory full, say so: smmemfull (^SMMEMFULL: \"SM\"), ciev "
               "(+CIEV: \"SMSFULL\",1) or none (default).",
               "kind"),
        flag("stored-reports-only", "Refuse AT+CNMI with <ds> 1 (+CMS ERROR: 303); reports only as +CDSI."),
        valued("sms-service", "AT+CSMS <service> at the start: 0 (default) or 1 (each +CDS needs AT+CNMA).",
               "0|1"),
        flag("abort-on-input", "A character arriving while a command runs aborts it: ERROR, no effect."),
        flag("queue-input", "Characters arriving while a command runs wait and run after it."),
        valued("unsolicited", "Send an unsolicited line every MS while idle (0: never).", "ms"),
        valued("unsolicited-kinds",
               "Which lines, comma-separated: ring,cmti,rssi,boot,creg,mode,dsflowrpt,srvst,wind,pbready,cpin "
               "(default the first five).",
               "list"),
        valued("chatter",
               "Lead the prompt, each information line or listing entry and each final result with an "
               "unsolicited line, each with this chance; idle ticks too (0-100, drawn from the seed).",
               "percent"),
        flag("unsolicited-in-replies",
             "Also one while a +CMGS result is pending and one between an information line and its OK."),
        flag("missing-ok", "Information replies come without their final OK."),
        flag("missing-ok-cmgs", "Only \"+CMGS: <mr>\" comes without its OK."),
        flag("with-ok", "Every reply ends in its final result code."),
        flag("leading-blank", "Information lines start with a blank."),
        flag("no-leading-blank", "Information lines start at once."),
        flag("cr-cr-lf", "Reply lines end in CR CR LF."),
        flag("cr-lf", "Reply lines end in CR LF."),
        flag("bare-prompt", "Prompt for the PDU with a line of its own, \"\\r\\n>\\r\\n\" (SIMCom A76xx)."),
        valued("listing-header",
               "AT+CMGL/AT+CMGR headers: 27005 (default), no-alpha, index-repeated (+CMGR: 4,1,,151), "
               "length-only (+CMGR: 24), no-status (+CMGR: ,,92), blanks (+CMGL: 1, 0,, 35) or alpha "
               "(a quoted name with a comma).",
               "form"),
        valued("listing-pdu", "PDU lines of AT+CMGL/AT+CMGR, comma-separated: lower, blanks, leading-quote, "
                              "trailing-quote.",
               "list"),
        flag("listing-wrong-length", "Listing headers give a length one octet more than the PDU's."),
        valued("unreadable", "List the PDU in slot N cut short (an odd number of digits). Repeatable.", "N"),
        valued("call-ends",
               "A voice call ends while the N-th submission's result is awaited (default the first): after "
               "the Ctrl-Z, before +CMGS, the phone sends NO CARRIER, BUSY or NO ANSWER and \"+WIND: 6,1\".",
               "no-carrier|busy|no-answer[:N]"),
    });
    // The module options are added to the same parser, after the phone's own ones.
    addModuleOptions(parser);
}

bool phoneProfileFromOptions(const QCommandLineParser &parser, PhoneProfile *profile, QString *error)
{
    // Without --profile the base is "instant".
    const QString name = parser.isSet(QStringLiteral("profile")) ? parser.value(QStringLiteral("profile"))
                                                                 : QStringLiteral("instant");
    const std::optional<PhoneProfile> base = PhoneProfile::named(name);
    if (!base) {
        *error = QStringLiteral("no profile named \"%1\" (%2)").arg(name, (PhoneProfile::names() + PhoneProfile::moduleNames()).join(u", "));
        return false;
    }
    // All overrides go into this copy, so a failure part-way leaves the caller's profile
    // unchanged.
    PhoneProfile p = *base;
    // Both lambdas capture the parser and convert the Latin-1 option names used below.
    auto set = [&parser](const char *option) { return parser.isSet(QString::fromLatin1(option)); };
    auto value = [&parser](const char *option) { return parser.value(QString::fromLatin1(option)); };

    if (set("smsc"))
        p.identity.centre = value("smsc").toLatin1();
    // An empty value is accepted and means the phone has no number of its own; any other value
    // must be an optional + followed by 1 to 20 digits.
    if (set("own-number")) {
        p.identity.ownNumber = value("own-number").toLatin1();
        static const QRegularExpression number(QStringLiteral("^\\+?\\d{1,20}$"));
        if (!p.identity.ownNumber.isEmpty() && !number.match(value("own-number")).hasMatch()) {
            *error = QStringLiteral("--own-number takes digits with an optional +, not \"%1\"").arg(value("own-number"));
            return false;
        }
    }
    // The inbox and the arrivals share one file format and one reading step. A file that was read
    // replaces the profile's list instead of adding to it.
    const struct {
        const char *option;
        QList<InboxFileEntry> *entries;
    } files[] = {{"inbox", &p.inbox}, {"arrivals", &p.arrivals}};
    for (const auto &f : files) {
        if (!set(f.option))
            continue;
        // A file that fails to read ends the parse with its error, prefixed by the option name,
        // for example "--inbox: ...".
        const InboxFile file = readInboxFile(value(f.option));
        if (!file.ok()) {
            *error = QStringLiteral("--%1: %2").arg(QLatin1String(f.option), file.error);
            return false;
        }
        *f.entries = file.entries;
    }
    // toInt reports through ok when the text is not a number. Zero and negative waits are refused.
    if (set("arrival-every")) {
        bool ok = false;
        p.arrivalEveryMs = value("arrival-every").toInt(&ok);
        if (!ok || p.arrivalEveryMs < 1) {
            *error = QStringLiteral("--arrival-every takes milliseconds from 1, not \"%1\"").arg(value("arrival-every"));
            return false;
        }
    }
    // Example: a value of 2 adds a delivered status report after the second, fourth, sixth and
    // later arrivals.
    if (set("arrival-reports")) {
        bool ok = false;
        p.reportEveryArrivals = value("arrival-reports").toInt(&ok);
        if (!ok || p.reportEveryArrivals < 1) {
            *error = QStringLiteral("--arrival-reports takes a count from 1, not \"%1\"").arg(value("arrival-reports"));
            return false;
        }
    }
    if (set("first-arrival")) {
        bool ok = false;
        p.firstArrivalMs = value("first-arrival").toInt(&ok);
        if (!ok || p.firstArrivalMs < 1) {
            *error = QStringLiteral("--first-arrival takes milliseconds from 1, not \"%1\"").arg(value("first-arrival"));
            return false;
        }
    }
    // When both flags are given, --no-chunk wins.
    if (set("no-chunk"))
        p.chunked = false;
    else if (set("chunked"))
        p.chunked = true;
    // The three delay options share one parser and one error message; a delay that is not given
    // keeps the profile's range.
    const struct {
        const char *option;
        DelayRange *range;
    } delays[] = {{"prompt-delay", &p.promptDelay}, {"result-delay", &p.resultDelay}, {"reply-delay", &p.replyDelay}};
    for (const auto &d : delays) {
        if (set(d.option) && !parseDelay(value(d.option), d.range)) {
            *error = QStringLiteral("--%1 takes MS or MIN-MAX, not \"%2\"").arg(QLatin1String(d.option), value(d.option));
            return false;
        }
    }
    // Only the exact lower-case words are accepted.
    if (set("echo")) {
        const QString v = value("echo");
        if (v != QLatin1String("on") && v != QLatin1String("off")) {
            *error = QStringLiteral("--echo takes on or off, not \"%1\"").arg(v);
            return false;
        }
        p.at.echo = v == QLatin1String("on");
    }
    // If both mode flags are given, --pdu-mode wins because it is applied second. The same holds
    // for the later pairs: --queue-input over --abort-on-input, --no-leading-blank over
    // --leading-blank, and --cr-lf over --cr-cr-lf.
    if (set("text-mode"))
        p.at.textMode = true;
    if (set("pdu-mode"))
        p.at.textMode = false;
    if (set("no-prompt"))
        p.at.prompt = false;
    // Each --refuse adds to the refusals the base profile already holds.
    for (const QString &r : parser.values(QStringLiteral("refuse"))) {
        if (!parseRefusal(r, &p.at.refusals)) {
            *error = QStringLiteral("--refuse takes N=CODE with N from 1, not \"%1\"").arg(r);
            return false;
        }
    }
    // The plans are appended in the order given, after any the base profile had. Their position
    // decides which accepted submission each one describes.
    for (const QString &r : parser.values(QStringLiteral("report"))) {
        ReportPlan plan;
        if (!plan.set(r)) {
            *error = QStringLiteral("--report takes delivered, failed=0xNN, late=MS or none, not \"%1\"").arg(r);
            return false;
        }
        p.at.reports += plan;
    }
    if (set("cnmi")) {
        // The expression allows up to five comma-separated fields of at most one digit each, empty
        // fields included. "2,1,,0" matches, while "2,1,0,0,0,0" with six fields and "12" do not.
        static const QRegularExpression list(QStringLiteral("^\\d?(,\\d?){0,4}$"));
        if (!list.match(value("cnmi")).hasMatch()) {
            *error = QStringLiteral("--cnmi takes up to five one-digit numbers, not \"%1\"").arg(value("cnmi"));
            return false;
        }
        p.at.cnmi = value("cnmi").toLatin1();
    }
    if (set("stored-reports-only"))
        p.at.directReports = false;
    if (set("deliver-direct"))
        p.at.deliverDirect = true;
    // The two notice names map to fixed line texts, and any word other than these and "none" is
    // refused.
    if (set("memory-full-notice")) {
        const QString v = value("memory-full-notice");
        if (v == QLatin1String("smmemfull"))
            p.at.memoryFullNotice = "^SMMEMFULL: \"<mem>\"";
        else if (v == QLatin1String("ciev"))
            p.at.memoryFullNotice = "+CIEV: \"SMSFULL\",1";
        else if (v != QLatin1String("none")) {
            *error = QStringLiteral("--memory-full-notice takes smmemfull, ciev or none, not \"%1\"").arg(v);
            return false;
        }
    }
    // Only the exact texts "0" and "1" are accepted, so toInt cannot fail here.
    if (set("sms-service")) {
        const QString v = value("sms-service");
        if (v != QLatin1String("0") && v != QLatin1String("1")) {
            *error = QStringLiteral("--sms-service takes 0 or 1, not \"%1\"").arg(v);
            return false;
        }
        p.at.smsService = v.toInt();
    }
    if (set("abort-on-input"))
        p.at.abortOnInput = true;
    if (set("queue-input"))
        p.at.abortOnInput = false;
    // Zero is accepted here and means no idle lines; only negative values are refused.
    if (set("unsolicited")) {
        bool ok = false;
        p.unsolicitedEveryMs = value("unsolicited").toInt(&ok);
        if (!ok || p.unsolicitedEveryMs < 0) {
            *error = QStringLiteral("--unsolicited takes milliseconds, not \"%1\"").arg(value("unsolicited"));
            return false;
        }
    }
    // Empty parts are skipped, so "ring,,cmti" gives two kinds and an empty value clears the list.
    // Each kind must be one of UnsolicitedLines::kinds().
    if (set("unsolicited-kinds")) {
        p.unsolicitedKinds = value("unsolicited-kinds").split(u',', Qt::SkipEmptyParts);
        for (const QString &k : p.unsolicitedKinds) {
            if (!UnsolicitedLines::kinds().contains(k)) {
                *error = QStringLiteral("no unsolicited line kind \"%1\" (%2)")
                             .arg(k, UnsolicitedLines::kinds().join(u','));
                return false;
            }
        }
    }
    if (set("unsolicited-in-replies"))
        p.unsolicitedInReplies = true;
    // When several are given, --missing-ok wins, then --missing-ok-cmgs, then --with-ok.
    if (set("missing-ok"))
        p.at.missingOk = MissingOk::AfterAnyInfo;
    else if (set("missing-ok-cmgs"))
        p.at.missingOk = MissingOk::AfterCmgs;
    else if (set("with-ok"))
        p.at.missingOk = MissingOk::Never;
    if (set("leading-blank"))
        p.at.leadingBlank = true;
    if (set("no-leading-blank"))
        p.at.leadingBlank = false;
    if (set("cr-cr-lf"))
        p.at.crCrLf = true;
    if (set("cr-lf"))
        p.at.crCrLf = false;
    // The percentage must lie between 0 and 100 inclusive.
    if (set("chatter")) {
        bool ok = false;
        p.chatterPercent = value("chatter").toInt(&ok);
        if (!ok || p.chatterPercent < 0 || p.chatterPercent > 100) {
            *error = QStringLiteral("--chatter takes a percentage 0-100, not \"%1\"").arg(value("chatter"));
            return false;
        }
    }
    if (set("bare-prompt"))
        p.at.barePrompt = true;
    // setHeader refuses an unknown form name, and the message lists the known ones.
    if (set("listing-header") && !p.at.listing.setHeader(value("listing-header"))) {
        *error = QStringLiteral("no listing header form \"%1\" (%2)")
                     .arg(value("listing-header"), ListingDialect::headerNames().join(u", "));
        return false;
    }
    // The value is a comma-separated list of PDU forms; setPdu refuses any unknown part.
    if (set("listing-pdu") && !p.at.listing.setPdu(value("listing-pdu"))) {
        *error = QStringLiteral("--listing-pdu takes some of %1, not \"%2\"")
                     .arg(ListingDialect::pduNames().join(u','), value("listing-pdu"));
        return false;
    }
    if (set("listing-wrong-length"))
        p.at.listing.wrongLength = true;
    // Each --unreadable adds one slot to a set, so a repeated slot counts once. Slots are counted
    // from 1.
    for (const QString &n : parser.values(QStringLiteral("unreadable"))) {
        bool ok = false;
        const int slot = n.toInt(&ok);
        if (!ok || slot < 1) {
            *error = QStringLiteral("--unreadable takes a slot number from 1, not \"%1\"").arg(n);
            return false;
        }
        p.at.listing.unreadable.insert(slot);
    }
    // CallEnd::set takes a kind optionally followed by ":N" with N from 1. Without ":N" it is the
    // first submission, so "busy:2" affects the second one.
    if (set("call-ends") && !p.callEnd.set(value("call-ends"))) {
        *error = QStringLiteral("--call-ends takes %1, optionally :N with N from 1, not \"%2\"")
                     .arg(CallEnd::kinds().join(u'|'), value("call-ends"));
        return false;
    }
    // The module options are applied after all the phone's own options and may change the profile
    // further. On failure they have already written error.
    if (!moduleMannersFromOptions(parser, p, error))
        return false;
    // The starting inbox is checked against the memory size only after every option has been
    // applied. Example: five inbox lines with a memory of size 3 fail.
    if (p.inbox.size() > p.at.memories.size) {
        *error = QStringLiteral("--inbox: %1 messages, the memory holds %2").arg(p.inbox.size()).arg(p.at.memories.size);
        return false;
    }
    *profile = p;
    return true;
}
