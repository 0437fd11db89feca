/*
 * Reads and writes the watch's line protocol with Qt's JSON classes. A request is checked against
 * its form: only the fields that form lists are accepted, and each is read or written through its
 * field entry. Interrupt lines and answers are small objects with fixed keys. ParseInterruptLine
 * returns 0 instead of throwing for a line with no "interrupt" field, so a caller can try it
 * before ParseWatcherRequest.
 */
#include "watchrequest.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <initializer_list>

namespace {

// Compact output has no newlines, so each object stays one protocol line.
std::string compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

QString q(const std::string &s) { return QString::fromStdString(s); }

// The one object a line holds. The parser refuses trailing garbage and every
// top level but an object or an array.
QJsonObject readObject(const std::string &line)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (error.error != QJsonParseError::NoError)
        RefuseRequest("not a JSON object: " + error.errorString().toStdString() + " at offset " +
                      std::to_string(error.offset));
    // The parser succeeded, so the top level is an array.
    if (!doc.isObject())
        RefuseRequest("not a JSON object: an array");
    return doc.object();
}

bool takes(const TRequestForm &form, const QString &key)
{
    // Every form takes "request", since it names the form itself.
    if (key == QLatin1String("request"))
        return true;
    for (TField f : form.fields)
        if (key == QLatin1String(EntryOf(f).json))
            return true;
    return false;
}

// Exit statuses are one octet.
constexpr int MostStatus = 255;

[[noreturn]] void refuseAnswer(const std::string &why) { RefuseRequest("not a watcher answer: " + why); }

}  // namespace

TWatcherRequest ParseWatcherRequest(const std::string &line)
{
    // Checked before parsing, so an oversized line never reaches the JSON parser.
    if (line.size() > MaxRequestLine)
        RefuseRequest("request line longer than " + std::to_string(MaxRequestLine) + " bytes");
    const QJsonObject object = readObject(line);
    const QJsonValue kind = object.value(QLatin1String("request"));
    if (kind.isUndefined())
        RefuseRequest("field 'request' is missing: give " + FormNames());
    if (!kind.isString())
        RefuseRequest("field 'request' must be a string: " + FormNames());

    const std::string name = kind.toString().toStdString();
    const TRequestForm *form = FormNamed(name);
    if (!form)
        RefuseRequest("unknown request '" + ShownName(name) + "': give " + FormNames());
    const TJsonFields fields(object, name);
    // Unknown fields are refused before required ones are checked: {"request":"query","itme":"x"}
    // is told 'itme' is unknown, not that 'item' is missing.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!takes(*form, it.key()))
            RefuseRequest("unknown field '" + ShownName(it.key().toStdString()) + "' in a " + name + " request");
    for (TField f : form->required)
        if (!fields.Has(EntryOf(f).json))
            RefuseRequest(std::string("field '") + EntryOf(f).json + "' is required in a " + name + " request");
    TWatcherRequest r;
    r.kind = form->kind;
    // Each listed field fills its part of r, in form order.
    for (TField f : form->fields)
        EntryOf(f).fromJson(fields, r);
    return r;
}

std::string WatcherRequestLine(const TWatcherRequest &r)
{
    const TRequestForm *form = FormOf(r.kind);
    // A logic_error, not ERequest: only the caller's own code can pass a kind with no form.
    if (!form)
        throw std::logic_error("this work is not handed to a watch");
    QJsonObject o{{"request", form->name}};
    for (TField f : form->fields)
        EntryOf(f).toJson(r, o);
    return compact(o);
}

std::string InterruptLine(int signal) { return compact({{"interrupt", signal}}); }

int ParseInterruptLine(const std::string &line)
{
    // A line too long gives 0, so a caller that then tries ParseWatcherRequest gets that parser's
    // length refusal.
    if (line.size() > MaxRequestLine)
        return 0;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return 0;
    const QJsonObject o = doc.object();
    const QJsonValue signal = o.value(QLatin1String("interrupt"));
    // No "interrupt" key, as in any request line: not an interrupt line.
    if (signal.isUndefined())
        return 0;
    // Once "interrupt" is there, any other key is refused instead of being taken as a request.
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.key() != QLatin1String("interrupt"))
            RefuseRequest("unknown field '" + ShownName(it.key().toStdString()) + "' in an interrupt line");
    int n = 0;
    // The range check comes first, then the signal: 9 is in range but refused, and 300 fails the
    // range.
    if (!WholeNumber(signal, 0, MostStatus, n) || (n != SIGINT && n != SIGTERM))
        RefuseRequest("field 'interrupt' must be 2 (SIGINT) or 15 (SIGTERM)");
    return n;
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
    // Exactly these keys and no others: {"out":"x","status":0} matches no shape and is refused.
    auto keysAre = [&](std::initializer_list<const char *> names) {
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
            refuseAnswer(std::string("field '") + name + "' must be a string");
        return v.toString().toStdString();
    };
    // From 0 to 255, since exit statuses are one octet.
    auto status = [&] {
        int n = 0;
        if (!WholeNumber(o.value(QLatin1String("status")), 0, MostStatus, n))
            refuseAnswer("field 'status' must be a whole number from 0 to " + std::to_string(MostStatus));
        return n;
    };

    TWatcherAnswer a;
    // Each shape has a different key set, so at most one branch matches.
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
