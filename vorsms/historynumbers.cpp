#include "historynumbers.h"

namespace {

constexpr std::size_t KeyDigits = 9;

}  // namespace

std::string NumberKey(const std::string &number)
{
    std::string digits;
    for (char c : number)
        if (c >= '0' && c <= '9')
            digits += c;
    // An alphanumeric sender has no digits; it is its own key.
    if (digits.empty())
        return number;
    return digits.size() > KeyDigits ? digits.substr(digits.size() - KeyDigits) : digits;
}
