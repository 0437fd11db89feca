// The phone's clock (TS 27.007 8.15): +CCLK: "yy/MM/dd,hh:mm:ss±zz", zz the
// zone in quarter hours (TS 23.040 9.2.3.11's form as text), often without
// the zone, sometimes without quotes or with a four-digit year.
// Plain C++, no Qt.
#pragma once

#include <string>

struct TPhoneClock {
    bool readable = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;  // year in full: 2026
    bool zoned = false;
    int zoneMinutes = 0;  // east of UTC, when zoned
};

// yy is 2000 + yy; a date that does not exist (month 13, 31 April, 29
// February outside a leap year), an hour past 23 or a zone past ±14 hours
// is not readable.
TPhoneClock ReadPhoneClock(const std::string &line);

// ISO 8601: "2026-12-17T14:34:21+01:00", without the zone when the phone
// gave none ("2026-12-17T14:34:21"); "" when not readable.
std::string ClockIso8601(const TPhoneClock &clock);
