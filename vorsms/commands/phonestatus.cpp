/*
 * Turns raw AT answers into status items and shows a filled TPhoneStatus either as "name: value"
 * lines or as one JSON object. An empty optional becomes "not available" in text and null in JSON,
 * so the two forms agree item by item. Text values pass through ShownText, while JSON keeps them
 * as given.
 */
#include "phonestatus.h"

#include "answerfields.h"
#include "showntext.h"

#include <QJsonArray>

namespace {

const char *const NotAvailable = "not available";

std::string shown(const std::optional<std::string> &value) { return value ? ShownText(*value) : NotAvailable; }

QJsonValue json(const std::optional<std::string> &value)
{
    return value ? QJsonValue(QString::fromStdString(*value)) : QJsonValue(QJsonValue::Null);
}

QJsonValue json(const std::optional<int> &value) { return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null); }

std::string signalText(const TPhoneStatus &s)
{
    if (!s.signalDbm)
        return NotAvailable;
    // signalBound picks the suffix: -1 gives "-110 dBm or less", 1 gives "-50 dBm or more", and 0
    // adds nothing.
    const char *bound = s.signalBound < 0 ? " or less" : s.signalBound > 0 ? " or more" : "";
    return std::to_string(*s.signalDbm) + " dBm" + bound;
}

std::string memoriesText(const TPhoneStatus &s)
{
    if (!s.memories)
        return NotAvailable;
    std::string text;
    for (const TMemoryUse &m : *s.memories)
        text += (text.empty() ? "" : ", ") + ShownText(m.memory) + " " + std::to_string(m.used) + "/" +
                std::to_string(m.total);
    return text;
}

}  // namespace

std::optional<std::string> IdentityText(const std::string &command, const std::vector<std::string> &information)
{
    std::string text;
    for (const std::string &line : information) {
        std::string part = AnswerTrimmed(line);
        std::string rest;
        // The command without its first two characters is the answer's name: for "AT+CGMI", when
        // AnswerAfterName finds "+CGMI" in a line, only what follows is kept. Lines left empty add
        // nothing, and the rest are joined with blanks.
        if (command.size() > 2 && AnswerAfterName(part, command.substr(2), rest))
            part = AnswerTrimmed(rest);
        if (!part.empty())
            text += (text.empty() ? "" : " ") + part;
    }
    if (text.empty())
        return std::nullopt;
    return text;
}

std::optional<std::string> CentreNumber(const std::vector<std::string> &information)
{
    for (const std::string &line : information) {
        std::string rest, number;
        if (!AnswerAfterName(line, "+CSCA", rest))
            continue;
        // The first +CSCA line whose first field reads as a non-empty string wins; an empty string
        // lets the search go on and may end in nullopt.
        if (AnswerString(AnswerFields(rest)[0], number) && !number.empty())
            return number;
    }
    return std::nullopt;
}

std::vector<std::string> StatusLines(const TPhoneStatus &s)
{
    return {
        "maker: " + shown(s.maker),
        "model: " + shown(s.model),
        "revision: " + shown(s.revision),
        "imei: " + shown(s.imei),
        "sim: " + shown(s.sim),
        "pin tries: " + (s.pinTries ? std::to_string(*s.pinTries) : NotAvailable),
        "number: " + shown(s.number),
        "registration: " + shown(s.registration),
        "technology: " + shown(s.technology),
        "operator: " + shown(s.operatorName),
        "operator code: " + shown(s.operatorCode),
        "signal: " + signalText(s),
        "memories: " + memoriesText(s),
        "centre: " + shown(s.centre),
    };
}

QJsonObject StatusJson(const TPhoneStatus &s)
{
    // Memories stays null when not read, but an empty list that was read gives [] in JSON.
    QJsonValue memories = QJsonValue::Null;
    if (s.memories) {
        QJsonArray list;
        for (const TMemoryUse &m : *s.memories)
            list.append(QJsonObject{{"memory", QString::fromStdString(m.memory)}, {"used", m.used}, {"total", m.total}});
        memories = list;
    }
    return QJsonObject{
        {"maker", json(s.maker)},
        {"model", json(s.model)},
        {"revision", json(s.revision)},
        {"imei", json(s.imei)},
        {"sim", json(s.sim)},
        {"pin_tries", json(s.pinTries)},
        {"number", json(s.number)},
        {"registration", json(s.registration)},
        {"technology", json(s.technology)},
        {"operator", json(s.operatorName)},
        {"operator_code", json(s.operatorCode)},
        {"signal_dbm", json(s.signalDbm)},
        {"memories", memories},
        {"centre", json(s.centre)},
    };
}
