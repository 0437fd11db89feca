/*
 * Answers AT+CUSD like a network behind the phone. It checks the command, returns OK at once, and
 * queues the network's +CUSD line, or an error line, as a due line after the set delay. The
 * session keeps the presentation flag, whether a menu reply is awaited, and which menu comes next;
 * Restart clears all three. The settings choose the answer's encoding, which code forms are
 * accepted, and the menus, and Problem vets them before use.
 */
#include "ussdsession.h"

#include "ussdpacking.h"

#include <QRegularExpression>

namespace simphone {

namespace {

const QByteArray Ok = "OK";
const QByteArray Error = "ERROR";

const struct {
    const char *name;
    TUssdForm form;
} FormsByName[] = {{"text", TUssdForm::Text},
                   {"gsm7hex", TUssdForm::Gsm7Hex},
                   {"gsm7hex-bare", TUssdForm::Gsm7HexBare},
                   {"ucs2", TUssdForm::Ucs2},
                   {"reply-wanted", TUssdForm::ReplyWanted},
                   {"error-after-ok", TUssdForm::ErrorAfterOk},
                   {"none", TUssdForm::None},
                   {"not-supported", TUssdForm::NotSupported},
                   {"ended", TUssdForm::Ended}};

const struct {
    const char *name;
    TUssdCode code;
} CodesByName[] = {{"any", TUssdCode::Any}, {"text", TUssdCode::Text}, {"packed", TUssdCode::Packed}};

// <n>,"<str>",<dcs>: the fields, quotes taken off; `quoted` says whether the
// second one had them.
QList<QByteArray> Fields(const QByteArray &args, bool *quoted)
{
    // For example, 1,"*100#",15 gives 1, *100# and 15 with quoted set. quoted only notes quotes
    // met while the second field is being built.
    QList<QByteArray> out{QByteArray()};
    bool in = false;
    *quoted = false;
    for (char c : args) {
        if (c == '"') {
            in = !in;
            if (out.size() == 2)
                *quoted = true;
        } else if (c == ',' && !in) {
            out += QByteArray();
        } else {
            out.last() += c;
        }
    }
    return out;
}

bool IsDialled(const QString &code)
{
    static const QRegularExpression form(QStringLiteral("^[0-9*#+]{1,160}$"));
    return form.match(code).hasMatch();
}

}  // namespace

QStringList TUssdSettings::FormNames()
{
    QStringList names;
    for (const auto &f : FormsByName)
        names += QString::fromLatin1(f.name);
    return names;
}

QStringList TUssdSettings::CodeNames()
{
    QStringList names;
    for (const auto &c : CodesByName)
        names += QString::fromLatin1(c.name);
    return names;
}

bool TUssdSettings::SetForm(const QString &name)
{
    for (const auto &f : FormsByName) {
        if (name == QLatin1String(f.name)) {
            form = f.form;
            return true;
        }
    }
    return false;
}

bool TUssdSettings::SetCode(const QString &name)
{
    for (const auto &c : CodesByName) {
        if (name == QLatin1String(c.name)) {
            code = c.code;
            return true;
        }
    }
    return false;
}

QString TUssdSettings::Problem() const
{
    const bool packed = form == TUssdForm::Gsm7Hex || form == TUssdForm::Gsm7HexBare;
    if (packed && !PackUssd(answer))
        return QStringLiteral("the answer has a character the GSM 7-bit packing here does not take");
    // Answers go inside quotes as they are, except in the packed and UCS-2 forms, so only those
    // forms may hold a quote. Menus are sent only in the reply-wanted form, as quoted text.
    if (answer.contains(u'"') && !packed && form != TUssdForm::Ucs2)
        return QStringLiteral("the answer cannot hold a quote in this form");
    for (const QString &m : menus)
        if (form == TUssdForm::ReplyWanted && m.contains(u'"'))
            return QStringLiteral("a menu cannot hold a quote");
    if (form == TUssdForm::ReplyWanted && menus.isEmpty())
        return QStringLiteral("a reply is wanted, but no menu is given");
    return {};
}

void TUssdSession::Restart()
{
    presentation_ = 0;
    waiting_ = false;
    menu_ = 0;
}

std::optional<QString> TUssdSession::CodeOf(const QByteArray &given) const
{
    const QString text = QString::fromLatin1(given);
    // Under Any, a plain dialled code wins before unpacking is tried, so "1234" stays 1234 and is
    // not read as packed hex. Under Packed, only hex whose septets spell a dialled code is
    // accepted.
    if (settings_.code != TUssdCode::Packed && IsDialled(text))
        return text;
    if (settings_.code == TUssdCode::Text)
        return std::nullopt;
    const std::optional<QString> unpacked = UnpackUssd(given);
    if (unpacked && IsDialled(*unpacked))
        return unpacked;
    return std::nullopt;
}

QByteArray TUssdSession::AnswerLine(int m, const QString &text) const
{
    const QByteArray head = "+CUSD: " + QByteArray::number(m) + ",";
    switch (settings_.form) {
    case TUssdForm::Gsm7Hex:
        // A text that cannot be packed gives empty hex here; Problem refuses such an answer before
        // use.
        return head + "\"" + PackUssd(text).value_or(QByteArray()) + "\",15";
    case TUssdForm::Gsm7HexBare:
        // No quotes and no coding scheme, for example +CUSD: 0, C834.
        return head + " " + PackUssd(text).value_or(QByteArray());
    case TUssdForm::Ucs2:
        return head + "\"" + Ucs2Hex(text) + "\",72";
    default:
        break;
    }
    return head + "\"" + text.toLatin1() + "\",15";
}

std::optional<QByteArray> TUssdSession::Execute(const QByteArray &body, QList<QByteArray> &info,
                                                QList<TDueLine> &due, QString &detail)
{
    const QByteArray u = body.toUpper();
    if (u == "+CUSD?") {
        info << "+CUSD: " + QByteArray::number(presentation_);
        return Ok;
    }
    if (u == "+CUSD=?") {
        info << "+CUSD: (0-2)";
        return Ok;
    }
    if (!u.startsWith("+CUSD="))
        return std::nullopt;
    bool quoted = false;
    const QList<QByteArray> fields = Fields(body.mid(6), &quoted);
    bool ok = false;
    const int n = fields[0].toInt(&ok);
    // An empty or out-of-range <n>, or a fourth field, gives a plain ERROR.
    if (!ok || n < 0 || n > 2 || fields.size() > 3)
        return Error;
    if (fields.size() == 3) {
        // The coding scheme must be a number, but it is not used otherwise.
        fields[2].toInt(&ok);
        if (!ok)
            return Error;
    }
    // Cancelling leaves presentation_ as it was and ends any menu session.
    if (n == 2) {
        detail = waiting_ ? QStringLiteral("USSD session ended") : QStringLiteral("no USSD session");
        waiting_ = false;
        menu_ = 0;
        return Ok;
    }
    // This is set before the code is checked, so a refused request still changes the presentation.
    presentation_ = n;
    if (fields.size() == 1)
        return Ok;
    const std::optional<QString> code = CodeOf(fields[1]);
    // An unquoted code is refused even when it is well formed.
    if (!quoted || !code) {
        detail = settings_.code == TUssdCode::Packed ? QStringLiteral("the code is not GSM 7-bit packed hex")
                                                     : QStringLiteral("not a USSD code");
        return Error;
    }
    // A request that comes while a menu is open counts as the reply and moves on through the
    // menus; any other request starts the menus over.
    const bool reply = waiting_;
    detail = (reply ? QStringLiteral("USSD reply %1") : QStringLiteral("USSD %1")).arg(*code);
    if (!reply)
        menu_ = 0;
    QByteArray line;
    switch (settings_.form) {
    case TUssdForm::ReplyWanted:
        // For example, with two menus: the first request gets menu one with <m> 1, the reply gets
        // menu two, and the next reply gets the final answer with <m> 0, which closes the session.
        if (menu_ < settings_.menus.size()) {
            line = AnswerLine(1, settings_.menus[menu_++]);
            waiting_ = true;
        } else {
            line = AnswerLine(0, settings_.answer);
            waiting_ = false;
            menu_ = 0;
        }
        break;
    case TUssdForm::ErrorAfterOk:
        // This is not a +CUSD line, so it is queued even when the presentation is 0.
        line = "+CME ERROR: 132";
        break;
    case TUssdForm::None:
        break;
    case TUssdForm::NotSupported:
        line = "+CUSD: 4";
        break;
    case TUssdForm::Ended:
        line = "+CUSD: 2";
        break;
    default:
        line = AnswerLine(0, settings_.answer);
        break;
    }
    // <n> 0: the network's answer is not presented (27.007 7.15).
    if (!line.isEmpty() && (presentation_ == 1 || !line.startsWith("+CUSD:")))
        due += TDueLine{settings_.delayMs, line};
    // OK goes out now and the queued line follows after delayMs. The session state has moved on
    // even when presentation 0 dropped the line.
    return Ok;
}

}  // namespace simphone
