// The GSM 7-bit default alphabet of TS 23.038 6.2.1 for Unicode text, and the
// septet packing of 6.1.2.1.1. No lookalikes: a character the alphabet lacks
// is reported, never replaced.
#pragma once

#include <vector>

// The escape to the extension table (TS 23.038 6.2.1.1).
constexpr unsigned char GsmEscape = 0x1B;

// Writes the septets of cp to out and returns their count: 1 for the basic
// table, 2 (escape, code) for the extension table, 0 when the alphabet has
// no such character.
int GsmSeptetsOf(char32_t cp, unsigned char out[2]);

// Packs septets little-endian, each at bit 7*i after fillBits zero bits, so
// the septets after a user-data header start on a septet boundary
// (TS 23.040 9.2.3.24). Spare bits of the last octet are zero.
std::vector<unsigned char> PackSeptets(const std::vector<unsigned char> &septets, int fillBits);
