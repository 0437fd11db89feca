/*
 * Models the SIM's PIN lock as four states (Ready, Pin, Puk, Dead) with PIN and PUK try counters.
 * Execute sends +CPIN= to Enter, which moves the state and the counters, and answers the one
 * tries-left query that the settings pick from those same counters. PIN2 and PUK2 stay at their
 * full tries. Commands it does not own come back as nullopt for the caller.
 */
#include "simlock.h"

#include <QRegularExpression>

namespace simphone {

namespace {

const QByteArray Ok = "OK";

QByteArray CmeError(int code) { return "+CME ERROR: " + QByteArray::number(code); }

// The parameters of "+CPIN=...": split at commas outside quotes, quotes taken off.
QList<QByteArray> Parameters(const QByteArray &args)
{
    // Starts with one empty field, so empty input still gives one parameter. For example,
    // "12345678","0000" gives two parameters, and a comma inside quotes stays in its field.
    QList<QByteArray> out{QByteArray()};
    bool quoted = false;
    for (char c : args) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            out += QByteArray();
        else
            out.last() += c;
    }
    return out;
}

bool IsPinForm(const QByteArray &s)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{4,8}$"));
    return digits.match(QString::fromLatin1(s)).hasMatch();
}

const struct {
    const char *name;
    TPinTriesForm form;
} FormsByName[] = {{"cpinr", TPinTriesForm::Cpinr},
                   {"qpinc", TPinTriesForm::Qpinc},
                   {"huawei", TPinTriesForm::Huawei},
                   {"cpinc", TPinTriesForm::Cpinc},
                   {"xpincnt", TPinTriesForm::Xpincnt}};

// PIN2 and PUK2 are never asked for here: always all their tries.
constexpr int Pin2Left = 3, Pin2Tries = 3, Puk2Left = 10, Puk2Tries = 10;

}  // namespace

QStringList TSimLockSettings::FormNames()
{
    QStringList names;
    for (const auto &f : FormsByName)
        names += QString::fromLatin1(f.name);
    return names;
}

bool TSimLockSettings::SetForm(const QString &name)
{
    for (const auto &f : FormsByName) {
        if (name == QLatin1String(f.name)) {
            triesForm = f.form;
            return true;
        }
    }
    return false;
}

// These initializers read settings_, not the moved-from argument; this works because settings_ is
// declared first. pin_ is a copy, so a PUK unlock can replace it.
TSimLock::TSimLock(TSimLockSettings settings)
    : settings_(std::move(settings)), state_(settings_.pin.isEmpty() ? State::Ready : State::Pin),
      pin_(settings_.pin), pinLeft_(settings_.pinTries), pukLeft_(settings_.pukTries)
{
}

void TSimLock::Restart()
{
    // Only a ready SIM with a PIN locks again. A SIM that wants the PUK, or a dead one, stays as
    // it is, and the PIN asked for may be one that was set through the PUK.
    if (state_ == State::Ready && !pin_.isEmpty())
        state_ = State::Pin;
}

QByteArray TSimLock::Code() const
{
    switch (state_) {
    case State::Ready:
        return "READY";
    case State::Pin:
        return "SIM PIN";
    case State::Puk:
        return "SIM PUK";
    case State::Dead:
        break;
    }
    return {};
}

int TSimLock::CmeCode() const
{
    // Pin gives 11, Puk gives 12, and every other state, Ready included, gives 13.
    return state_ == State::Pin ? 11 : state_ == State::Puk ? 12 : 13;
}

int TSimLock::CmsCode() const
{
    return state_ == State::Pin ? 311 : state_ == State::Puk ? 316 : 313;
}

std::optional<QByteArray> TSimLock::Execute(const QByteArray &body, QList<QByteArray> &info, QString &detail)
{
    // The PIN and PUK are cut from the original body; 6 is the length of "+CPIN=".
    const QByteArray u = body.toUpper();
    if (u == "+CPIN?") {
        if (state_ == State::Dead) {
            detail = QStringLiteral("the SIM is blocked for good");
            return CmeError(13);
        }
        info << "+CPIN: " + Code();
        return Ok;
    }
    if (u == "+CPIN=?")
        return Ok;
    if (u.startsWith("+CPIN="))
        return Enter(Parameters(body.mid(6)), detail);

    // Only the configured form's command is answered; the commands of the other forms fall through
    // to nullopt, as any unknown command does.
    const TPinTriesForm form = settings_.triesForm;
    if (form == TPinTriesForm::Cpinr && (u == "+CPINR" || u.startsWith("+CPINR="))) {
        if (u == "+CPINR=?")
            return Ok;
        // A bare AT+CPINR selects every code. Otherwise the first parameter after "+CPINR=" (7
        // characters), already in upper case, does the selecting.
        TriesLines(info, u == "+CPINR" ? QByteArray() : Parameters(u.mid(7)).value(0));
        return Ok;
    }
    if (form == TPinTriesForm::Qpinc && (u == "+QPINC?" || u.startsWith("+QPINC="))) {
        if (u == "+QPINC=?") {
            info << "+QPINC: (\"SC\",\"P2\")";
            return Ok;
        }
        const QByteArray facility = u == "+QPINC?" ? QByteArray() : Parameters(u.mid(7)).value(0);
        if (facility.isEmpty() || facility == "SC")
            info << "+QPINC: \"SC\"," + QByteArray::number(pinLeft_) + "," + QByteArray::number(pukLeft_);
        if (facility.isEmpty() || facility == "P2")
            info << "+QPINC: \"P2\"," + QByteArray::number(Pin2Left) + "," + QByteArray::number(Puk2Left);
        // A facility other than SC or P2, such as "P1", adds no line; if info was empty on entry,
        // the answer is then +CME ERROR: 3.
        return info.isEmpty() ? CmeError(3) : Ok;
    }
    if (form == TPinTriesForm::Huawei && u == "^CPIN?") {
        // ^CPIN: <code>,[<times>],<puk_times>,<pin_times>,<puk2_times>,<pin2_times>
        const QByteArray times = state_ == State::Pin   ? QByteArray::number(pinLeft_)
                                 : state_ == State::Puk ? QByteArray::number(pukLeft_)
                                                        : QByteArray();
        // The second field is empty for Ready and Dead, and a dead SIM shows as SIM PUK with 0 PUK
        // tries. For example, with two PIN tries left: ^CPIN: SIM PIN,2,10,2,10,3.
        info << "^CPIN: " + (state_ == State::Dead ? QByteArray("SIM PUK") : Code()) + "," + times + "," +
                    QByteArray::number(pukLeft_) + "," + QByteArray::number(pinLeft_) + "," +
                    QByteArray::number(Puk2Left) + "," + QByteArray::number(Pin2Left);
        return Ok;
    }
    // The order is PIN, PIN2, PUK, PUK2, which gives 3,3,10,10 with full tries and the default
    // settings.
    const QByteArray counts = QByteArray::number(pinLeft_) + "," + QByteArray::number(Pin2Left) + "," +
                              QByteArray::number(pukLeft_) + "," + QByteArray::number(Puk2Left);
    if (form == TPinTriesForm::Cpinc && (u == "+CPINC?" || u == "+CPINC")) {
        info << "+CPINC: " + counts;
        return Ok;
    }
    if (form == TPinTriesForm::Xpincnt && (u == "+XPINCNT" || u == "+XPINCNT?")) {
        info << "+XPINCNT: " + counts;
        return Ok;
    }
    return std::nullopt;
}

QByteArray TSimLock::Enter(const QList<QByteArray> &args, QString &detail)
{
    switch (state_) {
    case State::Ready:
        detail = QStringLiteral("no PIN is wanted");
        return CmeError(3);
    case State::Dead:
        detail = QStringLiteral("the SIM is blocked for good");
        return CmeError(13);
    case State::Pin:
        if (args.value(0) == pin_) {
            state_ = State::Ready;
            pinLeft_ = settings_.pinTries;
            detail = QStringLiteral("PIN right, SIM ready");
            return Ok;
        }
        // The count is held at 0. For example, with 3 tries the third wrong PIN reaches 0 and the
        // state becomes Puk.
        if (--pinLeft_ <= 0) {
            pinLeft_ = 0;
            state_ = State::Puk;
            detail = QStringLiteral("wrong PIN, none left: the PUK is wanted");
        } else {
            detail = QStringLiteral("wrong PIN, %1 left").arg(pinLeft_);
        }
        return CmeError(16);
    case State::Puk:
        break;
    }
    // A missing PUK or new PIN costs no try.
    if (args.size() < 2) {
        detail = QStringLiteral("the PUK and a new PIN are wanted");
        return CmeError(12);
    }
    if (args[0] != settings_.puk) {
        // The last wrong PUK kills the SIM, and even Restart does not bring it back.
        if (--pukLeft_ <= 0) {
            pukLeft_ = 0;
            state_ = State::Dead;
            detail = QStringLiteral("wrong PUK, none left: the SIM is blocked for good");
        } else {
            detail = QStringLiteral("wrong PUK, %1 left").arg(pukLeft_);
        }
        return CmeError(16);
    }
    // A right PUK with a badly formed new PIN costs no try and leaves the state at Puk.
    if (!IsPinForm(args[1])) {
        detail = QStringLiteral("the new PIN is not 4 to 8 digits");
        return CmeError(16);
    }
    pin_ = args[1];
    state_ = State::Ready;
    pinLeft_ = settings_.pinTries;
    pukLeft_ = settings_.pukTries;
    detail = QStringLiteral("PUK right, new PIN set, SIM ready");
    return Ok;
}

// +CPINR: <code>,<retries>,<default retries>; `select` a code or a prefix
// ending in '*'; empty for all.
void TSimLock::TriesLines(QList<QByteArray> &info, const QByteArray &select) const
{
    const struct {
        const char *code;
        int left;
        int tries;
    } codes[] = {{"SIM PIN", pinLeft_, settings_.pinTries},
                 {"SIM PUK", pukLeft_, settings_.pukTries},
                 {"SIM PIN2", Pin2Left, Pin2Tries},
                 {"SIM PUK2", Puk2Left, Puk2Tries}};
    // A trailing '*' selects by prefix: "SIM PIN*" lists SIM PIN and SIM PIN2, while "SIM PUK"
    // lists that code alone.
    const bool prefix = select.endsWith('*');
    const QByteArray stem = prefix ? select.chopped(1) : select;
    for (const auto &c : codes) {
        const QByteArray code(c.code);
        if (!select.isEmpty() && !(prefix ? code.startsWith(stem) : code == stem))
            continue;
        info << "+CPINR: " + code + "," + QByteArray::number(c.left) + "," + QByteArray::number(c.tries);
    }
}

}  // namespace simphone
