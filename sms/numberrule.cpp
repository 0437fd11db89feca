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
