/*
 * Decodes the seven-octet time stamp into ISO 8601 text. It reads six two-digit fields stored as
 * swapped semi-octets, then a zone octet. It returns empty text when any nibble is not a decimal
 * digit or any field is out of range.
 */
#include "centretime.h"

QString CentreTimeIso(const QByteArray &octets)
{
    if (octets.size() != 7)
        return {};
    int v[6];
    for (int i = 0; i < 6; ++i) {
        const int o = quint8(octets[i]);
        if ((o & 0xF) > 9 || (o >> 4) > 9)
            return {};
        // The low nibble is the tens digit: octet 0x42 gives 24.
        v[i] = (o & 0xF) * 10 + (o >> 4);  // swapped semi-octets
    }
    if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59 || v[5] > 59)
        return {};
    // The zone in quarters of an hour; bit 3 of the octet is its sign.
    const int tz = quint8(octets[6]);
    if ((tz & 0x7) > 9 || (tz >> 4) > 9)
        return {};
    // Only the low three bits are tens, because bit 3 is the sign. Octet 0x80 gives 0 tens and 8
    // units, so 8 quarters, shown as +02:00.
    const int quarters = (tz & 0x07) * 10 + (tz >> 4);
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // The six-string arg fills %1 to %6; each later arg fills the lowest marker left, so %7 gets
    // the sign and %8 and %9 the zone's hours and minutes.
    return QStringLiteral("20%1-%2-%3T%4:%5:%6%7%8:%9")
        .arg(two(v[0]), two(v[1]), two(v[2]), two(v[3]), two(v[4]), two(v[5]))
        .arg((tz & 0x08) ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(two(quarters / 4), two(quarters % 4 * 15));
}
