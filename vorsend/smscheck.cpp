#include "smscheck.h"

#include "Unit3.h"

bool IsDialableNumber(const std::string &number)
{
    if (number.empty() || number.size() > size_t(MaxNumberDigits))
        return false;
    for (char c : number)
        if (c < '0' || c > '9')
            return false;
    return true;
}

namespace {

// GSM code 0 is "@" itself; for any other character, code 0 in AnsiToGsm
// means the alphabet has no place for it.
bool inGsmAlphabet(unsigned char c)
{
    return c == '@' || AnsiToGsm[c] != 0 || GsmExtensionCode(c) >= 0;
}

}  // namespace

std::string CharsOutsideGsmAlphabet(const std::string &text)
{
    BuildGsmTables();
    std::string out;
    for (unsigned char c : text)
        if (!inGsmAlphabet(c) && out.find(char(c)) == std::string::npos)
            out.push_back(char(c));
    return out;
}
