// What a telephone number must be, for both programs and the encoder.
// A user types at most 15 digits: the longest international number (ITU-T
// E.164, and the called-party BCD number of TS 24.008 10.5.4.7). The address
// field itself holds up to 20 semi-octets (10 octets, TS 23.040 9.1.2.5), the
// most an encoder can write and a reader can meet.
#pragma once

#include <string>

constexpr int MaxNumberDigits = 15;
constexpr int MaxAddressDigits = 20;

// True for 1..15 decimal digits and nothing else: what the window's boxes and
// vorsms's --to and --centre take.
bool IsDialableNumber(const std::string &number);

// True for 1..maxDigits decimal digits and nothing else.
bool IsDigitString(const std::string &number, int maxDigits);
