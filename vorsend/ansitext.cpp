#include "ansitext.h"

#include <QList>

namespace {

// 0x80..0x9F; the rest of Windows-1252 is ISO 8859-1. Zero marks the five
// unassigned codes, decoded as the C1 control of the same value.
const char16_t kHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

char16_t decodeByte(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0)
        return kHigh[b - 0x80];
    return b;
}

int encodeChar(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int i = 0; i < 32; ++i)
        if (decodeByte(static_cast<unsigned char>(0x80 + i)) == c)
            return 0x80 + i;
    return -1;
}

}  // namespace

std::string ToAnsi(const QString &text, QString &unmappable)
{
    std::string out;
    out.reserve(size_t(text.size()));
    for (char32_t c : text.toUcs4()) {
        const int b = encodeChar(c);
        if (b >= 0) {
            out.push_back(static_cast<char>(b));
        } else {
            const QString ch = QString::fromUcs4(&c, 1);
            if (!unmappable.contains(ch))
                unmappable.append(ch);
        }
    }
    return out;
}

QString FromAnsi(const std::string &bytes)
{
    QString out;
    out.reserve(qsizetype(bytes.size()));
    for (unsigned char b : bytes)
        out.append(QChar(decodeByte(b)));
    return out;
}
