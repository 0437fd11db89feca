/*
 * Checks typed numbers as plain decimal digit strings, and derives a matching key from the digits
 * alone, or from the lower-cased name when there are none.
 */
#include "numberrule.h"

bool IsDigitString(const std::string &number, int maxDigits)
{
    if (number.empty() || number.size() > std::size_t(maxDigits))
        return false;
    for (const char c : number)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsDialableNumber(const std::string &number)
{
    return IsDigitString(number, MaxNumberDigits);
}

bool IsCommandLineNumber(const std::string &number)
{
    // Only one leading '+' is dropped, so "++1" leaves "+1", which then fails the digit check.
    return IsDialableNumber(!number.empty() && number[0] == '+' ? number.substr(1) : number);
}

std::string NumberKey(const std::string &number)
{
    std::string digits;
    for (char c : number)
        if (c >= '0' && c <= '9')
            digits += c;
    // An alphanumeric sender has no digits: its name, whatever the case
    // the user types it in.
    if (digits.empty()) {
        std::string name = number;
        for (char &c : name)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return name;
    }
    // Keeps the last NumberKeyDigits digits: the twelve digits 447700900123 lose their first three
    // and give 700900123.
    return digits.size() > NumberKeyDigits ? digits.substr(digits.size() - NumberKeyDigits) : digits;
}

bool SameNumber(const std::string &a, const std::string &b)
{
    return NumberKey(a) == NumberKey(b);
}
