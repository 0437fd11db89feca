#include "gsmalphabet.h"

#include <cstdint>
#include <unordered_map>

namespace {

// Basic character set in GSM code order; 0x1B, the escape, has no character.
constexpr char16_t Basic[128] = {
    // 0x00: @ £ $ ¥ è é ù ì ò Ç LF Ø ø CR Å å
    u'@', 0x00A3, u'$', 0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC,
    0x00F2, 0x00C7, u'\n', 0x00D8, 0x00F8, u'\r', 0x00C5, 0x00E5,
    // 0x10: Δ _ Φ Γ Λ Ω Π Ψ Σ Θ Ξ ESC Æ æ ß É
    0x0394, u'_', 0x03A6, 0x0393, 0x039B, 0x03A9, 0x03A0, 0x03A8,
    0x03A3, 0x0398, 0x039E, 0, 0x00C6, 0x00E6, 0x00DF, 0x00C9,
    // 0x20: space ! " # ¤ % & ' ( ) * + , - . /
    u' ', u'!', u'"', u'#', 0x00A4, u'%', u'&', u'\'',
    u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    // 0x30: 0-9 : ; < = > ?
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7',
    u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    // 0x40: ¡ A-O
    0x00A1, u'A', u'B', u'C', u'D', u'E', u'F', u'G',
    u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    // 0x50: P-Z Ä Ö Ñ Ü §
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W',
    u'X', u'Y', u'Z', 0x00C4, 0x00D6, 0x00D1, 0x00DC, 0x00A7,
    // 0x60: ¿ a-o
    0x00BF, u'a', u'b', u'c', u'd', u'e', u'f', u'g',
    u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    // 0x70: p-z ä ö ñ ü à
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w',
    u'x', u'y', u'z', 0x00E4, 0x00F6, 0x00F1, 0x00FC, 0x00E0,
};

// Extension table (6.2.1.1): character and its code after the escape.
struct Extension { char16_t ch; unsigned char code; };
constexpr Extension Extensions[] = {
    {u'\f', 0x0A}, {u'^', 0x14}, {u'{', 0x28}, {u'}', 0x29}, {u'\\', 0x2F},
    {u'[', 0x3C}, {u'~', 0x3D}, {u']', 0x3E}, {u'|', 0x40}, {0x20AC, 0x65},
};

// Septets of each character, packed: low byte first septet, high byte the
// second of an escape pair (0 for one septet; an escape pair never ends in 0).
// An index over the two tables above, built from them once.
const std::unordered_map<char32_t, std::uint16_t> &septetsByChar()
{
    static const std::unordered_map<char32_t, std::uint16_t> map = [] {
        std::unordered_map<char32_t, std::uint16_t> m;
        for (unsigned code = 0; code < 128; ++code)
            if (code != GsmEscape)
                m.emplace(Basic[code], std::uint16_t(code));
        for (const Extension &e : Extensions)
            m.emplace(e.ch, std::uint16_t(GsmEscape | (e.code << 8)));
        return m;
    }();
    return map;
}

} // namespace

char32_t GsmBasicChar(unsigned code)
{
    return Basic[code & 0x7F];
}

char32_t GsmExtensionChar(unsigned code)
{
    for (const Extension &e : Extensions)
        if (e.code == (code & 0x7F))
            return e.ch;
    return 0;
}

int GsmSeptetsOf(char32_t cp, unsigned char out[2])
{
    const auto &map = septetsByChar();
    const auto it = map.find(cp);
    if (it == map.end())
        return 0;
    out[0] = static_cast<unsigned char>(it->second & 0x7F);
    if (out[0] != GsmEscape)
        return 1;
    out[1] = static_cast<unsigned char>(it->second >> 8);
    return 2;
}

TGsmText DecodeGsmSeptets(const std::vector<unsigned char> &septets)
{
    TGsmText out;
    out.text.reserve(septets.size());
    for (std::size_t i = 0; i < septets.size(); ++i) {
        const unsigned code = septets[i] & 0x7Fu;
        if (code != GsmEscape) {
            out.text += GsmBasicChar(code);
            continue;
        }
        if (i + 1 >= septets.size()) {
            out.danglingEscape = true;
            break;
        }
        const unsigned next = septets[++i] & 0x7Fu;
        // Escape-escape is kept for a further table; a space stands for it.
        if (next == GsmEscape) {
            out.text += U' ';
            ++out.unusual;
            continue;
        }
        const char32_t ext = GsmExtensionChar(next);
        if (ext == 0)
            ++out.unusual;
        out.text += ext != 0 ? ext : GsmBasicChar(next);
    }
    return out;
}
