/*
 * Maps GSM 7-bit septet codes to Unicode, using a 128-entry table for the default alphabet and a
 * switch for the extension table. decodeSeptets walks the septets in order. On the escape code it
 * reads the next septet through the extension table, and falls back to the default table where
 * that table leaves the code undefined.
 */
#include "gsmdefaultalphabet.h"

namespace gsm7 {

namespace {

// Code order of TS 23.038 6.2.1; 0x1B (escape) is never shown itself and sits
// here as a space only to keep the table dense.
const char16_t DefaultTable[128] = {
    u'@',    u'\u00A3', u'$',    u'\u00A5', u'\u00E8', u'\u00E9', u'\u00F9', u'\u00EC',
    u'\u00F2', u'\u00C7', u'\n',   u'\u00D8', u'\u00F8', u'\r',   u'\u00C5', u'\u00E5',
    u'\u0394', u'_',    u'\u03A6', u'\u0393', u'\u039B', u'\u03A9', u'\u03A0', u'\u03A8',
    u'\u03A3', u'\u0398', u'\u039E', u' ',    u'\u00C6', u'\u00E6', u'\u00DF', u'\u00C9',
    u' ',    u'!',    u'"',    u'#',    u'\u00A4', u'%',    u'&',    u'\'',
    u'(',    u')',    u'*',    u'+',    u',',    u'-',    u'.',    u'/',
    u'0',    u'1',    u'2',    u'3',    u'4',    u'5',    u'6',    u'7',
    u'8',    u'9',    u':',    u';',    u'<',    u'=',    u'>',    u'?',
    u'\u00A1', u'A',    u'B',    u'C',    u'D',    u'E',    u'F',    u'G',
    u'H',    u'I',    u'J',    u'K',    u'L',    u'M',    u'N',    u'O',
    u'P',    u'Q',    u'R',    u'S',    u'T',    u'U',    u'V',    u'W',
    u'X',    u'Y',    u'Z',    u'\u00C4', u'\u00D6', u'\u00D1', u'\u00DC', u'\u00A7',
    u'\u00BF', u'a',    u'b',    u'c',    u'd',    u'e',    u'f',    u'g',
    u'h',    u'i',    u'j',    u'k',    u'l',    u'm',    u'n',    u'o',
    u'p',    u'q',    u'r',    u's',    u't',    u'u',    u'v',    u'w',
    u'x',    u'y',    u'z',    u'\u00E4', u'\u00F6', u'\u00F1', u'\u00FC', u'\u00E0',
};

}  // namespace

QChar defaultChar(int code)
{
    // The mask keeps any int inside the table: 0x80 reads as 0x00, which is '@'.
    return QChar(DefaultTable[code & 0x7F]);
}

QChar extensionChar(int code)
{
    // Ten codes are defined here; every other code gives a null QChar.
    switch (code) {
    case 0x0A: return QChar(u'\f');  // page break
    case 0x14: return QChar(u'^');
    case 0x28: return QChar(u'{');
    case 0x29: return QChar(u'}');
    case 0x2F: return QChar(u'\\');
    case 0x3C: return QChar(u'[');
    case 0x3D: return QChar(u'~');
    case 0x3E: return QChar(u']');
    case 0x40: return QChar(u'|');
    case 0x65: return QChar(u'\u20AC');
    default: return QChar();
    }
}

QString decodeSeptets(const QByteArray &septets, bool *danglingEscape)
{
    QString text;
    // A septet yields at most one character, since an escape pair yields only one.
    text.reserve(septets.size());
    if (danglingEscape)
        *danglingEscape = false;
    for (int i = 0; i < septets.size(); ++i) {
        // Bit 7 is ignored, so an octet that holds a septet with that bit set still decodes.
        const int code = septets[i] & 0x7F;
        if (code != Escape) {
            text += defaultChar(code);
            continue;
        }
        if (i + 1 >= septets.size()) {
            if (danglingEscape)
                *danglingEscape = true;
            break;
        }
        // The pre-increment consumes the escaped code, so the loop does not read it again: 1B 65
        // gives the euro sign, and 1B 41 gives 'A'.
        const int next = septets[++i] & 0x7F;
        if (next == Escape) {
            text += QChar(u' ');
            continue;
        }
        const QChar ext = extensionChar(next);
        text += ext.isNull() ? defaultChar(next) : ext;
    }
    return text;
}

}  // namespace gsm7
