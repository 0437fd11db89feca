/*
 * Parses a +CCLK time into a TPhoneClock and writes one back as ISO 8601. ReadPhoneClock moves one
 * index through the text with digits() and sign(), reads an optional zone in quarter hours, and
 * only then checks the calendar with daysIn. ClockIso8601 formats readable clocks only.
 */
#include "phoneclock.h"

#include "answerfields.h"

namespace {

// count digits at text[at...], moving at past them.
bool digits(const std::string &text, std::size_t &at, std::size_t count, int &value)
{
    // Checks the room left before substr, so a short text fails instead of reading past its end.
    if (text.size() - at < count)
        return false;
    if (!AnswerNumber(text.substr(at, count), value, int(count)))
        return false;
    at += count;
    return true;
}

bool sign(const std::string &text, std::size_t at, char c) { return at < text.size() && text[at] == c; }

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

std::string two(int v)
{
    return (v < 10 ? "0" : "") + std::to_string(v);
}

}  // namespace

TPhoneClock ReadPhoneClock(const std::string &line)
{
    TPhoneClock c;
    std::string rest;
    if (!AnswerAfterName(line, "+CCLK", rest))
        return c;
    std::string t;
    if (!AnswerString(rest, t))
        return c;
    t = AnswerTrimmed(t);
    std::size_t at = 0;
    // A '/' at index 4 marks a four-digit year: "2026/12/17,..." against "26/12/17,...".
    const bool fullYear = t.size() > 4 && t[4] == '/';
    if (!digits(t, at, fullYear ? 4 : 2, c.year))
        return TPhoneClock{};
    if (!fullYear)
        c.year += 2000;
    // Each sign call moves past its character even on a mismatch; a mismatch fails the whole
    // parse, so the index is not used again.
    if (!sign(t, at++, '/') || !digits(t, at, 2, c.month) || !sign(t, at++, '/') || !digits(t, at, 2, c.day) ||
        !sign(t, at++, ',') || !digits(t, at, 2, c.hour) || !sign(t, at++, ':') || !digits(t, at, 2, c.minute) ||
        !sign(t, at++, ':') || !digits(t, at, 2, c.second))
        return TPhoneClock{};
    if (at < t.size()) {
        const char s = t[at++];
        int quarters = 0;
        // The zone takes one or two digits after its sign: "+4" and "+04" both give 4 quarters, 60
        // minutes.
        if ((s != '+' && s != '-') || t.size() - at < 1 || t.size() - at > 2 || !digits(t, at, t.size() - at, quarters))
            return TPhoneClock{};
        // 56 quarters is 14 hours, the furthest zone accepted.
        if (quarters > 56)
            return TPhoneClock{};
        c.zoned = true;
        c.zoneMinutes = (s == '-' ? -15 : 15) * quarters;
    }
    // Checked after the zone is read, so a bad date fails even with a good zone; 29 February
    // passes only in a leap year.
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > daysIn(c.year, c.month) || c.hour > 23 || c.minute > 59 ||
        c.second > 59)
        return TPhoneClock{};
    c.readable = true;
    return c;
}

std::string ClockIso8601(const TPhoneClock &c)
{
    if (!c.readable)
        return std::string();
    std::string year = std::to_string(c.year);
    // Pads a year below four digits, which only the four-digit form can give, such as "0999".
    year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
    std::string out = year + "-" + two(c.month) + "-" + two(c.day) + "T" + two(c.hour) + ":" +
                      two(c.minute) + ":" + two(c.second);
    if (c.zoned) {
        const int m = c.zoneMinutes < 0 ? -c.zoneMinutes : c.zoneMinutes;
        // -22 quarters is -330 minutes: 330 / 60 is 5 and 330 % 60 is 30, so "-05:30".
        out += (c.zoneMinutes < 0 ? "-" : "+") + two(m / 60) + ":" + two(m % 60);
    }
    return out;
}
