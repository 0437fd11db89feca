// vorsms history: one line a message, its text on the next ones, or with
// --json one object a line. A sent message says what became of it.
#include "historycommand.h"

#include "console.h"
#include "numberrule.h"
#include "outcomeline.h"
#include "showntext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace {

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

// A value as the history holds it, on one line, its controls escaped.
QString shown(const std::string &text)
{
    return QString::fromStdString(ShownText(text));
}

// A text's line breaks as \n, each line after the first indented as the
// first, its other controls escaped.
QString indented(const std::string &text)
{
    return QStringLiteral("  ") + QString::fromStdString(ShownText(text, TLineBreaks::Kept))
                                      .replace(QLatin1Char('\n'), QStringLiteral("\n  "));
}

QString references(const std::vector<int> &list)
{
    QStringList out;
    for (int n : list)
        out << (n < 0 ? QStringLiteral("-") : QString::number(n));
    return out.join(QLatin1Char(','));
}

// 2026-12-16T10:14:58+01:00 sent to 333 via /dev/ttyUSB0, gsm, 2 parts ref=17,18: delivered ...
QString headLine(const THistoryEntry &e)
{
    // What became of the program of watch --exec, when one was run for it.
    const QString handler = e.handler.empty() ? QString()
                            : e.kind == "sent" ? QStringLiteral("; report ") + shown(e.handler)
                                               : QStringLiteral(": ") + shown(e.handler);
    const QString parts = e.parts == 1 ? QStringLiteral("1 part") : QStringLiteral("%1 parts").arg(e.parts);
    if (e.kind == "sent")
        return QStringLiteral("%1 sent to %2 via %3, %4, %5 ref=%6: %7")
            .arg(shown(e.time), shown(e.peer), shown(e.port), shown(e.encoding), parts, references(e.references),
                 shown(SentStateWords(e.state, e.parts))) +
               handler;
    return QStringLiteral("%1 received from %2, %3, %4")
               .arg(e.time.empty() ? QStringLiteral("(no time)") : shown(e.time), shown(e.peer), shown(e.encoding),
                    parts) +
           handler;
}

QJsonObject object(const THistoryEntry &e)
{
    QJsonObject o;
    o[QStringLiteral("kind")] = q(e.kind);
    o[QStringLiteral("time")] = q(e.time);
    if (e.kind == "sent") {
        o[QStringLiteral("to")] = q(e.peer);
        o[QStringLiteral("port")] = q(e.port);
        QJsonArray refs;
        for (int n : e.references)
            refs.append(n);
        o[QStringLiteral("references")] = refs;
        o[QStringLiteral("state")] = q(SentStateWords(e.state, e.parts));
    } else {
        o[QStringLiteral("from")] = q(e.peer);
    }
    o[QStringLiteral("encoding")] = q(e.encoding);
    o[QStringLiteral("parts")] = e.parts;
    o[QStringLiteral("text")] = q(e.text);
    if (!e.handler.empty())
        o[QStringLiteral("handler")] = q(e.handler);
    return o;
}

}  // namespace

int RunHistory(THistory &history, const THistoryFilter &filter, bool json)
{
    std::vector<THistoryEntry> entries;
    try {
        entries = history.List(filter);
    } catch (const EHistory &e) {
        Complain(e.what());
        return 2;
    }
    for (const THistoryEntry &e : entries) {
        if (json) {
            PrintLine(QJsonDocument(object(e)).toJson(QJsonDocument::Compact).toStdString());
        } else {
            PrintLine(headLine(e).toStdString());
            PrintLine(indented(e.text).toStdString());
        }
    }
    return 0;
}

namespace {

void historyOperands(const std::vector<std::string> &operands, TWorkRequest &r)
{
    if (!operands.empty())
        throw EUsage("history takes no operand");
    if (r.message.recipients.size() > 1)
        throw EUsage("history takes one --to at most");
    if (r.noHistory)
        throw EUsage("history reads the history; --no-history leaves none");
}

// Most characters of an alphanumeric sender (TS 23.040 9.1.2.5: 10 octets
// of 7-bit characters).
constexpr int MostNameCharacters = 11;

// A sender's name as the history keeps it ("Bank", "Info24"): 1 to 11
// characters, a letter or a sign among them, no control character.
bool senderName(const std::string &text)
{
    const QString name = QString::fromStdString(text);
    if (name.isEmpty() || name.size() > MostNameCharacters || ShownText(text) != text)
        return false;
    for (const QChar c : name)
        if (!c.isDigit() && c != QLatin1Char('+') && c != QLatin1Char(' ') && c != QLatin1Char('-'))
            return true;
    return false;
}

// A value no message can be sent to or come from matches nothing: said,
// not an empty listing.
void historyCheck(TWorkRequest &r)
{
    const char *const rule = " must be digits, or \"+\" and digits for an international number (no blanks, dashes "
                             "or letters), at least 1 and at most 15 digits";
    if (!r.message.recipients.empty() && !IsCommandLineNumber(r.message.recipients[0]))
        throw ERefusal("--to \"" + ShownText(r.message.recipients[0]) + "\"" + rule);
    if (!r.from.empty() && !IsCommandLineNumber(r.from) && !senderName(r.from))
        throw ERefusal("--from \"" + ShownText(r.from) + "\"" + rule + ", or a sender's name of 1 to " +
                       std::to_string(MostNameCharacters) + " characters with a letter among them");
}

int runHistory(const TWorkRequest &r, THistory *history)
{
    THistoryFilter filter;
    filter.to = r.message.recipients.empty() ? std::string() : r.message.recipients[0];
    filter.from = r.from;
    filter.since = r.since;
    filter.limit = r.limit;
    return RunHistory(*history, filter, r.json);
}

}  // namespace

const TCommand HistoryEntry{
    "history",
    TWorkRequest::TKind::History,
    {TField::To, TField::From, TField::Since, TField::Limit, TField::Json, TField::History, TField::NoHistory},
    "[--to NUMBER] [--from NUMBER] [--since DATE] [--limit N] [--json]",
    "print what the history holds, newest first: each message sent\n"
    "with what became of it, each message list and watch read; a\n"
    "line a message and its text indented under it:\n"
    "  TIME sent to NUMBER via DEV, ENCODING, N parts ref=R,...: STATE\n"
    "  TIME received from NUMBER, ENCODING, N parts\n"
    "(with ': HANDLER', or '; report HANDLER' for a sent one's\n"
    "report, when a watch ran its program for it: 'handled',\n"
    "'handler failed: exit 3', 'handler timed out', 'handler\n"
    "waiting')\n"
    "where STATE is 'delivered 2026-12-16T10:15:02+01:00', 'not\n"
    "delivered: WHY (status 0x41)', 'not delivered yet: WHY (status\n"
    "0x20)', 'no report yet', 'failed: WHY' or 'not known whether\n"
    "sent' (the send was cut off before the phone answered); or with --json one\n"
    "object a line: kind (sent, received), time, to, port,\n"
    "references, state (sent only), from (received only), encoding,\n"
    "parts, text, handler (when one ran)",
    historyOperands,
    historyCheck,
    nullptr,
    runHistory,
    true,
};
