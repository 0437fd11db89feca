/*
 * Maps between Windows-1252 bytes and Unicode code points. A 32-entry table covers 0x80..0x9F, and
 * every other byte is its own code point.
 */
#include "windows1252.h"

#include "ucs2text.h"

namespace {

// 0x80..0x9F; the rest of Windows-1252 is ISO 8859-1. Zero marks the five
// unassigned codes.
constexpr char16_t High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

}  // namespace

char32_t Windows1252Char(unsigned char byte)
{
    // A zero table entry falls through, so the byte maps to the code point of the same value.
    if (byte >= 0x80 && byte <= 0x9F && High[byte - 0x80] != 0)
        return High[byte - 0x80];
    return byte;
}

int Windows1252Byte(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return int(cp);
    // Searches 0x80..0x9F linearly through Windows1252Char. Each of the five unassigned bytes
    // therefore maps back from the code point of its own value.
    for (int i = 0; i < 32; ++i)
        if (Windows1252Char(static_cast<unsigned char>(0x80 + i)) == cp)
            return 0x80 + i;
    return -1;
}

std::string Windows1252ToUtf8(const std::string &bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char b : bytes)
        out += EncodeUtf8(Windows1252Char(static_cast<unsigned char>(b)));
    return out;
}
