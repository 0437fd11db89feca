/*
 * Each octet becomes two upper-case digits from a sixteen-digit table, high nibble first, appended
 * with no separator.
 */
#include "hexoctets.h"

std::string HexOctet(unsigned value)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

std::string HexOctets(const std::vector<unsigned char> &octets)
{
    std::string out;
    out.reserve(2 * octets.size());
    for (const unsigned char o : octets)
        out += HexOctet(o);
    return out;
}
