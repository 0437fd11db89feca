/*
 * Parses a phone's AT+CNMI=? answer into one set of allowed values for each parameter, then checks
 * requested values against those sets. Parse walks the text one parenthesised group at a time,
 * requires a comma between groups, and accepts exactly five groups. AddRange fills each set from
 * its comma-separated items.
 */
#include "cnmimodes.h"

#include <QRegularExpression>

namespace simphone {

namespace {

// "0-3" or "2": adds the values; false when it is neither.
bool AddRange(const QByteArray &item, QSet<int> &set)
{
    // Only single digits are accepted, so an item such as "10" or "0-12" fails and makes the whole
    // text invalid.
    static const QRegularExpression form(QStringLiteral("^(\\d)(?:-(\\d))?$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(item));
    if (!m.hasMatch())
        return false;
    const int from = m.captured(1).toInt();
    const int to = m.capturedLength(2) ? m.captured(2).toInt() : from;
    if (to < from)
        return false;
    for (int v = from; v <= to; ++v)
        set.insert(v);
    return true;
}

}  // namespace

std::optional<TCnmiModes> TCnmiModes::Parse(const QByteArray &text)
{
    TCnmiModes modes;
    modes.text_ = text;
    int at = 0;
    while (at < text.size()) {
        if (!modes.sets_.isEmpty()) {
            if (text[at] != ',')
                return std::nullopt;
            ++at;
        }
        if (at >= text.size() || text[at] != '(')
            return std::nullopt;
        // An empty group "()" splits into one empty item, which AddRange rejects.
        const int close = int(text.indexOf(')', at));
        if (close < 0)
            return std::nullopt;
        QSet<int> set;
        for (const QByteArray &item : text.mid(at + 1, close - at - 1).split(','))
            if (!AddRange(item, set))
                return std::nullopt;
        modes.sets_ += set;
        at = close + 1;
    }
    if (modes.sets_.size() != 5)
        return std::nullopt;
    return modes;
}

bool TCnmiModes::Allows(const QList<QByteArray> &fields) const
{
    // Fields beyond the fifth are never checked, and an empty field, meaning a value left out,
    // always passes.
    for (int i = 0; i < fields.size() && i < sets_.size(); ++i)
        if (!fields[i].isEmpty() && !sets_[i].contains(fields[i].toInt()))
            return false;
    return true;
}

}  // namespace simphone
