/*
 * Renders one inbox message two ways: MessageBlock as "name: value" lines for a terminal, and
 * MessageObject as JSON, which MessageJson makes into one compact line. Both start with slot and
 * status and stop there for an unreadable entry; otherwise the kind picks the fields that follow.
 * Values shown on the terminal pass through ShownText so their controls are escaped, while the
 * JSON carries the values as they are.
 */
#include "inboxprint.h"

#include "showntext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Joins the numbers with commas and no spaces, so {3, 7} becomes "3,7".
QString numbers(const QList<int> &list)
{
    QStringList out;
    for (int n : list)
        out << QString::number(n);
    return out.join(QLatin1Char(','));
}

// A message handed over at once (+CMT) is stored nowhere: it has no index.
QString indexes(const QList<int> &list)
{
    // Negative slots are dropped. A list holding only those, such as {-1}, is shown as none (not
    // stored).
    QList<int> stored;
    for (int n : list)
        if (n >= 0)
            stored << n;
    return stored.isEmpty() ? QStringLiteral("none (not stored)") : numbers(stored);
}

QJsonArray jsonNumbers(const QList<int> &list)
{
    QJsonArray out;
    for (int n : list)
        out.append(n);
    return out;
}

QString kindName(TInboxKind kind)
{
    switch (kind) {
    case TInboxKind::Outgoing: return QStringLiteral("outgoing");
    case TInboxKind::Report: return QStringLiteral("report");
    case TInboxKind::Received: break;
    }
    return QStringLiteral("received");
}

// A value from the phone or the message on one line, its controls escaped.
QString shown(const QString &value) { return ShownText(value); }

// A value the message lacks prints as a fixed phrase instead of an empty field, and that phrase is
// not escaped.
QString orNot(const QString &value, const char *otherwise)
{
    return value.isEmpty() ? QLatin1String(otherwise) : shown(value);
}

// A text's line breaks as \n, continuation lines indented by two blanks,
// its other controls escaped.
QString indented(const QString &text)
{
    // Each kept line break gets two blanks after it, so a text of "a", a line break and "b" prints
    // "b" indented under the first line.
    return ShownText(text, TLineBreaks::Kept).replace(QLatin1Char('\n'), QStringLiteral("\n  "));
}

void partsAndText(QStringList &out, const TInboxMessage &m)
{
    out << QStringLiteral("encoding: %1").arg(m.encoding);
    // This gives distinct parts held out of the total, for example "parts: 2/3, missing 2".
    QString parts = QStringLiteral("parts: %1/%2").arg(m.partsHave).arg(m.partsTotal);
    if (!m.missing.isEmpty())
        parts += QStringLiteral(", missing %1").arg(numbers(m.missing));
    out << parts;
    // 8-bit data is labelled data because its text holds hex, not characters.
    out << QStringLiteral("%1: %2")
               .arg(m.encoding == QLatin1String("8bit") ? QStringLiteral("data") : QStringLiteral("text"),
                    indented(m.text));
}

void reportLines(QStringList &out, const TInboxMessage &m)
{
    out << QStringLiteral("report on: message reference %1").arg(m.reference);
    out << QStringLiteral("to: %1 (%2)").arg(shown(m.peer), m.peerType);
    // The status prints as at least two lower-case hex digits with zero fill, so 64 gives "40" and
    // 5 gives "05".
    out << QStringLiteral("outcome: %1 (status %2: %3)")
               .arg(m.outcome)
               .arg(m.reportStatus, 2, 16, QLatin1Char('0'))
               .arg(m.outcomeWords);
    out << QStringLiteral("centre: %1").arg(orNot(m.centre, "none given"));
    out << QStringLiteral("submitted: %1").arg(orNot(m.time, "not readable"));
    out << QStringLiteral("discharged: %1").arg(orNot(m.discharged, "not readable"));
    // A report's text is empty when its PDU carried no user data, so this line appears only when
    // one came.
    if (!m.text.isEmpty())
        out << QStringLiteral("text: %1").arg(indented(m.text));
}

}  // namespace

QStringList MessageBlock(const TInboxMessage &m)
{
    QStringList out;
    out << QStringLiteral("index: %1").arg(indexes(m.indexes));
    out << QStringLiteral("status: %1").arg(StatusName(m.status));
    // An unreadable entry has no decoded fields, so only the reason and the raw PDU follow slot
    // and status.
    if (!m.error.isEmpty()) {
        out << QStringLiteral("unreadable: %1").arg(shown(m.error));
        out << QStringLiteral("pdu: %1").arg(shown(m.pdu));
        return out;
    }
    switch (m.kind) {
    case TInboxKind::Received:
        out << QStringLiteral("from: %1 (%2)").arg(shown(m.peer), m.peerType);
        out << QStringLiteral("centre: %1").arg(orNot(m.centre, "none given"));
        out << QStringLiteral("time: %1").arg(orNot(m.time, "not readable"));
        partsAndText(out, m);
        break;
    case TInboxKind::Outgoing:
        out << QStringLiteral("to: %1 (%2)").arg(shown(m.peer), m.peerType);
        out << QStringLiteral("centre: %1").arg(orNot(m.centre, "none given"));
        partsAndText(out, m);
        break;
    case TInboxKind::Report:
        reportLines(out, m);
        break;
    }
    for (const QString &note : m.notes)
        out << QStringLiteral("note: %1").arg(shown(note));
    return out;
}

QJsonObject MessageObject(const TInboxMessage &m)
{
    QJsonObject o;
    o.insert(QStringLiteral("indexes"), jsonNumbers(m.indexes));
    o.insert(QStringLiteral("status"), StatusName(m.status));
    // An empty time becomes JSON null rather than an empty string, so a reader can test for its
    // absence.
    const auto time = [](const QString &t) { return t.isEmpty() ? QJsonValue() : QJsonValue(t); };
    if (!m.error.isEmpty()) {
        o.insert(QStringLiteral("error"), m.error);
        o.insert(QStringLiteral("pdu"), m.pdu);
        return o;
    }
    o.insert(QStringLiteral("kind"), kindName(m.kind));
    o.insert(QStringLiteral("centre"), m.centre);
    o.insert(QStringLiteral("notes"), QJsonArray::fromStringList(m.notes));
    // Only a received message gets "time". A report's same stamp goes out below as "submitted".
    if (m.kind == TInboxKind::Received) {
        o.insert(QStringLiteral("sender"), m.peer);
        o.insert(QStringLiteral("sender_type"), m.peerType);
        o.insert(QStringLiteral("time"), time(m.time));
    } else {
        o.insert(QStringLiteral("recipient"), m.peer);
        o.insert(QStringLiteral("recipient_type"), m.peerType);
    }
    if (m.kind == TInboxKind::Report) {
        o.insert(QStringLiteral("reference"), m.reference);
        o.insert(QStringLiteral("outcome"), m.outcome);
        o.insert(QStringLiteral("status_value"), m.reportStatus);
        o.insert(QStringLiteral("status_words"), m.outcomeWords);
        o.insert(QStringLiteral("submitted"), time(m.time));
        o.insert(QStringLiteral("discharged"), time(m.discharged));
        if (!m.text.isEmpty())
            o.insert(QStringLiteral("text"), m.text);
        // A report returns here, so it has no encoding, parts or missing keys, and text only when
        // it carried one.
        return o;
    }
    o.insert(QStringLiteral("encoding"), m.encoding);
    o.insert(QStringLiteral("parts"),
             QJsonObject{{QStringLiteral("have"), m.partsHave}, {QStringLiteral("total"), m.partsTotal}});
    o.insert(QStringLiteral("missing"), jsonNumbers(m.missing));
    o.insert(QStringLiteral("text"), m.text);
    return o;
}

QString MessageJson(const TInboxMessage &m)
{
    // Compact output has no line breaks, and JSON escapes any newline inside a string, so each
    // message stays on one line.
    return QString::fromUtf8(QJsonDocument(MessageObject(m)).toJson(QJsonDocument::Compact));
}
