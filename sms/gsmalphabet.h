// The GSM 7-bit default alphabet of TS 23.038 6.2.1 and its extension table
// (6.2.1.1), both directions, for Unicode code points. The one copy of the
// tables: encoders, readers and the Windows-1252 views all look here.
// No lookalikes: a character the alphabet lacks is reported, never replaced.
#pragma once

#include <string>
#include <vector>

// The escape to the extension table (TS 23.038 6.2.1.1).
constexpr unsigned char GsmEscape = 0x1B;

// The character of basic code 0..127; 0 for the escape, which has none.
char32_t GsmBasicChar(unsigned code);

// The character of code after an escape, or 0 where the extension table
// leaves it undefined.
char32_t GsmExtensionChar(unsigned code);

// Writes the septets of cp to out and returns their count: 1 for the basic
// table, 2 (escape, code) for the extension table, 0 when the alphabet has
// no such character.
int GsmSeptetsOf(char32_t cp, unsigned char out[2]);

// Septets as a receiving entity shows them (TS 23.038 6.2.1.1): an escape
// followed by an undefined code shows the code's basic character, and two
// escapes in a row show a space. `unusual` counts those cases, which do not
// come back from GsmSeptetsOf; `danglingEscape` is set when the last septet
// is an escape with nothing after it (it shows nothing).
struct TGsmText {
    std::u32string text;
    int unusual = 0;
    bool danglingEscape = false;
};
TGsmText DecodeGsmSeptets(const std::vector<unsigned char> &septets);
