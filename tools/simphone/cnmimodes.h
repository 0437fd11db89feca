// The notification modes a phone lists in its answer to AT+CNMI=? (TS 27.005
// 3.4.1): one parenthesised set for each of <mode>, <mt>, <bm>, <ds> and
// <bfr>, e.g. "(0-3),(0,1),(0,2,3),(0,2),(1)". A phone with such a list
// refuses any AT+CNMI with a value outside its set.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>

#include <optional>

namespace simphone {

class TCnmiModes {
public:
    // The five sets; nothing when the text is not five "(...)" of single
    // digits and ranges.
    static std::optional<TCnmiModes> Parse(const QByteArray &text);

    QByteArray Text() const { return text_; }
    // Each value given (up to five, any of them left out) is in its set.
    bool Allows(const QList<QByteArray> &fields) const;

private:
    QByteArray text_;
    QList<QSet<int>> sets_;
};

}  // namespace simphone
