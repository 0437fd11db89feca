/*
 * Converts ISO 8601 text to seconds since the epoch and formats the present moment in the same
 * form. Times with Z or an offset are computed by plain date arithmetic, independent of the local
 * zone. Times without an offset go through mktime and so follow the machine's zone and daylight
 * saving.
 */
#include "historytime.h"

#include <cstdio>
#include <ctime>

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(int y, int m, int d)
{
    // January and February count as the end of the previous year. Example 1970-01-01: y=1969,
    // era=4, yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 = 0.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return std::int64_t(era) * 146097 + doe - 719468;
}

bool digitsAt(const std::string &s, std::size_t at, std::size_t n, int &value)
{
    // This fails on short text as well as on a non-digit, so callers can test bounds and digits in
    // one call.
    if (at + n > s.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<std::int64_t> IsoEpoch(const std::string &text)
{
    int year, month, day, hour = 0, minute = 0, second = 0;
    // The size is checked before text[4] and text[7] are indexed. The day is only limited to
    // 1..31, not per month.
    if (!digitsAt(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || !digitsAt(text, 5, 2, month) ||
        text[7] != '-' || !digitsAt(text, 8, 2, day) || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    std::size_t at = 10;
    if (at < text.size()) {
        if ((text[at] != 'T' && text[at] != ' ') || !digitsAt(text, at + 1, 2, hour) || text.size() < at + 6 ||
            text[at + 3] != ':' || !digitsAt(text, at + 4, 2, minute))
            return std::nullopt;
        // The seconds are optional: "10:15" passes with second 0.
        at += 6;
        if (at < text.size() && text[at] == ':') {
            if (!digitsAt(text, at + 1, 2, second))
                return std::nullopt;
            at += 3;
        }
        // A second of 60 is accepted for a leap second.
        if (hour > 23 || minute > 59 || second > 60)
            return std::nullopt;
    }
    if (at == text.size()) {
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        // A value of -1 lets mktime decide whether daylight saving applies on that date.
        local.tm_isdst = -1;
        const std::time_t t = std::mktime(&local);
        if (t == std::time_t(-1))
            return std::nullopt;
        return std::int64_t(t);
    }
    int offset = 0;
    if (text[at] == 'Z' && at + 1 == text.size()) {
        offset = 0;
    } else {
        int oh, om;
        if ((text[at] != '+' && text[at] != '-') || text.size() != at + 6 || !digitsAt(text, at + 1, 2, oh) ||
            text[at + 3] != ':' || !digitsAt(text, at + 4, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        // Example "+01:00": oh=1, om=0, offset=3600. It is subtracted below, so 10:15:02+01:00
        // becomes 09:15:02 UTC.
        offset = (oh * 60 + om) * 60 * (text[at] == '-' ? -1 : 1);
    }
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
}

std::string IsoNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    // tm_gmtoff is seconds east of UTC. Example -19800 gives -330 minutes, which prints as
    // "-05:30".
    const long offset = local.tm_gmtoff / 60;
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', (offset < 0 ? -offset : offset) / 60,
                  (offset < 0 ? -offset : offset) % 60);
    return std::string(stamp) + zone;
}
