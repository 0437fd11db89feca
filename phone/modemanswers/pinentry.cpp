/*
 * Builds the AT+CPIN line that enters a PIN, or a PUK with a new PIN, after checking each code's
 * digits and length. A refusal leaves line empty and fills refused with fixed words instead.
 */
#include "pinentry.h"

namespace {

bool digitsOnly(const std::string &s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    // An empty string has no digits, so it does not count as digits only.
    return !s.empty();
}

// Empty when the PIN is one; the words otherwise.
std::string pinRefusal(const std::string &pin, const char *what)
{
    if (pin.empty())
        return std::string("no ") + what + " given";
    if (!digitsOnly(pin))
        return std::string("the ") + what + " has characters other than digits";
    // "1234" and "12345678" pass; "123" and "123456789" are refused.
    if (pin.size() < 4 || pin.size() > 8)
        return std::string("the ") + what + " is not 4 to 8 digits long";
    return std::string();
}

}  // namespace

TPinEntry PinEntryCommand(const std::string &pin)
{
    TPinEntry e;
    e.refused = pinRefusal(pin, "PIN");
    if (e.refused.empty())
        e.line = "AT+CPIN=\"" + pin + "\"";
    return e;
}

// The PUK is checked first, so the new PIN's refusal words appear only after a well-formed 8-digit
// PUK.
TPinEntry PukEntryCommand(const std::string &puk, const std::string &newPin)
{
    TPinEntry e;
    if (puk.empty())
        e.refused = "no PUK given";
    else if (!digitsOnly(puk))
        e.refused = "the PUK has characters other than digits";
    else if (puk.size() != 8)
        e.refused = "the PUK is not 8 digits long";
    else
        e.refused = pinRefusal(newPin, "new PIN");
    if (e.refused.empty())
        e.line = "AT+CPIN=\"" + puk + "\",\"" + newPin + "\"";
    return e;
}
