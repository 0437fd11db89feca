/*
 * Makes text printable by walking it as UTF-8. sequenceAt reads one code point at a time, and
 * ShownText copies each valid printable sequence unchanged. It writes an escape for each control
 * character, and for each byte that starts no valid sequence. The QString overload converts to
 * UTF-8 and runs the same walk.
 */
#include "showntext.h"

namespace {

const char Hex[] = "0123456789abcdef";

void escapeByte(unsigned char c, std::string &out)
{
    out += "\\x";
    out += Hex[c >> 4];
    out += Hex[c & 15];
}

// The length of the UTF-8 sequence at s[i] and its code point; 0 when the
// bytes there are no UTF-8 (a stray continuation, an overlong form, a
// surrogate, past U+10FFFF, cut short).
std::size_t sequenceAt(const std::string &s, std::size_t i, char32_t &cp)
{
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    std::size_t n;
    char32_t least;
    // The lead byte gives the sequence length and its payload bits. least is the smallest code
    // point that length may carry, so C0 80 (code point 0) is rejected as overlong.
    if ((lead & 0xE0) == 0xC0) {
        n = 2, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4, cp = lead & 0x07, least = 0x10000;
    } else {
        // A continuation byte 80..BF, or a lead F8..FF, starts no sequence.
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (c & 0x3F);
    }
    // ED A0 80 decodes to D800, a surrogate, and F4 90 80 80 decodes to 110000, past the range;
    // both give 0.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

std::string ShownText(const std::string &utf8, TLineBreaks breaks)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t n = sequenceAt(utf8, i, cp);
        // Only the first byte is escaped and the walk resumes at the next one, so a valid sequence
        // right after a bad byte is still kept.
        if (n == 0) {
            escapeByte(static_cast<unsigned char>(utf8[i]), out);
            ++i;
            continue;
        }
        if (breaks == TLineBreaks::Kept && (cp == '\n' || cp == '\r')) {
            out += '\n';
            // CR LF is one break: i skips both bytes. A lone CR is written as LF too.
            i += cp == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        if (cp < 0x20 || cp == 0x7F) {
            escapeByte(static_cast<unsigned char>(cp), out);
        } else if (cp >= 0x80 && cp <= 0x9F) {
            out += "\\u00";
            out += Hex[cp >> 4];
            out += Hex[cp & 15];
        } else {
            // A printable sequence is copied as its original bytes, n of them.
            out.append(utf8, i, n);
        }
        i += n;
    }
    return out;
}

QString ShownText(const QString &text, TLineBreaks breaks)
{
    return QString::fromStdString(ShownText(text.toStdString(), breaks));
}
