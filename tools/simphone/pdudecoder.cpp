#include "pdudecoder.h"

#include "gsmdefaultalphabet.h"

namespace {

constexpr int MaxCentreOctets = 11;  // type + 10 octets of digits (TS 24.011 RP-SC address)
constexpr int MaxAddressDigits = 20;  // TS 23.040 9.1.2.5: at most 10 octets of semi-octets
constexpr int MaxSeptets = 160;
constexpr int MaxOctets = 140;

// Thrown inside the decoder only and turned into a result before decode() returns.
struct Fault {
    PduError error;
    QString message;
    int octet;
};

class OctetReader {
public:
    explicit OctetReader(const QByteArray &octets) : octets_(octets) {}

    int position() const { return pos_; }
    int remaining() const { return int(octets_.size()) - pos_; }

    quint8 take(const char *field)
    {
        need(1, field);
        return quint8(octets_[pos_++]);
    }
    QByteArray take(int n, const char *field)
    {
        need(n, field);
        QByteArray out = octets_.mid(pos_, n);
        pos_ += n;
        return out;
    }

private:
    void need(int n, const char *field) const
    {
        if (remaining() < n)
            throw Fault{PduError::Truncated,
                        QStringLiteral("PDU ends in the %1 (octet %2 of %3)")
                            .arg(QLatin1String(field)).arg(pos_ + 1).arg(octets_.size()),
                        pos_};
    }
    const QByteArray &octets_;
    int pos_ = 0;
};

// Upper case in the octet's digits only, not in the message around them.
QString hexOctet(int v)
{
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

QByteArray hexToOctets(const QByteArray &hex)
{
    for (int i = 0; i < hex.size(); ++i) {
        const char c = hex[i];
        const bool isHex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!isHex)
            throw Fault{PduError::BadHex,
                        QStringLiteral("character %1 (code %2) is not a hex digit")
                            .arg(i + 1).arg(int(quint8(c))),
                        i / 2};
    }
    if (hex.size() % 2 != 0)
        throw Fault{PduError::OddLength,
                    QStringLiteral("odd number of hex digits (%1)").arg(hex.size()),
                    int(hex.size()) / 2};
    return QByteArray::fromHex(hex);
}

// TS 24.008 10.5.4.7 BCD digits as 23.040 uses them in addresses.
QChar semiOctetChar(int nibble)
{
    static const char digits[] = "0123456789*#abc";
    return QChar::fromLatin1(digits[nibble]);
}

// digitCount < 0: the count is not given (service-centre part), so only a
// final high-nibble filler may end the digits.
QString semiOctets(const QByteArray &octets, int digitCount, int firstOctet, const char *field)
{
    const int nibbles = int(octets.size()) * 2;
    int useful = digitCount;
    if (useful < 0)
        useful = (nibbles > 0 && (quint8(octets.back()) >> 4) == 0xF) ? nibbles - 1 : nibbles;
    QString out;
    for (int i = 0; i < nibbles; ++i) {
        const int nibble = (quint8(octets[i / 2]) >> ((i % 2) * 4)) & 0xF;
        const bool filler = nibble == 0xF;
        if (i < useful && filler)
            throw Fault{PduError::BadAddress,
                        QStringLiteral("filler F inside the %1, digit %2").arg(QLatin1String(field)).arg(i + 1),
                        firstOctet + i / 2};
        if (i >= useful && !filler)
            throw Fault{PduError::BadAddress,
                        QStringLiteral("%1 has digit %2 where the filler F belongs")
                            .arg(QLatin1String(field)).arg(QString::number(nibble, 16).toUpper()),
                        firstOctet + i / 2};
        if (i < useful)
            out += semiOctetChar(nibble);
    }
    return out;
}

int typeOfNumber(quint8 type) { return (type >> 4) & 0x7; }

QString withPrefix(quint8 type, const QString &digits)
{
    return typeOfNumber(type) == 1 ? QStringLiteral("+") + digits : digits;
}

void checkTypeOctet(quint8 type, int octet, const char *field)
{
    if (!(type & 0x80))
        throw Fault{PduError::BadAddress,
                    QStringLiteral("%1 type %2 lacks the extension bit 8")
                        .arg(QLatin1String(field), hexOctet(type)),
                    octet};
}

// Septets packed from bit 0 of the first octet on (TS 23.038 6.1.2.1.1).
int septetAt(const QByteArray &ud, int index)
{
    const int bit = index * 7;
    const int byte = bit / 8, shift = bit % 8;
    int value = quint8(ud[byte]) >> shift;
    if (shift > 1 && byte + 1 < ud.size())
        value |= quint8(ud[byte + 1]) << (8 - shift);
    return value & 0x7F;
}

bool bitsZero(const QByteArray &octets, int fromBit, int toBit)
{
    for (int b = fromBit; b < toBit; ++b)
        if ((quint8(octets[b / 8]) >> (b % 8)) & 1)
            return false;
    return true;
}

// TS 23.038 4: the alphabet of the groups read here; false for compressed
// text and the reserved groups.
bool codingOf(quint8 dcs, UserDataCoding &coding)
{
    const int group = dcs >> 4;
    if (group <= 0x7) {  // general data coding, with or without automatic deletion
        if (dcs & 0x20)
            return false;  // compressed
        switch ((dcs >> 2) & 0x3) {
        case 0: coding = UserDataCoding::Gsm7; return true;
        case 1: coding = UserDataCoding::EightBit; return true;
        case 2: coding = UserDataCoding::Ucs2; return true;
        default: return false;
        }
    }
    if (group == 0xC || group == 0xD) {  // message waiting, default alphabet
        coding = UserDataCoding::Gsm7;
        return true;
    }
    if (group == 0xE) {  // message waiting, UCS-2
        coding = UserDataCoding::Ucs2;
        return true;
    }
    if (group == 0xF) {  // data coding / message class
        coding = (dcs & 0x04) ? UserDataCoding::EightBit : UserDataCoding::Gsm7;
        return true;
    }
    return false;  // reserved groups
}

QString alphanumericAddress(const QByteArray &octets, int semiOctetCount)
{
    const int septets = semiOctetCount * 4 / 7;
    QByteArray codes;
    for (int i = 0; i < septets; ++i)
        codes += char(septetAt(octets, i));
    return gsm7::decodeSeptets(codes);
}

// TS 23.040 9.2.3.24: IEI, length, data, repeated. The concatenation
// elements (9.2.3.24.1, .8) must have their length and a part in 1..total.
Concatenation readHeaderElements(const QByteArray &header, int firstOctet)
{
    Concatenation c;
    int i = 0;
    while (i < header.size()) {
        if (i + 2 > header.size() || i + 2 + quint8(header[i + 1]) > header.size())
            throw Fault{PduError::BadUserDataHeader,
                        QStringLiteral("user-data header element at header octet %1 overruns the header")
                            .arg(i + 1),
                        firstOctet + i};
        const int iei = quint8(header[i]), length = quint8(header[i + 1]);
        if (iei == 0x00 || iei == 0x08) {
            const bool wide = iei == 0x08;
            if (length != (wide ? 4 : 3))
                throw Fault{PduError::BadUserDataHeader,
                            QStringLiteral("concatenation element %1 has length %2, not %3")
                                .arg(hexOctet(iei)).arg(length).arg(wide ? 4 : 3),
                            firstOctet + i + 1};
            const int at = i + 2 + (wide ? 2 : 1);
            const int total = quint8(header[at]), part = quint8(header[at + 1]);
            if (total == 0)
                throw Fault{PduError::BadUserDataHeader,
                            QStringLiteral("concatenation element says 0 parts"), firstOctet + at};
            if (part == 0 || part > total)
                throw Fault{PduError::BadUserDataHeader,
                            QStringLiteral("concatenation part %1 is outside 1..%2").arg(part).arg(total),
                            firstOctet + at + 1};
            c.wideReference = wide;
            c.reference = wide ? quint8(header[i + 2]) << 8 | quint8(header[i + 3]) : quint8(header[i + 2]);
            c.total = total;
            c.part = part;
        }
        i += 2 + length;
    }
    return c;
}

template <class Pdu>
void readCentre(OctetReader &r, Pdu &pdu)
{
    const int length = r.take("service-centre length");
    if (length == 0)
        return;
    if (length > MaxCentreOctets)
        throw Fault{PduError::BadSmscLength,
                    QStringLiteral("service-centre length %1 is over %2 octets").arg(length).arg(MaxCentreOctets),
                    0};
    const int typeAt = r.position();
    const quint8 type = r.take("service-centre type of address");
    checkTypeOctet(type, typeAt, "service-centre address");
    const int digitsAt = r.position();
    const QByteArray digits = r.take(length - 1, "service-centre address");
    pdu.centreType = type;
    pdu.centre = withPrefix(type, semiOctets(digits, -1, digitsAt, "service-centre address"));
}

void readFirstOctet(OctetReader &r, SubmitPdu &pdu)
{
    const int at = r.position();
    const quint8 fo = r.take("first octet");
    if ((fo & 0x3) != 0x1)
        throw Fault{PduError::NotSubmit,
                    QStringLiteral("message type %1 is not SMS-SUBMIT (first octet %2)")
                        .arg(fo & 0x3).arg(hexOctet(fo)),
                    at};
    pdu.firstOctet = fo;
    pdu.rejectDuplicates = fo & 0x04;
    pdu.validityFormat = ValidityFormat((fo >> 3) & 0x3);  // enum follows the TP-VPF bit values
    pdu.statusReportRequest = fo & 0x20;
    pdu.userDataHeader = fo & 0x40;
    pdu.replyPath = fo & 0x80;
}

struct Address {
    QString text;
    int digits = 0;
    quint8 type = 0;
};

// TS 23.040 9.1.2.5; role is "destination" or "originating".
Address readAddress(OctetReader &r, const QString &role)
{
    const QByteArray length = (role + QStringLiteral(" length")).toLatin1();
    const QByteArray typeField = (role + QStringLiteral(" type of address")).toLatin1();
    const QByteArray field = (role + QStringLiteral(" address")).toLatin1();
    const int lengthAt = r.position();
    const int digits = r.take(length.constData());
    if (digits > MaxAddressDigits)
        throw Fault{PduError::BadAddress,
                    QStringLiteral("%1 length %2 is over %3 digits").arg(role).arg(digits).arg(MaxAddressDigits),
                    lengthAt};
    const int typeAt = r.position();
    const quint8 type = r.take(typeField.constData());
    checkTypeOctet(type, typeAt, field.constData());
    const int digitsAt = r.position();
    const QByteArray octets = r.take((digits + 1) / 2, field.constData());
    Address a;
    a.digits = digits;
    a.type = type;
    a.text = typeOfNumber(type) == 5 ? alphanumericAddress(octets, digits)
                                     : withPrefix(type, semiOctets(octets, digits, digitsAt, field.constData()));
    return a;
}

void readDestination(OctetReader &r, SubmitPdu &pdu)
{
    const Address a = readAddress(r, QStringLiteral("destination"));
    pdu.recipientDigits = a.digits;
    pdu.recipientType = a.type;
    pdu.recipient = a.text;
}

UserDataCoding checkedCoding(quint8 dcs, int at, Alphabets alphabets)
{
    UserDataCoding coding = UserDataCoding::Gsm7;
    if (!codingOf(dcs, coding))
        throw Fault{PduError::UnsupportedDcs,
                    QStringLiteral("data coding scheme %1 is compressed or reserved").arg(hexOctet(dcs)), at};
    if (alphabets == Alphabets::GsmOnly && coding != UserDataCoding::Gsm7)
        throw Fault{PduError::UnsupportedDcs,
                    QStringLiteral("data coding scheme %1 is not the GSM 7-bit default alphabet")
                        .arg(hexOctet(dcs)),
                    at};
    return coding;
}

void checkNothingAfter(const OctetReader &r)
{
    if (r.remaining() > 0)
        throw Fault{PduError::TrailingGarbage,
                    QStringLiteral("%1 octets after the user data").arg(r.remaining()), r.position()};
}

// Big-endian UTF-16 code units (TS 23.038 7); a surrogate pair stays one.
QString ucs2Text(const QByteArray &octets)
{
    QString out;
    for (int i = 0; i + 1 < octets.size(); i += 2)
        out += QChar(char16_t(quint8(octets[i]) << 8 | quint8(octets[i + 1])));
    return out;
}

template <class Pdu>
void readUserData(OctetReader &r, Pdu &pdu)
{
    const bool septetsCounted = pdu.coding == UserDataCoding::Gsm7;
    const int udlAt = r.position();
    const int udl = r.take("user-data length");
    const int most = septetsCounted ? MaxSeptets : MaxOctets;
    if (udl > most)
        throw Fault{PduError::UdlTooLong,
                    QStringLiteral("user-data length %1 is over %2 %3")
                        .arg(udl).arg(most).arg(septetsCounted ? QStringLiteral("septets") : QStringLiteral("octets")),
                    udlAt};
    pdu.userDataLength = udl;
    const int needed = septetsCounted ? (udl * 7 + 7) / 8 : udl;
    const int udAt = r.position();
    if (r.remaining() < needed)
        throw Fault{PduError::UserDataShort,
                    QStringLiteral("user data has %1 octets, %2 %3 need %4")
                        .arg(r.remaining()).arg(udl)
                        .arg(septetsCounted ? QStringLiteral("septets") : QStringLiteral("octets")).arg(needed),
                    udAt + r.remaining()};
    const QByteArray ud = r.take(needed, "user data");

    int headerOctets = 0;
    if (pdu.userDataHeader) {
        const int udhl = needed > 0 ? quint8(ud[0]) : 0;
        headerOctets = udhl + 1;
        const int headerUnits = septetsCounted ? (headerOctets * 8 + 6) / 7 : headerOctets;
        if (needed == 0 || headerOctets > needed || headerUnits > udl)
            throw Fault{PduError::BadUserDataHeader,
                        QStringLiteral("user-data header of %1 octets does not fit %2 %3")
                            .arg(headerOctets).arg(udl)
                            .arg(septetsCounted ? QStringLiteral("septets") : QStringLiteral("octets")),
                        udAt};
        pdu.header = ud.mid(1, udhl);
        pdu.concatenation = readHeaderElements(pdu.header, udAt + 1);
    }

    if (pdu.coding == UserDataCoding::EightBit) {
        pdu.data = ud.mid(headerOctets);
        return;
    }
    if (pdu.coding == UserDataCoding::Ucs2) {
        const QByteArray units = ud.mid(headerOctets);
        if (units.size() % 2 != 0)
            throw Fault{PduError::OddUcs2,
                        QStringLiteral("UCS-2 text of %1 octets, not whole 2-octet characters").arg(units.size()),
                        udAt + needed - 1};
        pdu.text = ucs2Text(units);
        return;
    }

    // 7-bit: the header and its fill bits up to a septet boundary come first.
    const int firstSeptet = pdu.userDataHeader ? (headerOctets * 8 + 6) / 7 : 0;
    if (pdu.userDataHeader)
        pdu.fillBitsZero = bitsZero(ud, headerOctets * 8, firstSeptet * 7);
    pdu.fillBitsZero = pdu.fillBitsZero && bitsZero(ud, udl * 7, needed * 8);

    QByteArray septets;
    for (int i = firstSeptet; i < udl; ++i)
        septets += char(septetAt(ud, i));
    bool dangling = false;
    pdu.text = gsm7::decodeSeptets(septets, &dangling);
    if (dangling)
        throw Fault{PduError::DanglingEscape,
                    QStringLiteral("text ends in an escape (septet %1) with no code after it").arg(udl),
                    udAt + needed - 1};
}

}  // namespace

PduDecodeResult PduDecoder::decode(const QByteArray &hex, int expectedTpduOctets, CentrePart centre,
                                   Alphabets alphabets)
{
    PduDecodeResult result;
    try {
        const QByteArray octets = hexToOctets(hex);
        OctetReader r(octets);
        SubmitPdu &pdu = result.pdu;

        if (centre == CentrePart::Present)
            readCentre(r, pdu);
        const int tpduStart = r.position();
        readFirstOctet(r, pdu);
        pdu.reference = r.take("message reference");
        readDestination(r, pdu);
        pdu.protocolId = r.take("protocol identifier");
        const int dcsAt = r.position();
        pdu.codingScheme = r.take("data coding scheme");
        switch (pdu.validityFormat) {
        case ValidityFormat::None: break;
        case ValidityFormat::Relative: pdu.validity = r.take(1, "validity period"); break;
        case ValidityFormat::Enhanced:
        case ValidityFormat::Absolute: pdu.validity = r.take(7, "validity period"); break;
        }
        // Checked after the header fields so a short PDU is reported as such first.
        pdu.coding = checkedCoding(pdu.codingScheme, dcsAt, alphabets);
        readUserData(r, pdu);
        checkNothingAfter(r);
        pdu.tpduOctets = r.position() - tpduStart;
        if (expectedTpduOctets >= 0 && expectedTpduOctets != pdu.tpduOctets)
            throw Fault{PduError::WrongCount,
                        QStringLiteral("AT+CMGS announced %1 octets, the TPDU has %2")
                            .arg(expectedTpduOctets).arg(pdu.tpduOctets),
                        tpduStart};
    } catch (const Fault &f) {
        result.error = f.error;
        result.message = f.message;
        result.octet = f.octet;
    }
    return result;
}

DeliverDecodeResult PduDecoder::decodeDeliver(const QByteArray &hex, CentrePart centre, Alphabets alphabets)
{
    DeliverDecodeResult result;
    try {
        const QByteArray octets = hexToOctets(hex);
        OctetReader r(octets);
        DeliverPdu &pdu = result.pdu;

        if (centre == CentrePart::Present)
            readCentre(r, pdu);
        const int tpduStart = r.position();
        const quint8 fo = r.take("first octet");
        if ((fo & 0x3) != 0x0)
            throw Fault{PduError::NotDeliver,
                        QStringLiteral("message type %1 is not SMS-DELIVER (first octet %2)")
                            .arg(fo & 0x3).arg(hexOctet(fo)),
                        tpduStart};
        pdu.firstOctet = fo;
        pdu.moreMessagesWaiting = !(fo & 0x04);
        pdu.loopPrevention = fo & 0x08;
        pdu.statusReportIndication = fo & 0x20;
        pdu.userDataHeader = fo & 0x40;
        pdu.replyPath = fo & 0x80;

        const Address sender = readAddress(r, QStringLiteral("originating"));
        pdu.sender = sender.text;
        pdu.senderDigits = sender.digits;
        pdu.senderType = sender.type;
        pdu.protocolId = r.take("protocol identifier");
        const int dcsAt = r.position();
        pdu.codingScheme = r.take("data coding scheme");
        pdu.timestamp = r.take(7, "service-centre time stamp");
        pdu.coding = checkedCoding(pdu.codingScheme, dcsAt, alphabets);
        readUserData(r, pdu);
        checkNothingAfter(r);
        pdu.tpduOctets = r.position() - tpduStart;
    } catch (const Fault &f) {
        result.error = f.error;
        result.message = f.message;
        result.octet = f.octet;
    }
    return result;
}
