// What a message and its numbers must satisfy before any byte goes to the
// phone: the PDU carries each number as semi-octets of digits (at most 15,
// TS 23.040 9.1.2.5 and TS 24.008 10.5.4.7), and the GSM 7-bit default
// alphabet holds what the text may contain, 160 septets at most.
#pragma once

#include <string>

constexpr int MaxNumberDigits = 15;
constexpr int MaxSeptets = 160;

// True for 1..15 decimal digits and nothing else.
bool IsDialableNumber(const std::string &number);

// The characters of text (Windows-1252) that the GSM 7-bit alphabet and its
// extension table lack, each once, in order of first appearance.
std::string CharsOutsideGsmAlphabet(const std::string &text);
