#include "deliverpdu.h"

namespace {

quint8 swapped(int twoDigits)
{
    return quint8(((twoDigits % 10) << 4) | (twoDigits / 10 % 10));
}

// Semi-octets, low nibble first, F filling the last one (9.1.2.3).
bool semiOctets(const QByteArray &digits, QByteArray *out)
{
    QByteArray nibbles;
    for (char c : digits) {
        if (c >= '0' && c <= '9')
            nibbles += char(c - '0');
        else if (c == '*')
            nibbles += char(0xA);
        else if (c == '#')
            nibbles += char(0xB);
        else
            return false;
    }
    if (nibbles.size() % 2)
        nibbles += char(0xF);
    for (int i = 0; i < nibbles.size(); i += 2)
        *out += char(quint8(nibbles[i]) | quint8(nibbles[i + 1]) << 4);
    return true;
}

// Letters, digits and the blank have the same codes in the GSM default
// alphabet as in ASCII.
bool packSeptets(const QByteArray &text, QByteArray *out)
{
    quint32 acc = 0;
    int bits = 0;
    for (char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
        if (!plain)
            return false;
        acc |= quint32(quint8(c)) << bits;
        bits += 7;
        while (bits >= 8) {
            *out += char(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0)
        *out += char(acc & 0xFF);
    return true;
}

bool isNumber(const QByteArray &address)
{
    const QByteArray digits = address.startsWith('+') ? address.mid(1) : address;
    if (digits.isEmpty())
        return false;
    for (char c : digits)
        if (!((c >= '0' && c <= '9') || c == '*' || c == '#'))
            return false;
    return true;
}

// 9.1.2.5: length in useful semi-octets, type of address, the value.
bool address(const QByteArray &text, QByteArray *out)
{
    QByteArray value;
    if (isNumber(text)) {
        const bool international = text.startsWith('+');
        const QByteArray digits = international ? text.mid(1) : text;
        if (digits.size() > 20 || !semiOctets(digits, &value))
            return false;
        *out += char(digits.size());
        *out += char(international ? 0x91 : 0x81);
    } else {
        // Type of number 101, alphanumeric; the length counts semi-octets.
        if (text.isEmpty() || text.size() > 11 || !packSeptets(text, &value))
            return false;
        *out += char((text.size() * 7 + 3) / 4);
        *out += char(0xD0);
    }
    *out += value;
    return true;
}

// TS 24.011 8.2.5.1 RP address as 27.005 puts it in front: length in octets.
bool centrePart(const QByteArray &centre, QByteArray *out)
{
    if (centre.isEmpty()) {
        *out += char(0);
        return true;
    }
    const bool international = centre.startsWith('+');
    QByteArray value;
    if (!semiOctets(international ? centre.mid(1) : centre, &value) || value.size() > 10)
        return false;
    *out += char(1 + value.size());
    *out += char(international ? 0x91 : 0x81);
    *out += value;
    return true;
}

}  // namespace

QByteArray timestampOctets(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    QByteArray out;
    for (int v : {d.year() % 100, d.month(), d.day(), t.hour(), t.minute(), t.second()})
        out += char(swapped(v));
    const int quarters = time.offsetFromUtc() / (15 * 60);
    quint8 zone = swapped(qAbs(quarters) % 80);
    if (quarters < 0)
        zone |= 0x08;
    out += char(zone);
    return out;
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
    if (!address(f.sender, &out))
        return {};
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
