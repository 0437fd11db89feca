/*
 * Walks a hex PDU octet by octet along the SMS-DELIVER or SMS-SUBMIT layout, skipping each field
 * without reading it, and reports the first framing problem as text. The Octets cursor throws a
 * Fault when a field runs past the end, and storedPduProblem catches it.
 */
#include "storedpdu.h"

#include "pdureader.h"
#include "septetpacking.h"

#include <cctype>

namespace {

struct Fault {
    QString what;
};

class Octets {
public:
    explicit Octets(const QByteArray &bytes) : bytes_(bytes) {}
    int take(const char *field)
    {
        if (at_ >= bytes_.size())
            throw Fault{QStringLiteral("ends before the %1").arg(QLatin1String(field))};
        return quint8(bytes_[at_++]);
    }
    void skip(int n, const char *field)
    {
        if (at_ + n > bytes_.size())
            throw Fault{QStringLiteral("ends inside the %1").arg(QLatin1String(field))};
        at_ += n;
    }
    int remaining() const { return int(bytes_.size()) - at_; }

private:
    QByteArray bytes_;
    int at_ = 0;
};

void skipAddress(Octets &r, const char *field)
{
    // The length counts digits, not octets: 11 digits fill (11+1)/2 = 6 octets after the type
    // octet.
    const int digits = r.take(field);
    if (digits > 20)
        throw Fault{QStringLiteral("%1 of %2 digits").arg(QLatin1String(field)).arg(digits)};
    r.take(field);  // type of address
    r.skip((digits + 1) / 2, field);
}

void skipUserData(Octets &r, quint8 dcs)
{
    const int udl = r.take("user-data length");
    // For example, 160 septets of packed 7-bit text take 140 octets, the most allowed, while an
    // 8-bit length of 141 is refused.
    const int octets = userDataOctets(dcs, udl);
    if (octets > 140)
        throw Fault{QStringLiteral("user-data length %1 is over 140 octets").arg(udl)};
    if (r.remaining() < octets)
        throw Fault{QStringLiteral("user data of %1 octets where its length needs %2").arg(r.remaining()).arg(octets)};
    r.skip(octets, "user data");
    if (r.remaining() > 0)
        throw Fault{QStringLiteral("%1 octets after the user data").arg(r.remaining())};
}

}  // namespace

int userDataOctets(quint8 dcs, int udl)
{
    bool compressed = false;
    const TUserDataCoding coding = UserDataCodingOf(dcs, &compressed);
    // Compressed text is counted in octets (TS 23.040 9.2.3.16).
    return coding == TUserDataCoding::Gsm7 && !compressed ? int(OctetsForSeptets(std::size_t(udl))) : udl;
}

QString storedPduProblem(const QByteArray &hex, MessageStatus status)
{
    // The digits are checked first, so fromHex, which skips characters it cannot read, only ever
    // gets an even run of hex digits.
    if (hex.isEmpty())
        return QStringLiteral("no PDU");
    if (hex.size() % 2)
        return QStringLiteral("odd number of hex digits");
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return QStringLiteral("'%1' is not a hex digit").arg(QLatin1Char(c));
    // Only the two REC statuses are checked as an SMS-DELIVER; every other status is checked as an
    // SMS-SUBMIT.
    const bool received = status == MessageStatus::RecUnread || status == MessageStatus::RecRead;
    try {
        Octets r(QByteArray::fromHex(hex));
        const int centre = r.take("service-centre length");
        // A length of 0 means there is no centre part, and nothing is skipped.
        if (centre > 11)
            throw Fault{QStringLiteral("service-centre length %1 is over 11 octets").arg(centre)};
        r.skip(centre, "service-centre address");
        const int first = r.take("first octet");
        // The message type is in the low two bits: 0 is SMS-DELIVER and 1 is SMS-SUBMIT.
        const int mti = first & 0x03;
        if (received && mti != 0)
            throw Fault{QStringLiteral("a received message needs an SMS-DELIVER, not message type %1").arg(mti)};
        if (!received && mti != 1)
            throw Fault{QStringLiteral("a stored outgoing message needs an SMS-SUBMIT, not message type %1").arg(mti)};
        if (received) {
            skipAddress(r, "originating address");
            r.take("protocol identifier");
            const quint8 dcs = quint8(r.take("data coding scheme"));
            r.skip(7, "service-centre time stamp");
            skipUserData(r, dcs);
        } else {
            r.take("message reference");
            skipAddress(r, "destination address");
            r.take("protocol identifier");
            const quint8 dcs = quint8(r.take("data coding scheme"));
            // TP-VPF is bits 3 and 4 of the first octet. 0 means no validity period, 2 a one-octet
            // relative one, and 1 or 3 seven octets; for example, a first octet of 0x11 gives 2.
            const int vpf = (first >> 3) & 0x03;
            r.skip(vpf == 0 ? 0 : vpf == 2 ? 1 : 7, "validity period");
            skipUserData(r, dcs);
        }
    } catch (const Fault &f) {
        return f.what;
    }
    return {};
}
