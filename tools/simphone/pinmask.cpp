/*
 * A per-byte state machine: it keeps the line's last six upper-cased characters to spot a command,
 * then holds back value characters and emits one "****" at each quote, comma or line end, hiding
 * the length too.
 */
#include "pinmask.h"

namespace simphone {

namespace {

const char *const Commands[] = {"+CPIN=", "^CPIN=", "+CPWD=", "+CLCK="};
// The longest command's length, so the window always holds a whole one.
constexpr int Longest = 6;

}  // namespace

QByteArray TPinMask::Feed(const QByteArray &bytes)
{
    QByteArray out;
    for (char c : bytes)
        Take(c, out);
    return out;
}

QByteArray TPinMask::MaskLine(const QByteArray &line)
{
    TPinMask mask;
    // The appended CR flushes a value running to the line end, then is chopped off.
    return mask.Feed(line + '\r').chopped(1);
}

void TPinMask::Take(char c, QByteArray &out)
{
    const bool lineEnd = c == '\r' || c == '\n';
    if (!inSecret_) {
        out += c;
        recent_ = lineEnd ? QByteArray() : (recent_ + char(c >= 'a' && c <= 'z' ? c - 32 : c)).right(Longest);
        for (const char *command : Commands) {
            if (recent_.endsWith(command)) {
                inSecret_ = atStart_ = true;
                held_ = false;
            }
        }
        return;
    }
    if (atStart_ && c == '?') {  // AT+CPIN=? asks what is offered
        inSecret_ = false;
        out += c;
        return;
    }
    atStart_ = false;
    if (c == '"' || c == ',' || lineEnd) {
        if (held_)
            out += "****";
        held_ = false;
        out += c;
        if (lineEnd) {
            inSecret_ = false;
            recent_.clear();
        }
        return;
    }
    held_ = true;
}

}  // namespace simphone
