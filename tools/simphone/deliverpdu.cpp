/*
 * Builds SMS-DELIVER PDUs as upper-case hex, with the centre part first. deliverPduHex writes the
 * parts in wire order: centre part, first octet, sender, PID, DCS, timestamp, TP-UDL and user
 * data. deliverFromSubmit finds the user data of an accepted SMS-SUBMIT and feeds it through
 * deliverPduHex. Any address that cannot be written, or a submit that does not match its decoding,
 * gives an empty array.
 */
#include "deliverpdu.h"

#include "octetbytes.h"

#include "addressfield.h"
#include "smstime.h"

namespace {

// TS 24.011 8.2.5.1 RP address as 27.005 puts it in front: length in octets.
bool centrePart(const QByteArray &centre, QByteArray *out)
{
    // No centre: a single zero length octet, and the TPDU follows at once.
    if (centre.isEmpty()) {
        *out += char(0);
        return true;
    }
    // For "+447700900123" the field holds a length, a type and six value octets; the length is
    // rewritten from 12 digits to 7 octets.
    std::vector<unsigned char> field;
    // Refused when encoding fails, when the type octet is alphanumeric, or when more than 10 value
    // octets follow the type.
    if (!EncodeAddressField(QString::fromLatin1(centre).toStdU32String(), field) || field[1] == Alphanumeric
        || field.size() - 2 > 10)
        return false;
    // The TP address field counts digits; the RP one counts the type and value octets.
    field[0] = static_cast<unsigned char>(field.size() - 1);
    *out += OctetBytes(field);
    return true;
}

}  // namespace

QByteArray timestampOctets(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    TSmsTime stamp;
    stamp.year = d.year() % 100;
    stamp.month = d.month();
    stamp.day = d.day();
    stamp.hour = t.hour();
    stamp.minute = t.minute();
    stamp.second = t.second();
    // Seconds from UTC counted in quarter hours: +2:00 gives 7200 / 900 = 8, and -3:30 gives -14.
    stamp.zoneQuarters = time.offsetFromUtc() / (15 * 60);
    return OctetBytes(EncodeSmsTime(stamp));
}

QByteArray deliverPduHex(const DeliverFields &f)
{
    QByteArray out;
    if (!centrePart(f.centre, &out))
        return {};
    // MTI 00 SMS-DELIVER; TP-MMS set: no more messages are waiting.
    quint8 first = 0x04;
    if (f.userDataHeader)
        first |= 0x40;
    if (f.replyPath)
        first |= 0x80;
    out += char(first);
    std::vector<unsigned char> sender;
    if (!EncodeAddressField(QString::fromLatin1(f.sender).toStdU32String(), sender))
        return {};
    out += OctetBytes(sender);
    out += char(f.protocolId);
    out += char(f.codingScheme);
    out += timestampOctets(f.timestamp);
    out += char(f.userDataLength);
    out += f.userData;
    return out.toHex().toUpper();
}

QByteArray deliverFromSubmit(const QByteArray &submitHex, const SubmitPdu &submit, const QByteArray &sender,
                             const QByteArray &centre, const QDateTime &now)
{
    const QByteArray octets = QByteArray::fromHex(submitHex);
    if (octets.isEmpty())
        return {};
    // Centre part, first octet, TP-MR, TP-DA, PID, DCS, TP-VP, then TP-UDL.
    const int udlAt = 1 + quint8(octets[0]) + 2 + 2 + (submit.recipientDigits + 1) / 2 + 2 + int(submit.validity.size());
    // The octet found must equal the decoded TP-UDL; otherwise submitHex is not the PDU that
    // submit was read from.
    if (udlAt >= octets.size() || quint8(octets[udlAt]) != submit.userDataLength)
        return {};
    DeliverFields f;
    f.centre = centre;
    f.sender = sender;
    f.protocolId = submit.protocolId;
    f.codingScheme = submit.codingScheme;
    f.userDataHeader = submit.userDataHeader;
    f.timestamp = now;
    f.userDataLength = submit.userDataLength;
    f.userData = octets.mid(udlAt + 1);
    return deliverPduHex(f);
}
