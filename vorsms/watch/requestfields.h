// Every value a vorsms command takes, declared once: its option on the
// command line (name, short name, value, help) with its check, and its field
// in a request handed to a watch (name, type, range) where it travels. The
// command line and the socket both read a request through this table.
#pragma once

#include "workrequest.h"

#include <QJsonObject>

#include <stdexcept>
#include <string>
#include <vector>

enum class TField {
    Port, Centre, To, Signature, Encoding, MaxParts, WaitDelivery, All, Unread, Memory, Json, Direct, Wait,
    WithCentre, Tpdu, History, NoHistory, From, Since, Limit, Dialect, Quiet, AllowEmpty, Force, PinFile, Puk, LastTry,
    Exec, ExecTimeout,
    Reply, Cancel,
    Keep,
    ReadyWait,
    // Fields with no option: a command's operands, as they travel.
    Text, Item, Indexes,
    Code,
};

// A request line or an option value that is refused: the text says which
// field or option is wrong and how ("field 'to' must be an array of strings").
class ERequest : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class TJsonFields;

struct TFieldEntry {
    TField field;
    const char *option;     // "--port"; nullptr: an operand's field, no option
    char shortName;         // 'p'; 0: none
    const char *value;      // "DEV" in the help; nullptr: a flag
    const char *help;       // the option's lines in --help, after its name
    const char *json;       // its field in a request; nullptr: never handed to a watch
    // The option's value into the request; throws std::invalid_argument with
    // the command line's words ("invalid --wait 'x': ...").
    void (*fromOption)(const std::string &value, TWorkRequest &r);
    // The field from a request object (present or not); throws ERequest.
    void (*fromJson)(const TJsonFields &fields, TWorkRequest &r);
    void (*toJson)(const TWorkRequest &r, QJsonObject &o);
};

const std::vector<TFieldEntry> &FieldTable();
const TFieldEntry &EntryOf(TField field);
// The field whose option this is ("--port" or "-p"), or nullptr.
const TFieldEntry *FieldOfOption(const std::string &name);

// The members of one request object, read by type and range; every refusal
// names its field.
class TJsonFields {
public:
    TJsonFields(const QJsonObject &object, std::string kind) : object_(object), kind_(std::move(kind)) {}

    bool Has(const char *name) const;
    QJsonValue Value(const char *name) const;
    const std::string &Kind() const { return kind_; }
    const QJsonObject &Object() const { return object_; }

    // A field naming one of a few words: false when it is no string.
    bool Word(const char *name, std::string &out) const;
    QString Text(const char *name) const;
    std::string String(const char *name, std::size_t mostBytes) const;
    bool Flag(const char *name, bool otherwise) const;
    int Number(const char *name, int lo, int hi, int otherwise) const;

private:
    const QJsonObject &object_;
    std::string kind_;
};

[[noreturn]] void RefuseRequest(const std::string &why);
// A name the client sent, as an error quotes it: short, control characters
// escaped (showntext.h, a NUL as \x00), so an answer stays one readable
// line and no C string cuts it.
std::string ShownName(const std::string &name);
// A number JSON gives as a whole number from lo to hi; 1.0 is one.
bool WholeNumber(const QJsonValue &v, int lo, int hi, int &out);
