/*
 * Packs and unpacks USSD text as GSM 7-bit septets in upper-case hex. SeptetOf and CharOf are the
 * two directions of one small table: characters whose code is the same in both alphabets, plus a
 * few mapped ones. Ucs2Hex is the separate two-octet form.
 */
#include "ussdpacking.h"

#include <QList>

#include <cctype>

namespace simphone {

namespace {

constexpr int Cr = 0x0D;

// The default alphabet's code of c, -1 outside the set this packer knows.
int SeptetOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'@')
        return 0x00;
    if (u == u'$')
        return 0x02;
    if (u == u'_')
        return 0x11;
    if (u == u'\n' || u == u'\r')
        return int(u);
    const bool shared = (u >= 0x20 && u <= 0x23) || (u >= 0x25 && u <= 0x3F) || (u >= 0x41 && u <= 0x5A) ||
                        (u >= 0x61 && u <= 0x7A);
    return shared ? int(u) : -1;
}

// The round trip rejects ASCII codes that mean something else in the 7-bit alphabet. For example,
// SeptetOf('$') is 0x02, not 0x24, so septet 0x24 gives a null QChar.
QChar CharOf(int septet)
{
    switch (septet) {
    case 0x00:
        return u'@';
    case 0x02:
        return u'$';
    case 0x11:
        return u'_';
    default:
        break;
    }
    return SeptetOf(QChar(septet)) == septet ? QChar(septet) : QChar();
}

}  // namespace

std::optional<QByteArray> PackUssd(const QString &text)
{
    QList<int> septets;
    for (QChar c : text) {
        const int s = SeptetOf(c);
        if (s < 0)
            return std::nullopt;
        septets += s;
    }
    // Seven spare bits at the end would read as one more septet: a CR fills
    // them; a CR of the text on an octet boundary gets a second one.
    if (septets.size() % 8 == 7 || (septets.size() % 8 == 0 && !septets.isEmpty() && septets.last() == Cr))
        septets += Cr;
    QByteArray octets;
    int bits = 0, acc = 0;
    // Septets go in least significant bit first: "Hi" (0x48, 0x69) packs to C8 34, with the low
    // bit of 'i' at the top of the first octet.
    for (int s : septets) {
        acc |= s << bits;
        bits += 7;
        while (bits >= 8) {
            octets += char(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0)
        octets += char(acc & 0xFF);
    return octets.toHex().toUpper();
}

std::optional<QString> UnpackUssd(const QByteArray &hex)
{
    if (hex.isEmpty() || hex.size() % 2)
        return std::nullopt;
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    const QByteArray octets = QByteArray::fromHex(hex);
    // Every 7 octets hold 8 septets: 7 octets give a count of 8, and 2 octets give 2.
    const int count = int(octets.size()) * 8 / 7;
    QString text;
    for (int i = 0; i < count; ++i) {
        const int bit = i * 7;
        int v = quint8(octets[bit / 8]) >> (bit % 8);
        // A septet that starts at bit 2 or later of an octet spills into the next octet, when
        // there is one.
        if (bit % 8 > 1 && bit / 8 + 1 < octets.size())
            v |= quint8(octets[bit / 8 + 1]) << (8 - bit % 8);
        v &= 0x7F;
        if (i == count - 1 && v == Cr && octets.size() % 7 == 0)
            break;  // the fill of the last octet
        const QChar c = CharOf(v);
        if (c.isNull())
            return std::nullopt;
        text += c;
    }
    return text;
}

// Each UTF-16 unit becomes two octets, high octet first: "A" gives 0041.
QByteArray Ucs2Hex(const QString &text)
{
    QByteArray octets;
    for (QChar c : text) {
        octets += char(c.unicode() >> 8);
        octets += char(c.unicode() & 0xFF);
    }
    return octets.toHex().toUpper();
}

}  // namespace simphone
