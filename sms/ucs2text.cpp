/*
 * Converts between UTF-8 bytes, Unicode code points, big-endian UTF-16 octets and UTF-16 units,
 * and names a code point as a U+ label. DecodeUtf8 rejects bad input by throwing
 * std::invalid_argument through malformedAt, so a caller gets either every code point or none.
 * DecodeUcs2 is more forgiving: it turns an unpaired surrogate into U+FFFD and counts it in the
 * result. EncodeUtf8 and AppendUtf16 write code points back out, and no function keeps state
 * between calls.
 */
#include "ucs2text.h"

#include <cstdio>
#include <stdexcept>

namespace {

// Every caller passes the offset of the sequence's lead byte, so the message names where the bad
// sequence starts, not the bad continuation byte itself.
[[noreturn]] void malformedAt(std::size_t offset)
{
    throw std::invalid_argument("the text is not valid UTF-8 (byte " + std::to_string(offset) + ")");
}

} // namespace

std::vector<char32_t> DecodeUtf8(const std::string &utf8)
{
    std::vector<char32_t> out;
    // One slot per byte is an upper bound, because each code point takes at least one byte.
    out.reserve(utf8.size());
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        int extra;
        char32_t cp;
        char32_t least;  // smallest code point that needs this length
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1; cp = lead & 0x1F; least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2; cp = lead & 0x0F; least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3; cp = lead & 0x07; least = 0x10000;
        } else {
            malformedAt(i);  // continuation byte without a lead, or 0xF8..0xFF
        }
        // n - i counts the bytes from the lead onward, and it must exceed extra for all
        // continuation bytes to exist. For example, a three-byte lead at i = 5 in a 7-byte text
        // gives 7 - 5 = 2 <= 2, so this throws.
        if (n - i <= std::size_t(extra))
            malformedAt(i);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char c = static_cast<unsigned char>(utf8[i + k]);
            if ((c & 0xC0) != 0x80)
                malformedAt(i);
            // Each continuation byte adds six bits below those already gathered. For E2 82 AC the
            // lead gives 0x2, then 0x2 << 6 | 0x02 = 0x82, then 0x82 << 6 | 0x2C = 0x20AC.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms and UTF-16 surrogates have no place in UTF-8.
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            malformedAt(i);
        out.push_back(cp);
        // The index moves past the lead and its continuation bytes only after the whole sequence
        // has passed every check.
        i += std::size_t(extra) + 1;
    }
    return out;
}

std::string EncodeUtf8(char32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        // Two bytes carry 11 bits: the lead holds the top five and the follower the low six.
        // U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
        s += char(0xC0 | (cp >> 6));
        s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += char(0xE0 | (cp >> 12));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | (cp >> 18));
        s += char(0x80 | ((cp >> 12) & 0x3F));
        s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
    return s;
}

std::string EncodeUtf8(const std::u32string &text)
{
    std::string s;
    // One byte per code point is a lower bound; appending grows the string further as needed.
    s.reserve(text.size());
    for (const char32_t cp : text)
        s += EncodeUtf8(cp);
    return s;
}

TUcs2Text DecodeUcs2(const unsigned char *octets, std::size_t count)
{
    TUcs2Text out;
    // Integer division drops an odd last octet.
    const std::size_t units = count / 2;
    // Octet 2i is the high byte, so octets 0x04 0x16 give unit 0x0416.
    auto unit = [octets](std::size_t i) { return char32_t(octets[2 * i] << 8 | octets[2 * i + 1]); };
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unit(i);
        // A high surrogate is combined only when a following low surrogate exists. Without one, it
        // falls to the lone-surrogate branch below.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            // For example, high 0xD83D and low 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            out.text += 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            // Skips the low surrogate that was just consumed.
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.text += 0xFFFD;
            ++out.loneSurrogates;
        } else {
            out.text += u;
        }
    }
    return out;
}

int AppendUtf16(char32_t cp, std::vector<char16_t> &units)
{
    if (cp < 0x10000) {
        units.push_back(char16_t(cp));
        return 1;
    }
    // For U+1F600, v = 0xF600; v >> 10 = 0x3D gives D83D, and v & 0x3FF = 0x200 gives DE00.
    const char32_t v = cp - 0x10000;  // 20 bits, 10 in each surrogate
    units.push_back(char16_t(0xD800 | (v >> 10)));
    units.push_back(char16_t(0xDC00 | (v & 0x3FF)));
    return 2;
}

std::string CodePointLabel(char32_t cp)
{
    char buf[16];
    // %04X pads to at least four hex digits and widens when more are needed, giving U+00E9 and
    // U+1F600.
    std::snprintf(buf, sizeof buf, "U+%04X", unsigned(cp));
    return buf;
}
