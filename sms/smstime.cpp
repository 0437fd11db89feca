/*
 * Converts TS 23.040 time stamps between their seven swapped semi-octets and TSmsTime, and formats
 * them as text. ReadSmsTime notes non-decimal digits in flags rather than refusing them, and each
 * formatter checks those flags and returns an empty string for a stamp it cannot show.
 */
#include "smstime.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The low nibble is the tens digit, so octet 0x42 reads as 24.
int swappedValue(unsigned char o) { return (o & 0xF) * 10 + (o >> 4); }
bool swappedDecimal(unsigned char o) { return (o & 0xF) <= 9 && (o >> 4) <= 9; }
unsigned char swapped(int twoDigits)
{
    // This is the inverse of swappedValue, so 24 becomes 0x42. Only the last two digits are kept.
    return static_cast<unsigned char>(((twoDigits % 10) << 4) | (twoDigits / 10 % 10));
}

std::string zoneText(int quarters, bool west)
{
    char buf[16];
    const int q = std::abs(quarters);
    // Quarters become hours and minutes, so 9 quarters give 02:15.
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", west ? '-' : '+', q / 4, q % 4 * 15);
    return buf;
}

}  // namespace

bool TSmsTime::inRange() const
{
    return fieldsDecimal && zoneDecimal && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23
           && minute <= 59 && second <= 59;
}

TSmsTime ReadSmsTime(const unsigned char *o)
{
    TSmsTime t;
    int *const fields[] = {&t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second};
    for (int i = 0; i < 6; ++i) {
        t.fieldsDecimal = t.fieldsDecimal && swappedDecimal(o[i]);
        *fields[i] = swappedValue(o[i]);
    }
    // Bit 3 of the zone octet is the sign, in the high digit's place.
    const unsigned char tz = o[6];
    t.zoneDecimal = (tz & 0x7) <= 9 && (tz >> 4) <= 9;
    // Bit 3 is masked out of the tens digit. For example, 0x48 is 4 quarters with the sign bit
    // set, which gives -4.
    const int quarters = (tz & 0x07) * 10 + (tz >> 4);
    t.zoneWest = tz & 0x08;
    t.zoneQuarters = t.zoneWest ? -quarters : quarters;
    return t;
}

std::vector<unsigned char> EncodeSmsTime(const TSmsTime &t)
{
    std::vector<unsigned char> out;
    for (const int v : {t.year, t.month, t.day, t.hour, t.minute, t.second})
        out.push_back(swapped(std::abs(v) % 100));
    // Taking the zone mod 80 keeps its tens digit at 7 or below, so it fits the three bits under
    // the sign.
    unsigned char zone = swapped(std::abs(t.zoneQuarters) % 80);
    // zoneWest alone sets the sign, so a read stamp with a zero offset keeps its sign bit when
    // encoded again.
    if (t.zoneQuarters < 0 || t.zoneWest)
        zone |= 0x08;
    out.push_back(zone);
    return out;
}

std::string SmsTimeIso(const TSmsTime &t)
{
    if (!t.inRange())
        return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "20%02d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf + zoneText(t.zoneQuarters, t.zoneWest);
}

std::string SmsTimeWords(const TSmsTime &t)
{
    // Only decimal digits are needed here, not a real date, unlike SmsTimeIso.
    if (!t.fieldsDecimal)
        return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d %02d:%02d:%02d UTC", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf + zoneText(t.zoneQuarters, t.zoneWest);
}
