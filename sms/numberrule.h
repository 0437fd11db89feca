// What a telephone number must be, for both programs and the encoder, and
// when two numbers are the same phone.
// A user types at most 15 digits: the longest international number (ITU-T
// E.164, and the called-party BCD number of TS 24.008 10.5.4.7). The address
// field itself holds up to 20 semi-octets (10 octets, TS 23.040 9.1.2.5), the
// most an encoder can write and a reader can meet.
#pragma once

#include <cstddef>
#include <string>

constexpr int MaxNumberDigits = 15;
constexpr int MaxAddressDigits = 20;

// True for 1..15 decimal digits and nothing else: what the window's boxes and
// vorsms's --to and --centre take.
bool IsDialableNumber(const std::string &number);

// True for 1..maxDigits decimal digits and nothing else.
bool IsDigitString(const std::string &number, int maxDigits);

// What vorsms's --to and --centre take, a number as people write it: 1..15
// decimal digits, alone (as the window takes them) or after one leading "+"
// (an international number, type of number 0x91 in the PDU). Blanks,
// dashes, letters, a "+" anywhere else and a lone "+" are not numbers.
bool IsCommandLineNumber(const std::string &number);

// Which numbers are the same phone. A report's TP-RA comes back as the
// network writes it (+447700900123), the user typed 447700900123 or
// 07700900123. The last nine digits decide, as most phones match contacts:
// the country code and a national 0 fall in front of them.
//   "+447700900123", "447700900123", "07700900123"  ->  "700900123"
//   "+44 7700-900123" (blanks and dashes aside)      ->  "700900123"
//   "333" (a short code: all its digits)             ->  "333"
//   "Bank", "BANK" (no digits: the name, lower case) ->  "bank"
//   "Info24" (letters and digits: the digits)        ->  "24"
//   "" (no number)                                   ->  ""
// The history stores this key with every message and report and matches by
// it, so it must not change for files already written.
constexpr std::size_t NumberKeyDigits = 9;
std::string NumberKey(const std::string &number);

// NumberKey(a) == NumberKey(b), nothing more, so a send waiting for its
// reports and the history agree on which message a report is for:
//   "447700900123" and "+447700900123", "07700900123"  the same
//   "447700900124" and "+447700900123"                 not
//   "123" and "+447700900123" (not its last nine)      not
//   "0123456" and "123456" (short: all digits count)   not
//   "+337700900123" and "+447700900123"                the same: the last
//       nine digits alike, the country code falls outside the key
//   "" and ""                                          the same; nothing is
//       sent to no number, so no report finds a message that way
bool SameNumber(const std::string &a, const std::string &b);
