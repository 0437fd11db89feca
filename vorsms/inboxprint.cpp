/*
 * Renders one decoded message either as indented text lines or as a single-line JSON object. Both
 * forms show an unreadable PDU with its slots, status, reason and raw PDU only.
 */
#include "inboxprint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString numbers(const QList<int> &list)
{
    QStringList out;
    for (int n : list)
        out << QString::number(n);
    return out.join(QLatin1Char(','));
}

QJsonArray jsonNumbers(const QList<int> &list)
{
    QJsonArray out;
    for (int n : list)
        out.append(n);
    return out;
}

}  // namespace

QStringList MessageBlock(const TInboxMessage &m)
{
    QStringList out;
    out << QStringLiteral("index: %1").arg(numbers(m.indexes));
    out << QStringLiteral("status: %1").arg(StatusName(m.status));
    if (!m.error.isEmpty()) {
        out << QStringLiteral("unreadable: %1").arg(m.error);
        out << QStringLiteral("pdu: %1").arg(m.pdu);
        return out;
    }
    out << QStringLiteral("from: %1 (%2)").arg(m.sender, m.senderType);
    // An empty centre or time is written in words so that the line is never blank.
    out << QStringLiteral("centre: %1").arg(m.centre.isEmpty() ? QStringLiteral("none given") : m.centre);
    out << QStringLiteral("time: %1").arg(m.time.isEmpty() ? QStringLiteral("not readable") : m.time);
    out << QStringLiteral("encoding: %1").arg(m.encoding);
    QString parts = QStringLiteral("parts: %1/%2").arg(m.partsHave).arg(m.partsTotal);
    if (!m.missing.isEmpty())
        parts += QStringLiteral(", missing %1").arg(numbers(m.missing));
    out << parts;
    QString text = m.text;
    // CRLF and lone CR become LF first, so every line break gets the indent. For example, "a\r\nb"
    // prints as "a", then "  b".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // 8-bit messages hold hex, so they are labelled data rather than text.
    out << QStringLiteral("%1: %2")
               .arg(m.encoding == QLatin1String("8bit") ? QStringLiteral("data") : QStringLiteral("text"),
                    text.replace(QLatin1Char('\n'), QStringLiteral("\n  ")));
    return out;
}

QString MessageJson(const TInboxMessage &m)
{
    QJsonObject o;
    o.insert(QStringLiteral("indexes"), jsonNumbers(m.indexes));
    o.insert(QStringLiteral("status"), StatusName(m.status));
    if (!m.error.isEmpty()) {
        o.insert(QStringLiteral("error"), m.error);
        o.insert(QStringLiteral("pdu"), m.pdu);
    } else {
        o.insert(QStringLiteral("sender"), m.sender);
        o.insert(QStringLiteral("sender_type"), m.senderType);
        o.insert(QStringLiteral("centre"), m.centre);
        // An unreadable time becomes JSON null rather than an empty string.
        o.insert(QStringLiteral("time"), m.time.isEmpty() ? QJsonValue() : QJsonValue(m.time));
        o.insert(QStringLiteral("encoding"), m.encoding);
        o.insert(QStringLiteral("parts"),
                 QJsonObject{{QStringLiteral("have"), m.partsHave}, {QStringLiteral("total"), m.partsTotal}});
        o.insert(QStringLiteral("missing"), jsonNumbers(m.missing));
        o.insert(QStringLiteral("text"), m.text);
    }
    // Compact output escapes newlines inside strings, so each message stays on one line.
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}
