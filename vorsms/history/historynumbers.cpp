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
    // An alphanumeric sender has no digits: its name, whatever the case
    // the user types it in.
    if (digits.empty()) {
        std::string name = number;
        for (char &c : name)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return name;
    }
    return digits.size() > KeyDigits ? digits.substr(digits.size() - KeyDigits) : digits;
}
