// Text that came from the line or from a message, as the text output of
// every command shows it: nothing in it can drive the terminal. A control
// character is written as an escape instead of itself:
//   C0 (U+0000..U+001F) and DEL (U+007F)   \x1b   two lower-case hex digits
//   C1 (U+0080..U+009F)                     \u009b four lower-case hex digits
//   a byte that is no UTF-8                 \xff
// Everything else is written as it is, a backslash too: --json is the form
// to read a text exactly (JSON escapes the controls itself).
#pragma once

#include <QString>

#include <string>

enum class TLineBreaks {
    Escaped,  // a one-line value: CR and LF as \x0d and \x0a
    Kept,     // a text shown over lines: CR LF and a lone CR become LF, LF stays
};

std::string ShownText(const std::string &utf8, TLineBreaks breaks = TLineBreaks::Escaped);
QString ShownText(const QString &text, TLineBreaks breaks = TLineBreaks::Escaped);
