// Unicode text for SMS: UTF-8 in, code points and UTF-16 units out (the
// UCS-2 alphabet of TS 23.038 7, with surrogate pairs beyond the BMP).
// Nothing here is lenient: a malformed byte is an error, never a '?'.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The code points of a UTF-8 text. Throws std::invalid_argument naming the
// byte offset of the first malformed, overlong, surrogate or out-of-range
// sequence.
std::vector<char32_t> DecodeUtf8(const std::string &utf8);

// One code point as UTF-8 (for messages naming a character).
std::string EncodeUtf8(char32_t cp);

// Appends cp as one UTF-16 unit, or a high + low surrogate pair beyond U+FFFF;
// returns how many units it took.
int AppendUtf16(char32_t cp, std::vector<char16_t> &units);

// A whole text as UTF-8.
std::string EncodeUtf8(const std::u32string &text);

// Big-endian UTF-16 units as a phone sends UCS-2 (TS 23.038 7); a surrogate
// pair is one character. A surrogate without its partner cannot be written
// as UTF-8: it becomes U+FFFD and is counted in loneSurrogates, so a reader
// can say so. An odd last octet is left out (the caller checks the length).
struct TUcs2Text {
    std::u32string text;
    int loneSurrogates = 0;
};
TUcs2Text DecodeUcs2(const unsigned char *octets, std::size_t count);

// "U+0416", "U+1F600": how error messages name a code point.
std::string CodePointLabel(char32_t cp);
