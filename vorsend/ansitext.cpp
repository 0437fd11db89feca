/*
 * Converts Unicode text to Windows-1252 bytes and back, one character at a time, through the
 * codec's lookups. ToAnsi drops each character it cannot map and records it in the caller's list.
 */
#include "ansitext.h"

#include "windows1252.h"

#include <QList>

std::string ToAnsi(const QString &text, QString &unmappable)
{
    std::string out;
    // Each code point takes at least one UTF-16 unit and gives at most one byte, so the text's
    // length is enough room.
    out.reserve(size_t(text.size()));
    for (char32_t c : text.toUcs4()) {
        const int b = Windows1252Byte(c);
        if (b >= 0) {
            out.push_back(static_cast<char>(b));
        } else {
            const QString ch = QString::fromUcs4(&c, 1);
            // The contains check keeps each character once, in the order first met. The list is
            // appended to, not cleared.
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
        out.append(QChar(char16_t(Windows1252Char(b))));
    return out;
}
