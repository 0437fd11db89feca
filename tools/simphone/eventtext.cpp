/*
 * Renders AtEvent records as single lines for the console and the log. quotedText escapes text
 * that is shown as a string. visibleBytes shows raw line bytes, with CR, LF and other non-printing
 * bytes spelled out. describeEvent picks a format for each event kind and passes its fields
 * through one helper or the other.
 */
#include "eventtext.h"

QString quotedText(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        // A quote or backslash gets a backslash in front, so a quote inside never ends the string:
        // a"b becomes "a\"b".
        if (c == u'"' || c == u'\\')
            out += u'\\' + QString(c);
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + u'"';
}

QString visibleBytes(const QByteArray &bytes)
{
    QString out;
    for (char ch : bytes) {
        const quint8 c = quint8(ch);
        if (c == '\r')
            out += QStringLiteral("<CR>");
        else if (c == '\n')
            out += QStringLiteral("<LF>");
        else if (c >= 0x20 && c < 0x7F)
            out += QLatin1Char(char(c));
        else
            out += QStringLiteral("<%1>").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString describeEvent(const AtEvent &event)
{
    switch (event.kind) {
    case AtEvent::Kind::Command: {
        QString line = QStringLiteral("CMD %1 => %2")
                           .arg(visibleBytes(event.line), visibleBytes(event.result.trimmed()));
        if (!event.detail.isEmpty())
            line += QStringLiteral(" (%1)").arg(event.detail);
        return line;
    }
    case AtEvent::Kind::MessageSent:
        // The reference is filled by a second arg() call, which takes %4, the lowest marker left.
        return QStringLiteral("SMS from-centre=%1 to=%2 text=%3 ref=%4")
            .arg(event.centre, event.sms.recipient, quotedText(event.sms.text))
            .arg(event.reference);
    case AtEvent::Kind::MessageRejected:
        return QStringLiteral("SMS rejected => %1: %2 pdu=%3")
            .arg(QString::fromLatin1(event.result), event.detail, visibleBytes(event.line));
    case AtEvent::Kind::MessageCancelled: {
        // The size of line is the number of bytes typed before the ESC.
        QString line = QStringLiteral("SMS cancelled by ESC after %1 characters").arg(event.line.size());
        if (!event.detail.isEmpty())
            line += QStringLiteral(" (%1)").arg(event.detail);
        return line;
    }
    case AtEvent::Kind::TextMessageSent:
        return QStringLiteral("SMS text-mode to=%1 text=%2 ref=%3")
            .arg(event.sms.recipient, quotedText(event.sms.text))
            .arg(event.reference);
    case AtEvent::Kind::Aborted:
        return QStringLiteral("ABORTED %1 by input %2 before its %3 => %4")
            .arg(visibleBytes(event.command), quotedText(QString::fromLatin1(event.line)), event.detail,
                 QString::fromLatin1(event.result));
    case AtEvent::Kind::EarlyInput:
        return QStringLiteral("EARLY INPUT %1 before the %2 of %3")
            .arg(quotedText(QString::fromLatin1(event.line)), event.detail, visibleBytes(event.command));
    // An empty memory means nothing was stored; otherwise control passes the if into the braced
    // block below, which is still part of this case.
    case AtEvent::Kind::MessageStored:
        if (event.memory.isEmpty())
            return QStringLiteral("NOT STORED (%1) %2: %3")
                .arg(QString::fromUtf8(event.command), event.detail, visibleBytes(event.line));
    {
        // The memory is named where it is not the usual one: SM for
        // messages, SR for reports.
        const QByteArray usual = event.command == "status report" ? "SR" : "SM";
        // A report stored in SR, or a message stored in SM, gets no suffix; a message stored in ME
        // gets " in ME".
        const QString where = event.memory == usual ? QString() : QStringLiteral(" in %1").arg(QString::fromLatin1(event.memory));
        return QStringLiteral("STORED index=%1 (%2) pdu=%3%4")
            .arg(event.index)
            .arg(QString::fromUtf8(event.command), visibleBytes(event.line), where);
    }
    case AtEvent::Kind::Unsolicited:
        return QStringLiteral("UNSOLICITED %1").arg(visibleBytes(event.line));
    case AtEvent::Kind::State:
        return QStringLiteral("PHONE %1").arg(event.detail);
    case AtEvent::Kind::Ignored:
        return QStringLiteral("IGNORED %1 (%2)").arg(quotedText(QString::fromLatin1(event.line)), event.detail);
    }
    // Reached only for a kind value outside the listed enumerators.
    return {};
}
