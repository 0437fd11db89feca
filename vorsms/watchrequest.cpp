/*
 * Reads and writes the one-line JSON protocol between a vorsms command and a watch.
 * ParseWatcherRequest checks a request line's size, parses it as an object and dispatches on its
 * "request" field to one reader per kind. Each reader uses TFields, which refuses unknown fields
 * and values of the wrong type or range by throwing ERequest with a message that names the field.
 * WatcherRequestLine writes a request in the shape those readers accept. Answers go the other way:
 * out, err, status and error lines are built compactly, and ParseWatcherAnswer accepts exactly one
 * of those four key sets.
 */
#include "watchrequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

using TKind = TWatcherRequest::TKind;

// The bounds of what one request may ask; the send's and the query's own
// checks judge the contents (digits, item names) with their usual messages.
constexpr int MostRecipients = 100;
constexpr std::size_t MostNumberBytes = 64;
constexpr std::size_t MostItemBytes = 32;
constexpr std::size_t MostPathBytes = 4096;
// Shared by wait and waitDelivery. The parser's wait starts at 1 and waitDelivery at 0, so that 0
// can mean no waiting for reports.
constexpr int MostSeconds = 99999;
constexpr int MostIndexes = 1000;  // every index there is
constexpr int MostIndex = 999;

// Every refusal in this file leaves through this throw, so reading stops at the first bad field
// and no partly filled request is returned.
[[noreturn]] void refuse(const std::string &why) { throw ERequest(why); }

std::string field(const char *name) { return std::string("field '") + name + "'"; }

// A name the client sent, as an error quotes it: short, control characters
// written as \xNN, so an answer stays one readable line.
std::string shown(const std::string &name)
{
    // The name is cut at 40 bytes, then stepped back while the byte at the cut is a UTF-8
    // continuation byte (10xxxxxx), so a multibyte character is dropped whole rather than split.
    std::size_t end = std::min<std::size_t>(name.size(), 40);
    while (end < name.size() && end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;  // not inside a UTF-8 sequence
    std::string out;
    for (std::size_t i = 0; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // A tab (0x09) becomes \x09 and DEL becomes \x7f; bytes from 0x80 up pass through
        // unchanged as UTF-8.
        if (c < 0x20 || c == 0x7f) {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    // An ellipsis marks that the name was cut.
    if (end < name.size())
        out += "\u2026";
    return out;
}

QString q(const std::string &s) { return QString::fromStdString(s); }

// Compact output holds no newlines, so each request or answer stays one line.
std::string compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

// The one object a line holds. The parser refuses trailing garbage and every
// top level but an object or an array.
QJsonObject readObject(const std::string &line)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    // The offset is the position Qt reports for the parse error.
    if (error.error != QJsonParseError::NoError)
        refuse("not a JSON object: " + error.errorString().toStdString() + " at offset " +
               std::to_string(error.offset));
    // fromJson also accepts an array at the top level, so it is refused here.
    if (!doc.isObject())
        refuse("not a JSON object: an array");
    return doc.object();
}

// A number the JSON gives as a whole number from lo to hi; 1.0 is one.
bool wholeNumber(const QJsonValue &v, int lo, int hi, int &out)
{
    // QJsonValue holds JSON numbers as doubles, so a string such as "5" is not a number here.
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // 2.5 fails the floor test and NaN or infinity fails isfinite. The range check before the cast
    // keeps the conversion to int in range.
    if (!std::isfinite(d) || std::floor(d) != d || d < lo || d > hi)
        return false;
    out = static_cast<int>(d);
    return true;
}

// The fields of one request object, read by type and range; every refusal
// names its field.
class TFields {
public:
    TFields(const QJsonObject &object, const char *kind) : object_(object), kind_(kind) {}

    void AllowOnly(std::initializer_list<const char *> names) const
    {
        // Every key the object holds must be among names; the first unknown key is refused, quoted
        // through shown.
        for (auto it = object_.begin(); it != object_.end(); ++it) {
            bool known = false;
            for (const char *name : names)
                known = known || it.key() == QLatin1String(name);
            if (!known)
                refuse("unknown field '" + shown(it.key().toStdString()) + "' in a " + kind_ + " request");
        }
    }

    bool Has(const char *name) const { return object_.contains(QLatin1String(name)); }

    // A field naming one of a few words: false when it is no string, and
    // the caller says which words it takes.
    bool Word(const char *name, std::string &out) const
    {
        const QJsonValue v = object_.value(QLatin1String(name));
        // out is set even when the value is no string (Qt gives an empty string then); only the
        // return value says whether it was one.
        out = v.toString().toStdString();
        return v.isString();
    }

    void Require(const char *name) const
    {
        if (!Has(name))
            refuse(field(name) + " is required in a " + kind_ + " request");
    }

    // A lone surrogate escape ("\ud83d") cannot become UTF-8: refused, not
    // turned into a replacement character the user never wrote.
    QString Text(const char *name) const
    {
        const QJsonValue v = object_.value(QLatin1String(name));
        if (!v.isString())
            refuse(field(name) + " must be a string");
        const QString s = v.toString();
        if (!s.isValidUtf16())
            refuse(field(name) + " must be Unicode text: it has a lone surrogate");
        return s;
    }

    std::string String(const char *name, std::size_t mostBytes) const
    {
        // Bytes are counted after conversion to UTF-8, so "é" counts 2 toward mostBytes.
        const std::string s = Text(name).toStdString();
        if (s.size() > mostBytes)
            refuse(field(name) + " must be at most " + std::to_string(mostBytes) + " bytes");
        return s;
    }

    bool Flag(const char *name, bool otherwise) const
    {
        // An absent field keeps the caller's default. A present one must be a bool, so an explicit
        // null is refused.
        if (!Has(name))
            return otherwise;
        const QJsonValue v = object_.value(QLatin1String(name));
        if (!v.isBool())
            refuse(field(name) + " must be true or false");
        return v.toBool();
    }

    int Number(const char *name, int lo, int hi, int otherwise) const
    {
        if (!Has(name))
            return otherwise;
        int n = 0;
        if (!wholeNumber(object_.value(QLatin1String(name)), lo, hi, n))
            refuse(field(name) + " must be a whole number from " + std::to_string(lo) + " to " +
                   std::to_string(hi));
        return n;
    }

    std::vector<std::string> Recipients() const
    {
        const QJsonValue v = object_.value(QLatin1String("to"));
        if (!v.isArray())
            refuse("field 'to' must be an array of strings");
        const QJsonArray a = v.toArray();
        // The count is checked before any element, so 101 entries are refused even when every one
        // is a string.
        if (a.isEmpty() || a.size() > MostRecipients)
            refuse("field 'to' must hold 1 to " + std::to_string(MostRecipients) + " numbers");
        std::vector<std::string> numbers;
        for (const QJsonValue &n : a) {
            if (!n.isString())
                refuse("field 'to' must be an array of strings");
            const std::string number = n.toString().toStdString();
            // Length is judged in UTF-8 bytes: the 64-byte limit holds 64 ASCII digits.
            if (!n.toString().isValidUtf16() || number.size() > MostNumberBytes)
                refuse("field 'to' must hold numbers of at most " + std::to_string(MostNumberBytes) + " bytes");
            numbers.push_back(number);
        }
        return numbers;
    }

    std::vector<int> Indexes() const
    {
        const QJsonValue v = object_.value(QLatin1String("indexes"));
        const std::string why = "field 'indexes' must be an array of 1 to " + std::to_string(MostIndexes) +
                                " whole numbers from 0 to " + std::to_string(MostIndex);
        // One message covers every way the field can be wrong: no array, an empty or over-long
        // array, or an element that is not a whole number from 0 to 999. Duplicates are kept, in
        // the order given.
        if (!v.isArray() || v.toArray().isEmpty() || v.toArray().size() > MostIndexes)
            refuse(why);
        std::vector<int> indexes;
        for (const QJsonValue &n : v.toArray()) {
            int index = 0;
            if (!wholeNumber(n, 0, MostIndex, index))
                refuse(why);
            indexes.push_back(index);
        }
        return indexes;
    }

    // null or left out: nothing recorded.
    void History(TWatcherRequest &r) const
    {
        const QJsonValue v = object_.value(QLatin1String("history"));
        // isUndefined covers a missing key; an explicit null also leaves keepHistory false.
        if (v.isUndefined() || v.isNull())
            return;
        const std::string why = "field 'history' must be an absolute path of at most " +
                                std::to_string(MostPathBytes) + " bytes, or null";
        if (!v.isString())
            refuse(why);
        // String reads the field again and refuses lone surrogates and over-long paths with its
        // own messages.
        const std::string path = String("history", MostPathBytes);
        // Empty and relative paths are refused, and so is an embedded NUL, which would cut the
        // path short when it is passed on as a C string.
        if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos)
            refuse(why);
        r.keepHistory = true;
        r.historyPath = path;
    }

private:
    // A reference, so a TFields must not outlive the object it reads; in ParseWatcherRequest both
    // are locals of the same call.
    const QJsonObject &object_;
    // A copy, so the kind name passed in need not outlive this object.
    std::string kind_;
};

void readSend(const TFields &f, TWatcherRequest &r)
{
    // "request" is allowed because every object holds it as the dispatch field.
    f.AllowOnly({"request", "to", "text", "centre", "signature", "encoding", "maxParts", "wait", "waitDelivery",
                 "json", "quiet", "history"});
    f.Require("to");
    f.Require("text");
    TMessageRequest &m = r.message;
    m.recipients = f.Recipients();
    m.text = f.Text("text");
    if (f.Has("centre"))
        m.centre = f.String("centre", MostNumberBytes);
    m.signature = f.Flag("signature", m.signature);
    std::string encoding;
    // A value that is no string and a word ParseSmsEncoding rejects both get the same message.
    if (f.Has("encoding") && (!f.Word("encoding", encoding) || !ParseSmsEncoding(encoding, m.encoding)))
        refuse("field 'encoding' must be gsm, ucs2 or auto");
    // Absent fields keep the struct's initial values, for example maxParts 10.
    m.maxParts = f.Number("maxParts", 1, SmsMostParts, m.maxParts);
    // wait is accepted from 1 up; when the field is absent, -1 stays, meaning the command's own
    // default.
    r.waitSeconds = f.Number("wait", 1, MostSeconds, r.waitSeconds);
    r.waitDelivery = f.Number("waitDelivery", 0, MostSeconds, r.waitDelivery);
    r.json = f.Flag("json", r.json);
    r.quiet = f.Flag("quiet", r.quiet);
    f.History(r);
}

void readQuery(const TFields &f, TWatcherRequest &r)
{
    f.AllowOnly({"request", "item", "wait"});
    f.Require("item");
    r.item = f.String("item", MostItemBytes);
    r.waitSeconds = f.Number("wait", 1, MostSeconds, r.waitSeconds);
}

void readList(const TFields &f, TWatcherRequest &r)
{
    f.AllowOnly({"request", "unread", "memory", "json", "quiet", "wait", "history"});
    r.unreadOnly = f.Flag("unread", r.unreadOnly);
    // Word fills r.memory before the check; on refusal the throw discards r.
    if (f.Has("memory") && (!f.Word("memory", r.memory) ||
                            (r.memory != "SM" && r.memory != "ME" && r.memory != "MT" && r.memory != "SR")))
        refuse("field 'memory' must be SM, ME, MT or SR");
    r.json = f.Flag("json", r.json);
    r.quiet = f.Flag("quiet", r.quiet);
    r.waitSeconds = f.Number("wait", 1, MostSeconds, r.waitSeconds);
    f.History(r);
}

void readDelete(const TFields &f, TWatcherRequest &r)
{
    f.AllowOnly({"request", "indexes", "wait"});
    f.Require("indexes");
    r.indexes = f.Indexes();
    r.waitSeconds = f.Number("wait", 1, MostSeconds, r.waitSeconds);
}

const char *kindName(TKind kind)
{
    switch (kind) {
    case TKind::Query: return "query";
    case TKind::List: return "list";
    case TKind::Delete: return "delete";
    // Send leaves the switch, so the function returns a name for every value, including one not
    // listed.
    case TKind::Send: break;
    }
    return "send";
}

QJsonValue historyValue(const TWatcherRequest &r)
{
    // null on the wire is what History reads as nothing recorded.
    return r.keepHistory ? QJsonValue(q(r.historyPath)) : QJsonValue(QJsonValue::Null);
}

// Exit statuses are one octet.
constexpr int MostStatus = 255;

[[noreturn]] void refuseAnswer(const std::string &why) { refuse("not a watcher answer: " + why); }

}  // namespace

TWatcherRequest ParseWatcherRequest(const std::string &line)
{
    // The size is checked before parsing, so an over-long line never reaches the JSON parser.
    if (line.size() > MaxRequestLine)
        refuse("request line longer than " + std::to_string(MaxRequestLine) + " bytes");
    const QJsonObject object = readObject(line);
    const QJsonValue kind = object.value(QLatin1String("request"));
    // A missing field and a field that is not a string get separate messages.
    if (kind.isUndefined())
        refuse("field 'request' is missing: give send, query, list or delete");
    if (!kind.isString())
        refuse("field 'request' must be a string: send, query, list or delete");

    TWatcherRequest r;
    const std::string name = kind.toString().toStdString();
    const TFields fields(object, name.c_str());
    if (name == "send") {
        r.kind = TKind::Send;
        readSend(fields, r);
    } else if (name == "query") {
        r.kind = TKind::Query;
        readQuery(fields, r);
    } else if (name == "list") {
        r.kind = TKind::List;
        readList(fields, r);
    } else if (name == "delete") {
        r.kind = TKind::Delete;
        readDelete(fields, r);
    } else {
        refuse("unknown request '" + shown(name) + "': give send, query, list or delete");
    }
    return r;
}

std::string WatcherRequestLine(const TWatcherRequest &r)
{
    QJsonObject o{{"request", kindName(r.kind)}};
    switch (r.kind) {
    case TKind::Send: {
        const TMessageRequest &m = r.message;
        QJsonArray to;
        for (const std::string &number : m.recipients)
            to.append(q(number));
        o.insert("to", to);
        o.insert("text", m.text);
        // centre is written even when empty; String on the reading side accepts an empty string as
        // given.
        o.insert("centre", q(m.centre));
        o.insert("signature", m.signature);
        o.insert("encoding", SmsEncodingName(m.encoding));
        o.insert("maxParts", m.maxParts);
        o.insert("waitDelivery", r.waitDelivery);
        o.insert("json", r.json);
        o.insert("quiet", r.quiet);
        o.insert("history", historyValue(r));
        break;
    }
    case TKind::Query:
        o.insert("item", q(r.item));
        break;
    case TKind::List:
        o.insert("unread", r.unreadOnly);
        if (!r.memory.empty())
            o.insert("memory", q(r.memory));
        o.insert("json", r.json);
        o.insert("quiet", r.quiet);
        o.insert("history", historyValue(r));
        break;
    case TKind::Delete: {
        QJsonArray indexes;
        for (int index : r.indexes)
            indexes.append(index);
        o.insert("indexes", indexes);
        break;
    }
    }
    // -1 is the command's own default: left out, as the parser reads it.
    if (r.waitSeconds != -1)
        o.insert("wait", r.waitSeconds);
    return compact(o);
}

std::string OutAnswer(const std::string &line) { return compact({{"out", q(line)}}); }

std::string ErrAnswer(const std::string &line) { return compact({{"err", q(line)}}); }

std::string StatusAnswer(int status) { return compact({{"status", status}}); }

std::string ErrorAnswer(const std::string &why, int status) { return compact({{"error", q(why)}, {"status", status}}); }

TWatcherAnswer ParseWatcherAnswer(const std::string &line)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        refuseAnswer("not a JSON object");
    const QJsonObject o = doc.object();
    auto keysAre = [&](std::initializer_list<const char *> names) {
        // Exact key sets: an out answer with one extra key is refused, not read in part.
        if (o.size() != qsizetype(names.size()))
            return false;
        for (const char *name : names)
            if (!o.contains(QLatin1String(name)))
                return false;
        return true;
    };
    auto text = [&](const char *name) {
        const QJsonValue v = o.value(QLatin1String(name));
        if (!v.isString())
            refuseAnswer(field(name) + " must be a string");
        return v.toString().toStdString();
    };
    auto status = [&] {
        int n = 0;
        // A status of 256 or -1 is refused, since exit statuses are one octet.
        if (!wholeNumber(o.value(QLatin1String("status")), 0, MostStatus, n))
            refuseAnswer("field 'status' must be a whole number from 0 to " + std::to_string(MostStatus));
        return n;
    };

    TWatcherAnswer a;
    if (keysAre({"out"})) {
        a.kind = TWatcherAnswer::TKind::Out;
        a.text = text("out");
    } else if (keysAre({"err"})) {
        a.kind = TWatcherAnswer::TKind::Err;
        a.text = text("err");
    } else if (keysAre({"status"})) {
        a.kind = TWatcherAnswer::TKind::Status;
        a.status = status();
    } else if (keysAre({"error", "status"})) {
        a.kind = TWatcherAnswer::TKind::Error;
        a.text = text("error");
        a.status = status();
    } else {
        refuseAnswer("give out, err, status, or error with status");
    }
    return a;
}
