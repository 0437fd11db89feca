// USSD on the simulated phone (TS 27.007 7.15): AT+CUSD=1,"<code>"[,<dcs>]
// is answered OK, and the network's answer follows later as a +CUSD line in
// the form the settings choose, as real phones write it: text, GSM 7-bit
// hex (quoted, or bare without a coding scheme as Huawei sticks do), UCS-2
// hex, a menu that wants a reply, an error after the OK, "not supported",
// "ended" or nothing at all. AT+CUSD=2 ends a session. Plain state, no
// clock: the lines due are handed back with their delay.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace simphone {

enum class TUssdForm {
    Text,          // +CUSD: 0,"Your balance is 5.00",15
    Gsm7Hex,       // +CUSD: 0,"D9775D0E1286C3...",15
    Gsm7HexBare,   // +CUSD: 0, D9775D0E1286C3...   (unquoted, no <dcs>)
    Ucs2,          // +CUSD: 0,"0059006F...",72
    ReplyWanted,   // +CUSD: 1,"<menu>",15 until the replies run out, then the answer
    ErrorAfterOk,  // +CME ERROR: 132
    None,          // nothing comes
    NotSupported,  // +CUSD: 4
    Ended,         // +CUSD: 2
};

// How the phone takes the code: as typed, only GSM 7-bit packed hex (Huawei
// sticks), or either.
enum class TUssdCode { Any, Text, Packed };

struct TUssdSettings {
    TUssdForm form = TUssdForm::Text;
    QString answer = QStringLiteral("Your balance is 5.00");
    QStringList menus = {QStringLiteral("1 Balance 2 Bonus")};  // ReplyWanted: each wants a reply
    int delayMs = 300;  // from the OK to the network's answer
    TUssdCode code = TUssdCode::Any;

    static QStringList FormNames();
    static QStringList CodeNames();
    bool SetForm(const QString &name);
    bool SetCode(const QString &name);
    // Empty, or why the answer and menus cannot be sent in this form.
    QString Problem() const;
};

// A line the phone owes, due `delayMs` after the reply that caused it.
struct TDueLine {
    int delayMs = 0;
    QByteArray text;
};

class TUssdSession {
public:
    explicit TUssdSession(TUssdSettings settings = {}) : settings_(std::move(settings)) {}

    // The answer to an AT+CUSD command; nothing for any other.
    std::optional<QByteArray> Execute(const QByteArray &body, QList<QByteArray> &info, QList<TDueLine> &due,
                                      QString &detail);
    bool waitingForReply() const { return waiting_; }
    void Restart();

private:
    std::optional<QString> CodeOf(const QByteArray &given) const;
    QByteArray AnswerLine(int m, const QString &text) const;

    TUssdSettings settings_;
    int presentation_ = 0;  // <n>
    bool waiting_ = false;  // a menu was sent and wants its reply
    int menu_ = 0;          // the next menu of a session
};

}  // namespace simphone
