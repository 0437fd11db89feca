/*
 * Carries every vorsms value between three forms: an option's text on the command line, a field of
 * a JSON request object, and a TWorkRequest. FieldTable pairs each TField with an option parser
 * (the opt functions), a reader (in) and a writer (out). The command line calls fromOption for
 * each option, a watch calls fromJson on the fields of the request it got, and the client calls
 * toJson to build the line it hands over. Option parsers throw std::invalid_argument with the
 * command line's words, readers throw ERequest through RefuseRequest, and TJsonFields holds the
 * type and range checks the readers share.
 */
#include "requestfields.h"

#include "dialects.h"
#include "showntext.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace {

// The bounds of what one request may ask; the command's own checks judge
// the contents (digits, item names) with their usual words.
constexpr int MostRecipients = 100;
// Bytes of UTF-8, not characters: inTo and TJsonFields::String compare the converted string's
// size, so 64 bytes admit fewer non-ASCII characters than ASCII ones.
constexpr std::size_t MostNumberBytes = 64;
constexpr std::size_t MostItemBytes = 32;
constexpr std::size_t MostPathBytes = 4096;
// Five digits at most, the same bound that seconds() puts on an option through digitsOnly(text,
// 5), so both paths take the same range.
constexpr int MostSeconds = 99999;
constexpr int MostIndexes = 1000;  // every index there is
constexpr int MostIndex = 999;
constexpr std::size_t MostUssdBytes = 400;  // a USSD code or reply: 182 characters at most

using R = TWorkRequest;

// Reads the bytes as UTF-8 into a QString for the JSON writers.
QString q(const std::string &s) { return QString::fromStdString(s); }

// The prefix every TJsonFields refusal starts with: field("wait") gives "field 'wait'".
std::string field(const char *name) { return std::string("field '") + name + "'"; }

// True only for 1 to most ASCII digits, with no sign or space; with most at 9 or fewer, std::stoi
// on such text cannot throw or overflow an int, which the callers rely on.
bool digitsOnly(const std::string &text, std::size_t most)
{
    return !text.empty() && text.size() <= most && text.find_first_not_of("0123456789") == std::string::npos;
}

// Five digits bound the top at 99999, and the < 1 test refuses "0" and "00000"; "007" passes as 7.
int seconds(const std::string &text, const char *option)
{
    if (!digitsOnly(text, 5) || std::stoi(text) < 1)
        throw std::invalid_argument("invalid " + std::string(option) + " '" + ShownText(text) + "': give whole seconds, 1 to 99999");
    return std::stoi(text);
}

// The only four memory names accepted, compared exactly, so "sm" is refused.
bool knownMemory(const std::string &m) { return m == "SM" || m == "ME" || m == "MT" || m == "SR"; }

// ---- the command line ------------------------------------------------------

void optPort(const std::string &v, R &r) { r.port = v; }
void optCentre(const std::string &v, R &r) { r.message.centre = v; }
// Appends, so each --to adds one recipient; the JSON reader instead replaces the whole list.
void optTo(const std::string &v, R &r) { r.message.recipients.push_back(v); }
void optNoSignature(const std::string &, R &r) { r.message.signature = false; }
void optEncoding(const std::string &v, R &r)
{
    if (!ParseSmsEncoding(v, r.message.encoding))
        throw std::invalid_argument("invalid --encoding '" + ShownText(v) + "': give gsm, ucs2 or auto");
}
void optMaxParts(const std::string &v, R &r)
{
    // At most three digits before stoi, then the range 1 to SmsMostParts; "0" and "1000" are both
    // refused.
    if (!digitsOnly(v, 3) || std::stoi(v) < 1 || std::stoi(v) > SmsMostParts)
        throw std::invalid_argument("invalid --max-parts '" + ShownText(v) + "': give a whole number, 1 to 255");
    r.message.maxParts = std::stoi(v);
}
void optWaitDelivery(const std::string &v, R &r) { r.waitDelivery = seconds(v, "--wait-delivery"); }
void optAll(const std::string &, R &r) { r.unreadOnly = false; }
void optUnread(const std::string &, R &r) { r.unreadOnly = true; }
void optMemory(const std::string &v, R &r)
{
    if (!knownMemory(v))
        throw std::invalid_argument("invalid --memory '" + ShownText(v) + "': give SM, ME, MT or SR");
    r.memory = v;
}
void optJson(const std::string &, R &r) { r.json = true; }
void optDirect(const std::string &, R &r) { r.direct = true; }
void optWait(const std::string &v, R &r) { r.waitSeconds = seconds(v, "--wait"); }
// --with-centre and --tpdu set the same member, so whichever comes last on the command line wins.
void optWithCentre(const std::string &, R &r) { r.centrePart = R::TCentrePart::Present; }
void optTpdu(const std::string &, R &r) { r.centrePart = R::TCentrePart::Absent; }
void optHistory(const std::string &v, R &r)
{
    if (v.empty())
        throw std::invalid_argument("invalid --history '': give a file");
    r.historyFile = v;
}
void optNoHistory(const std::string &, R &r) { r.noHistory = true; }
void optFrom(const std::string &v, R &r) { r.from = v; }
void optSince(const std::string &v, R &r) { r.since = v; }
void optLimit(const std::string &v, R &r)
{
    // Up to nine digits keeps the value within an int; 0 is accepted, which the message tells the
    // user means all.
    if (!digitsOnly(v, 9))
        throw std::invalid_argument("invalid --limit '" + ShownText(v) + "': give a whole number, 0 for all");
    r.limit = std::stoi(v);
}
void optDialect(const std::string &v, R &r)
{
    // Each name from DialectNames follows "give auto" after a comma, so the refusal lists every
    // choice.
    if (v != "auto" && !FindDialect(v)) {
        std::string names;
        for (const std::string &name : DialectNames())
            names += ", " + name;
        throw std::invalid_argument("invalid --dialect '" + v + "': give auto" + names);
    }
    r.dialect = v;
}
void optQuiet(const std::string &, R &r) { r.quiet = true; }
void optAllowEmpty(const std::string &, R &r) { r.message.allowEmpty = true; }
void optForce(const std::string &, R &r) { r.force = true; }
void optPinFile(const std::string &v, R &r)
{
    if (v.empty())
        throw std::invalid_argument("--pin-file needs a FILE");
    r.pinFile = v;
}
void optReadyWait(const std::string &v, R &r) { r.readyWait = seconds(v, "--ready-wait"); }
void optPuk(const std::string &, R &r) { r.puk = true; }
void optLastTry(const std::string &, R &r) { r.lastTry = true; }
void optExec(const std::string &v, R &r)
{
    if (v.empty())
        throw std::invalid_argument("--exec needs a PROGRAM");
    r.exec = v;
}
void optExecTimeout(const std::string &v, R &r) { r.execTimeout = seconds(v, "--exec-timeout"); }
void optReply(const std::string &v, R &r)
{
    if (v.empty())
        throw std::invalid_argument("--reply needs a TEXT");
    r.ussd.reply = v;
}
void optCancel(const std::string &, R &r) { r.ussd.cancel = true; }
void optKeep(const std::string &, R &r) { r.keep = true; }

// ---- a request handed to a watch -----------------------------------------

void inTo(const TJsonFields &f, R &r)
{
    // Absent leaves the recipients as they were; present, the field must be an array of 1 to 100
    // strings, each valid UTF-16 and at most 64 bytes as UTF-8.
    if (!f.Has("to"))
        return;
    const QJsonValue v = f.Value("to");
    if (!v.isArray())
        RefuseRequest("field 'to' must be an array of strings");
    const QJsonArray a = v.toArray();
    if (a.isEmpty() || a.size() > MostRecipients)
        RefuseRequest("field 'to' must hold 1 to " + std::to_string(MostRecipients) + " numbers");
    // Built aside and assigned only when every entry has passed, so a refusal throws before r is
    // touched and no partial list is left.
    std::vector<std::string> numbers;
    for (const QJsonValue &n : a) {
        if (!n.isString())
            RefuseRequest("field 'to' must be an array of strings");
        const std::string number = n.toString().toStdString();
        if (!n.toString().isValidUtf16() || number.size() > MostNumberBytes)
            RefuseRequest("field 'to' must hold numbers of at most " + std::to_string(MostNumberBytes) + " bytes");
        numbers.push_back(number);
    }
    r.message.recipients = numbers;
}
void outTo(const R &r, QJsonObject &o)
{
    QJsonArray to;
    for (const std::string &number : r.message.recipients)
        to.append(q(number));
    o.insert("to", to);
}

void inText(const TJsonFields &f, R &r)
{
    // Text keeps the QString as it is; no byte bound applies to the message text here.
    if (f.Has("text"))
        r.message.text = f.Text("text");
}
void outText(const R &r, QJsonObject &o) { o.insert("text", r.message.text); }

void inCentre(const TJsonFields &f, R &r)
{
    if (f.Has("centre"))
        r.message.centre = f.String("centre", MostNumberBytes);
}
void outCentre(const R &r, QJsonObject &o) { o.insert("centre", q(r.message.centre)); }

void inAllowEmpty(const TJsonFields &f, R &r) { r.message.allowEmpty = f.Flag("allowEmpty", r.message.allowEmpty); }
void outAllowEmpty(const R &r, QJsonObject &o) { o.insert("allowEmpty", r.message.allowEmpty); }

void inSignature(const TJsonFields &f, R &r) { r.message.signature = f.Flag("signature", r.message.signature); }
void outSignature(const R &r, QJsonObject &o) { o.insert("signature", r.message.signature); }

void inEncoding(const TJsonFields &f, R &r)
{
    std::string encoding;
    // Word fails on a non-string and ParseSmsEncoding fails on an unknown word; either failure
    // refuses with the same message.
    if (f.Has("encoding") && (!f.Word("encoding", encoding) || !ParseSmsEncoding(encoding, r.message.encoding)))
        RefuseRequest("field 'encoding' must be gsm, ucs2 or auto");
}
void outEncoding(const R &r, QJsonObject &o) { o.insert("encoding", SmsEncodingName(r.message.encoding)); }

// Absent keeps maxParts; present, it must be a whole number from 1 to SmsMostParts, and 3.0 counts
// as 3.
void inMaxParts(const TJsonFields &f, R &r) { r.message.maxParts = f.Number("maxParts", 1, SmsMostParts, r.message.maxParts); }
void outMaxParts(const R &r, QJsonObject &o) { o.insert("maxParts", r.message.maxParts); }

void inWait(const TJsonFields &f, R &r) { r.waitSeconds = f.Number("wait", 1, MostSeconds, r.waitSeconds); }
// -1 is the command's own default: left out, as the reader takes it.
void outWait(const R &r, QJsonObject &o)
{
    // The reader's range starts at 1, so writing -1 would make the watch refuse the request.
    if (r.waitSeconds != -1)
        o.insert("wait", r.waitSeconds);
}

// Unlike wait, 0 is accepted here.
void inWaitDelivery(const TJsonFields &f, R &r) { r.waitDelivery = f.Number("waitDelivery", 0, MostSeconds, r.waitDelivery); }
void outWaitDelivery(const R &r, QJsonObject &o) { o.insert("waitDelivery", r.waitDelivery); }

void inJson(const TJsonFields &f, R &r) { r.json = f.Flag("json", r.json); }
void outJson(const R &r, QJsonObject &o) { o.insert("json", r.json); }

void inQuiet(const TJsonFields &f, R &r) { r.quiet = f.Flag("quiet", r.quiet); }
void outQuiet(const R &r, QJsonObject &o) { o.insert("quiet", r.quiet); }

void inUnread(const TJsonFields &f, R &r) { r.unreadOnly = f.Flag("unread", r.unreadOnly); }
void outUnread(const R &r, QJsonObject &o) { o.insert("unread", r.unreadOnly); }

void inMemory(const TJsonFields &f, R &r)
{
    // Word writes r.memory even when it fails, but the refusal follows at once, so the half-read
    // value is never used.
    if (f.Has("memory") && (!f.Word("memory", r.memory) || !knownMemory(r.memory)))
        RefuseRequest("field 'memory' must be SM, ME, MT or SR");
}
void outMemory(const R &r, QJsonObject &o)
{
    // An empty memory is left out, because inMemory would refuse it as not one of the four names.
    if (!r.memory.empty())
        o.insert("memory", q(r.memory));
}

void inItem(const TJsonFields &f, R &r)
{
    if (f.Has("item"))
        r.item = f.String("item", MostItemBytes);
}
void outItem(const R &r, QJsonObject &o) { o.insert("item", q(r.item)); }

void inIndexes(const TJsonFields &f, R &r)
{
    if (!f.Has("indexes"))
        return;
    const QJsonValue v = f.Value("indexes");
    const std::string why = "field 'indexes' must be an array of 1 to " + std::to_string(MostIndexes) +
                            " whole numbers from 0 to " + std::to_string(MostIndex);
    // Refused unless the field is an array of 1 to 1000 entries; each entry must then pass
    // WholeNumber from 0 to 999, so 5.0 is index 5 while -1 or 2.5 is refused. Repeated indexes
    // are not refused here.
    if (!v.isArray() || v.toArray().isEmpty() || v.toArray().size() > MostIndexes)
        RefuseRequest(why);
    std::vector<int> indexes;
    for (const QJsonValue &n : v.toArray()) {
        int index = 0;
        if (!WholeNumber(n, 0, MostIndex, index))
            RefuseRequest(why);
        indexes.push_back(index);
    }
    r.indexes = indexes;
}
void outIndexes(const R &r, QJsonObject &o)
{
    QJsonArray indexes;
    for (int index : r.indexes)
        indexes.append(index);
    o.insert("indexes", indexes);
}

void inCode(const TJsonFields &f, R &r)
{
    if (f.Has("code"))
        r.ussd.code = f.String("code", MostUssdBytes);
}
void outCode(const R &r, QJsonObject &o)
{
    // Left out when empty, so the reader keeps the request's own value.
    if (!r.ussd.code.empty())
        o.insert("code", q(r.ussd.code));
}

void inReply(const TJsonFields &f, R &r)
{
    if (f.Has("reply"))
        r.ussd.reply = f.String("reply", MostUssdBytes);
}
void outReply(const R &r, QJsonObject &o)
{
    // Left out when empty, so the reader keeps the request's own value.
    if (!r.ussd.reply.empty())
        o.insert("reply", q(r.ussd.reply));
}

void inCancel(const TJsonFields &f, R &r) { r.ussd.cancel = f.Flag("cancel", r.ussd.cancel); }
void outCancel(const R &r, QJsonObject &o) { o.insert("cancel", r.ussd.cancel); }

// null or left out: nothing recorded.
void inHistory(const TJsonFields &f, R &r)
{
    // Uses Value, not Has: an absent member comes back undefined, so one test covers both absent
    // and null.
    const QJsonValue v = f.Value("history");
    if (v.isUndefined() || v.isNull())
        return;
    const std::string why = "field 'history' must be an absolute path of at most " + std::to_string(MostPathBytes) +
                            " bytes, or null";
    if (!v.isString())
        RefuseRequest(why);
    // String bounds the UTF-8 bytes. The test after it takes only an absolute path with no NUL,
    // which a C path would cut short: "data/h.sqlite" and "" are both refused.
    const std::string path = f.String("history", MostPathBytes);
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
        RefuseRequest(why);
    // Only a valid path turns keepHistory on; nothing here turns it off, so a null leaves whatever
    // the request already held.
    r.keepHistory = true;
    r.historyPath = path;
}
void outHistory(const R &r, QJsonObject &o)
{
    // Writes null when nothing is kept, which inHistory reads back as nothing recorded, so the two
    // round-trip.
    o.insert("history", r.keepHistory ? QJsonValue(q(r.historyPath)) : QJsonValue(QJsonValue::Null));
}

using F = TField;

}  // namespace

// A function-local static, built on the first call and shared by every later one. An entry gives
// its trailing members only where it has them, and the function pointers it leaves out are null:
// Port has an option parser but no JSON reader or writer.
const std::vector<TFieldEntry> &FieldTable()
{
    // In the order --help lists the options.
    static const std::vector<TFieldEntry> entries{
        {F::Port, "--port", 'p', "DEV", "the phone's serial device (/dev/ttyUSB0, /dev/pts/3)", nullptr, optPort},
        {F::Centre, "--centre", 'c', "NUMBER",
         "service centre number, digits or +digits; none: the\nphone's own", "centre", optCentre, inCentre,
         outCentre},
        {F::To, "--to", 't', "NUMBER",
         "a recipient: 1 to 15 digits, or + and 1 to 15 digits\nfor an international number (+447700900123); give\n"
         "it once for each",
         "to", optTo, inTo, outTo},
        {F::Signature, "--no-signature", 0, nullptr, "do not append the program's signature to the text",
         "signature", optNoSignature, inSignature, outSignature},
        {F::Encoding, "--encoding", 'e', "ENC",
         "auto (default), gsm or ucs2; auto never\nreplaces a character, gsm refuses what it lacks", "encoding",
         optEncoding, inEncoding, outEncoding},
        {F::MaxParts, "--max-parts", 0, "N", "refuse a text that needs more than N parts\n(1 to 255, default 10)",
         "maxParts", optMaxParts, inMaxParts, outMaxParts},
        {F::WaitDelivery, "--wait-delivery", 0, "SECONDS",
         "after the send, wait up to SECONDS for\neach part's status report (matched by its reference\nand "
         "recipient; 0x20..0x3F, still trying, is not final)",
         "waitDelivery", optWaitDelivery, inWaitDelivery, outWaitDelivery},
        {F::All, "--all", 0, nullptr, "every stored message (default)", nullptr, optAll},
        {F::Unread, "--unread", 0, nullptr, "the unread messages only", "unread", optUnread, inUnread, outUnread},
        {F::Memory, "--memory", 'm', "MEM", "SM, ME, MT or SR (AT+CPMS); default: the phone's", "memory", optMemory,
         inMemory, outMemory},
        {F::Json, "--json", 0, nullptr, "one JSON object a line", "json", optJson, inJson, outJson},
        {F::Direct, "--direct", 0, nullptr,
         "open the port, never hand the work to a watch of it\n(refused while one holds the port)", nullptr, optDirect},
        {F::Wait, "--wait", 0, "SECONDS",
         "how long to wait for the network's answer to each\nmessage (send, default 60) or for the answer to "
         "each\ncommand (default 10), or for the network's USSD\nanswer after the OK (ussd, default 30)",
         "wait", optWait, inWait, outWait},
        {F::WithCentre, "--with-centre", 0, nullptr, "the PDU starts with the centre part", nullptr, optWithCentre},
        {F::Tpdu, "--tpdu", 0, nullptr,
         "the PDU is the bare TPDU, no centre part\n(without either, the centre part is tried first)", nullptr,
         optTpdu},
        {F::History, "--history", 0, "FILE",
         "the history to record into or read (default:\n$VORSMS_HISTORY, else $XDG_DATA_HOME/vorsend/history.sqlite,"
         "\n~/.local/share when unset); created 0600 in a folder\nmade 0700",
         "history", optHistory, inHistory, outHistory},
        {F::NoHistory, "--no-history", 0, nullptr, "record nothing", nullptr, optNoHistory},
        {F::From, "--from", 0, "NUMBER",
         "only messages received from NUMBER, a number or a\nsender's name (--to NUMBER: only those sent to it;\n"
         "the last nine digits compared, so +44... and 0...\nmatch)",
         nullptr, optFrom},
        {F::Since, "--since", 0, "DATE",
         "from DATE on (2026-12-16, local midnight, or\n2026-12-16T10:15:00+01:00)", nullptr, optSince},
        {F::Limit, "--limit", 0, "N", "the newest N (default 20, 0 all)", nullptr, optLimit},
        {F::Dialect, "--dialect", 0, "NAME",
         "the device family the phone belongs to (see 'vorsms\n--help' for the names), or auto: chosen from "
         "its\nmaker and model (AT+GMI, AT+GMM); default: generic",
         nullptr, optDialect},
        {F::Quiet, "--quiet", 'q', nullptr, "no progress lines on standard error", "quiet", optQuiet, inQuiet,
         outQuiet},
        {F::AllowEmpty, "--allow-empty", 0, nullptr, "send an empty TEXT (refused without it)", "allowEmpty",
         optAllowEmpty, inAllowEmpty, outAllowEmpty},
        {F::Force, "--force", 0, nullptr,
         "open the port even though another process holds it\n(its lock file, or an exclusive open), and say so",
         nullptr, optForce},
        {F::ReadyWait, "--ready-wait", 0, "SECONDS",
         "how long a phone that answers nothing is tried (AT\nonce a second) before it counts as absent (default\n"
         "20); a busy SIM is waited for up to 30 s", nullptr, optReadyWait},
        // The codes never travel: none of these is handed to a watch.
        {F::PinFile, "--pin-file", 0, "FILE",
         "read the code from FILE, which must be yours and\nreadable by you alone (mode 0600); default: the\n"
         "first line of standard input", nullptr, optPinFile},
        {F::Puk, "--puk", 0, nullptr,
         "enter the PUK and a new PIN (two lines) for a SIM\nthat wants its PUK", nullptr, optPuk},
        {F::LastTry, "--last-try", 0, nullptr,
         "enter the code even when the SIM has one try left\n(a wrong PIN then asks for the PUK, a wrong PUK\n"
         "makes the SIM useless)", nullptr, optLastTry},
        {F::Exec, "--exec", 0, "PROGRAM",
         "run PROGRAM (a path, no shell) for each message and\nstatus report: its JSON object on standard input,\n"
         "VORSMS_KIND, VORSMS_FROM or VORSMS_TO, VORSMS_TEXT,\nVORSMS_TIME and VORSMS_PORT set",
         nullptr, optExec},
        {F::ExecTimeout, "--exec-timeout", 0, "SECONDS",
         "end a run of PROGRAM after SECONDS (default 60)", nullptr, optExecTimeout},
        {F::Reply, "--reply", 0, "TEXT",
         "ussd: answer the network of a session that waits for\na reply (a menu's choice: --reply 1)", "reply",
         optReply, inReply, outReply},
        {F::Cancel, "--cancel", 0, nullptr, "ussd: end the session that waits for a reply\n(AT+CUSD=2)", "cancel",
         optCancel, inCancel, outCancel},
        {F::Keep, "--keep", 0, nullptr,
         "leave each message on the phone once it is in the\nhistory (default: deleted from the phone then, so\n"
         "its memory never fills)", nullptr, optKeep},
        {F::Text, nullptr, 0, nullptr, nullptr, "text", nullptr, inText, outText},
        {F::Item, nullptr, 0, nullptr, nullptr, "item", nullptr, inItem, outItem},
        {F::Indexes, nullptr, 0, nullptr, nullptr, "indexes", nullptr, inIndexes, outIndexes},
        {F::Code, nullptr, 0, nullptr, nullptr, "code", nullptr, inCode, outCode},
    };
    return entries;
}

// A linear search of the table. A TField with no entry is a program error, so it throws
// std::logic_error rather than ERequest.
const TFieldEntry &EntryOf(TField f)
{
    for (const TFieldEntry &s : FieldTable())
        if (s.field == f)
            return s;
    throw std::logic_error("a field without its entry");
}

// Matches the long name exactly or, for an entry with a short name, exactly '-' plus that letter:
// "-p" finds Port, while "-px" and "--p" find nothing. Operand fields have no option and are
// skipped. The pointer points into the static table, so it stays valid for the program's whole
// run.
const TFieldEntry *FieldOfOption(const std::string &name)
{
    for (const TFieldEntry &s : FieldTable()) {
        if (!s.option)
            continue;
        if (name == s.option || (s.shortName && name.size() == 2 && name[0] == '-' && name[1] == s.shortName))
            return &s;
    }
    return nullptr;
}

// ERequest derives from std::invalid_argument, so a handler for the latter catches these refusals
// as well.
void RefuseRequest(const std::string &why) { throw ERequest(why); }

std::string ShownName(const std::string &name)
{
    // Cuts at 40 bytes, then steps back over UTF-8 continuation bytes (10xxxxxx) so the cut falls
    // before a lead byte: when the 41st byte continues a two-byte character, the result keeps 39
    // bytes. The ellipsis is added only when something was cut.
    std::size_t end = std::min<std::size_t>(name.size(), 40);
    while (end < name.size() && end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;  // not inside a UTF-8 sequence
    return ShownText(name.substr(0, end)) + (end < name.size() ? "\u2026" : "");
}

bool WholeNumber(const QJsonValue &v, int lo, int hi, int &out)
{
    // QJsonValue keeps every number as a double, so 1 and 1.0 both pass. Infinity, a fraction such
    // as 2.5 or a value outside lo..hi fails, and because the range test runs before the cast, the
    // cast is always in range.
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || d < lo || d > hi)
        return false;
    out = static_cast<int>(d);
    return true;
}

bool TJsonFields::Has(const char *name) const { return object_.contains(QLatin1String(name)); }

QJsonValue TJsonFields::Value(const char *name) const { return object_.value(QLatin1String(name)); }

bool TJsonFields::Word(const char *name, std::string &out) const
{
    // out is written before the type test, and a non-string gives an empty string, so callers must
    // check the returned bool, not out.
    const QJsonValue v = Value(name);
    out = v.toString().toStdString();
    return v.isString();
}

// A lone surrogate escape ("\ud83d") cannot become UTF-8: refused, not
// turned into a replacement character the user never wrote.
QString TJsonFields::Text(const char *name) const
{
    const QJsonValue v = Value(name);
    if (!v.isString())
        RefuseRequest(field(name) + " must be a string");
    const QString s = v.toString();
    if (!s.isValidUtf16())
        RefuseRequest(field(name) + " must be Unicode text: it has a lone surrogate");
    return s;
}

std::string TJsonFields::String(const char *name, std::size_t mostBytes) const
{
    // The bound counts UTF-8 bytes after conversion: with a bound of 400, 400 ASCII characters fit
    // but only 200 two-byte ones.
    const std::string s = Text(name).toStdString();
    if (s.size() > mostBytes)
        RefuseRequest(field(name) + " must be at most " + std::to_string(mostBytes) + " bytes");
    return s;
}

bool TJsonFields::Flag(const char *name, bool otherwise) const
{
    // Absent gives the caller's value, so the request's own value stands; present but not a
    // boolean (1 or "true") is refused, not guessed.
    if (!Has(name))
        return otherwise;
    const QJsonValue v = Value(name);
    if (!v.isBool())
        RefuseRequest(field(name) + " must be true or false");
    return v.toBool();
}

int TJsonFields::Number(const char *name, int lo, int hi, int otherwise) const
{
    // Works like Flag: absent keeps otherwise, and present must be a whole number from lo to hi or
    // it is refused with a message naming that range.
    if (!Has(name))
        return otherwise;
    int n = 0;
    if (!WholeNumber(Value(name), lo, hi, n))
        RefuseRequest(field(name) + " must be a whole number from " + std::to_string(lo) + " to " +
                      std::to_string(hi));
    return n;
}
