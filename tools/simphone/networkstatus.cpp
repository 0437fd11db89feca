/*
 * Builds the simulated phone's answers to the signal, registration and operator commands from
 * fixed TNetworkSettings plus a little state that the commands change. Execute is the entry point:
 * it takes an upper-case command without "AT" and the SIM's state, appends info lines, and returns
 * OK or ERROR, or nothing for a command it does not handle. The <n> of AT+CREG, AT+CGREG and
 * AT+CEREG and the AT+COPS format stay set between calls until Restart clears them. The settings
 * themselves are only read, never changed.
 */
#include "networkstatus.h"

namespace simphone {

namespace {

const QByteArray Ok = "OK";
const QByteArray Error = "ERROR";

// The order matters: index 0 is Technology value 1, since SetTechnology adds one to skip Unset.
const char *const TechnologyByIndex[] = {"gsm", "umts", "lte"};

// This maps each registration name to its <stat>. The table order is also the order
// RegistrationNames lists.
const struct {
    const char *name;
    int stat;
} Registrations[] = {{"home", 1}, {"roaming", 5}, {"searching", 2}, {"denied", 3}, {"none", 0}, {"unknown", 4}};

// "=<n>" with n from 0 to max.
bool Setting(const QByteArray &args, int max, int *n)
{
    bool ok = false;
    *n = args.mid(1).toInt(&ok);
    // The size test allows exactly one digit after "=", so "=2" passes while "=", "=10" and "=-1"
    // fail. That makes max meaningful only up to 9.
    return args.startsWith('=') && args.size() == 2 && ok && *n >= 0 && *n <= max;
}

}  // namespace

QStringList TNetworkSettings::TechnologyNames()
{
    QStringList names;
    for (const char *n : TechnologyByIndex)
        names += QString::fromLatin1(n);
    return names;
}

QStringList TNetworkSettings::RegistrationNames()
{
    QStringList names;
    for (const auto &r : Registrations)
        names += QString::fromLatin1(r.name);
    return names;
}

bool TNetworkSettings::SetTechnology(const QString &name)
{
    const int at = int(TechnologyNames().indexOf(name));
    if (at < 0)
        return false;
    technology = Technology(at + 1);
    return true;
}

bool TNetworkSettings::SetRegistration(const QString &name)
{
    for (const auto &r : Registrations) {
        if (name == QLatin1String(r.name)) {
            registration = r.stat;
            return true;
        }
    }
    return false;
}

void TNetworkStatus::Restart()
{
    // Only the state the commands changed is reset; settings_ and the operator name stay.
    creg_ = cgreg_ = cereg_ = 0;
    copsFormat_ = 0;
}

int TNetworkStatus::AcT() const
{
    switch (settings_.technology) {
    case TNetworkSettings::Technology::Gsm:
        return 0;
    case TNetworkSettings::Technology::Umts:
        return 2;
    case TNetworkSettings::Technology::Lte:
        return 7;
    case TNetworkSettings::Technology::Unset:
        break;
    }
    // -1 stands for Unset, and callers then leave the <AcT> field out.
    return -1;
}

int TNetworkStatus::Stat(Sim sim) const
{
    // A locked SIM reports stat 0 and a busy one stat 2, whatever registration the settings hold.
    if (sim == Sim::Locked)
        return 0;
    if (sim == Sim::Busy)
        return 2;
    return settings_.registration;
}

// +CREG: <n>,<stat>[,<lac>,<ci>[,<AcT>]]: the location only with <n> 2 and
// a registration to give it of.
QByteArray TNetworkStatus::Registration(const QByteArray &name, int n, int stat) const
{
    QByteArray line = name + ": " + QByteArray::number(n) + "," + QByteArray::number(stat);
    // The location is given only with <n> 2 and a home (1) or roaming (5) stat. For example, n 2,
    // stat 1 and LTE give +CREG: 2,1,"1A2B","01A2B3C4",7, where LTE gets the 8-digit cell id.
    if (n == 2 && (stat == 1 || stat == 5)) {
        const bool lte = settings_.technology == TNetworkSettings::Technology::Lte;
        line += lte ? ",\"1A2B\",\"01A2B3C4\"" : ",\"1A2B\",\"3C4D\"";
        if (AcT() >= 0)
            line += "," + QByteArray::number(AcT());
    }
    return line;
}

// +CESQ: <rxlev>,<ber>,<rscp>,<ecno>,<rsrq>,<rsrp>, the measures of the
// technology in use from the same level as AT+CSQ, the others unknown.
QByteArray TNetworkStatus::Cesq() const
{
    if (settings_.signal == 99)
        return "+CESQ: 99,99,255,255,255,255";
    // With signal 17 this gives -79 dBm. That works out as rxlev 32 on GSM, RSCP 42 on UMTS
    // (-79+121) and RSRP 42 on LTE (-79-20+141), each clamped to its range.
    const int dbm = -113 + 2 * settings_.signal;
    switch (settings_.technology) {
    case TNetworkSettings::Technology::Umts:
        return "+CESQ: 99,99," + QByteArray::number(qBound(0, dbm + 121, 96)) + ",30,255,255";
    case TNetworkSettings::Technology::Lte:
        // RSRP, the level of one reference signal, some 20 dB under the
        // whole band's; RSRQ 20 is -10 dB.
        return "+CESQ: 99,99,255,255,20," + QByteArray::number(qBound(0, dbm - 20 + 141, 97));
    default:
        break;
    }
    return "+CESQ: " + QByteArray::number(qBound(0, dbm + 111, 63)) + ",0,255,255,255,255";
}

std::optional<QByteArray> TNetworkStatus::Execute(const QByteArray &u, Sim sim, QList<QByteArray> &info)
{
    // Without a technology, AT+CESQ and AT+CEREG are not offered and fall through to nullopt.
    const bool modern = settings_.technology != TNetworkSettings::Technology::Unset;
    const int stat = Stat(sim);
    if (u == "+CSQ") {
        info << "+CSQ: " + QByteArray::number(settings_.signal) + ",99";
        return Ok;
    }
    if (u == "+CSQ=?") {
        info << "+CSQ: (0-31,99),(0-7,99)";
        return Ok;
    }
    if (modern && u == "+CESQ") {
        info << Cesq();
        return Ok;
    }
    if (modern && u == "+CESQ=?") {
        info << "+CESQ: (0-63,99),(0-7,99),(0-96,255),(0-49,255),(0-34,255),(0-97,255)";
        return Ok;
    }
    struct {
        const char *name;
        int *n;
        bool offered;
    } const registrations[] = {{"+CREG", &creg_, true}, {"+CGREG", &cgreg_, true}, {"+CEREG", &cereg_, modern}};
    for (const auto &r : registrations) {
        const QByteArray name(r.name);
        // This skips an entry when the command merely begins with its name and goes on with some
        // other character. A bare "+CREG" passes this test with an empty rest, which Setting then
        // refuses with ERROR.
        if (!r.offered || !u.startsWith(name) || (u.size() > name.size() && u[name.size()] != '?' && u[name.size()] != '='))
            continue;
        const QByteArray rest = u.mid(name.size());
        if (rest == "?") {
            // Only an LTE phone is registered on E-UTRAN.
            const bool lte = settings_.technology == TNetworkSettings::Technology::Lte;
            // A non-LTE phone reports AT+CEREG? with stat 0 even when AT+CREG shows it registered.
            info << Registration(name, *r.n, name == "+CEREG" && !lte ? 0 : stat);
            return Ok;
        }
        if (rest == "=?") {
            info << name + ": (0-2)";
            return Ok;
        }
        int n = 0;
        // Only 0, 1 or 2 is accepted, and the stored <n> changes only on success.
        if (!Setting(rest, 2, &n))
            return Error;
        *r.n = n;
        return Ok;
    }
    const int act = AcT();
    const QByteArray actField = act >= 0 ? "," + QByteArray::number(act) : QByteArray();
    if (u == "+COPS?") {
        // When not registered, the answer is just the mode, with no operator.
        if (stat != 1 && stat != 5) {
            info << "+COPS: 0";
            return Ok;
        }
        // Format 2 gives the numeric code; 0 and 1 both give the name.
        const QByteArray name = copsFormat_ == 2 ? settings_.operatorCode : operatorName_;
        info << "+COPS: 0," + QByteArray::number(copsFormat_) + ",\"" + name + "\"" + actField;
        return Ok;
    }
    if (u == "+COPS=?") {
        info << "+COPS: (2,\"" + operatorName_ + "\",\"" + operatorName_ + "\",\"" + settings_.operatorCode + "\"" +
                    actField + "),,(0-4),(0-2)";
        return Ok;
    }
    if (u.startsWith("+COPS=")) {
        // <mode>[,<format>[,<oper>[,<AcT>]]]: the format is kept, the rest taken as it comes.
        const QList<QByteArray> fields = u.mid(6).split(',');
        bool ok = false;
        // An empty "+COPS=" fails toInt here and gets ERROR. The mode is checked but not kept.
        const int mode = fields[0].toInt(&ok);
        if (!ok || mode < 0 || mode > 4)
            return Error;
        if (fields.size() > 1) {
            const int format = fields[1].toInt(&ok);
            if (!ok || format < 0 || format > 2)
                return Error;
            // Only a valid format is stored; an <oper> or <AcT> after it is ignored.
            copsFormat_ = format;
        }
        return Ok;
    }
    // Nothing is returned so that the caller can hand the command to another handler.
    return std::nullopt;
}

}  // namespace simphone
