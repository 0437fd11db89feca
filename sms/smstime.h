// The time stamps of TS 23.040 9.2.3.11 (service-centre time stamp,
// discharge time, absolute validity period): seven octets of swapped
// semi-octets, year to second, then the zone in quarters of an hour with
// bit 3 of the last octet as its sign.
#pragma once

#include <string>
#include <vector>

struct TSmsTime {
    int year = 0;  // two digits, as sent
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int zoneQuarters = 0;       // signed offset from UTC
    bool zoneWest = false;      // the sign bit, set even on a zero offset
    bool fieldsDecimal = true;  // every digit of the six fields is 0..9
    bool zoneDecimal = true;
    bool inRange() const;       // decimal and a real month, day, hour, ...
};

// Reads seven octets; the caller makes sure they are there.
TSmsTime ReadSmsTime(const unsigned char *sevenOctets);

// The seven octets of a time; the fields are taken mod 100, the zone mod 80.
std::vector<unsigned char> EncodeSmsTime(const TSmsTime &time);

// "2024-03-05T14:07:09+02:00" (the year read as 20yy), or "" when the stamp
// is not a real time.
std::string SmsTimeIso(const TSmsTime &time);

// "24-03-05 14:07:09 UTC+02:00", the year as sent; "" when a field's digits
// are not decimal.
std::string SmsTimeWords(const TSmsTime &time);
