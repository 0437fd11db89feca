// Text that must not outlive its use (a PIN, a PUK, the AT+CPIN line that
// carries them): overwritten with zeros before it is let go, its whole
// buffer, so nothing of it stays in freed memory. Plain C++, no Qt.
#pragma once

#include <string>
#include <string.h>

inline void WipeText(std::string &text)
{
    text.resize(text.capacity());  // no reallocation: the bytes past the end are the buffer's too
    explicit_bzero(text.data(), text.size());
    text.clear();
}
