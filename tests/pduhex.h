// Reading and writing PDU octets in tests, independent of the encoder under
// test: hex pairs, swapped semi-octets (3GPP TS 23.040 9.1.2.3) and septets
// unpacked from the octets (3GPP TS 23.038 6.1.2.1.1). Standard C++ only, so
// the fuzz targets can use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pduhex {

// Two upper-case hex digits an octet.
inline std::string HexOf(const std::vector<std::uint8_t> &octets)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t o : octets) {
        out += digits[o >> 4];
        out += digits[o & 15];
    }
    return out;
}

inline std::string HexOctet(int v) { return HexOf({std::uint8_t(v)}); }

// The octets of a hex text, two digits each; an odd last digit is left out.
inline std::vector<int> OctetsOf(const std::string &hex)
{
    std::vector<int> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Two digits an octet, the first in the low half, F filling an odd count;
// a character's digit is its low four bits.
inline std::string SemiOctetsOf(const std::string &number)
{
    std::vector<std::uint8_t> octets;
    for (std::size_t i = 0; i < number.size(); i += 2) {
        const int low = number[i] & 0x0F;
        const int high = i + 1 < number.size() ? number[i + 1] & 0x0F : 0x0F;
        octets.push_back(std::uint8_t(high << 4 | low));
    }
    return HexOf(octets);
}

// Septet i at bit 7*i of the octets, least significant bit first, as a
// receiving phone reads them; bits past the octets read as zero.
inline std::vector<int> UnpackSeptets(const std::vector<int> &octets, int count)
{
    std::vector<int> septets;
    for (int i = 0; i < count; ++i) {
        const int bit = 7 * i;
        const std::size_t at = std::size_t(bit / 8);
        unsigned word = at < octets.size() ? unsigned(octets[at]) : 0u;
        if (at + 1 < octets.size())
            word |= unsigned(octets[at + 1]) << 8;
        septets.push_back(int((word >> (bit % 8)) & 0x7Fu));
    }
    return septets;
}

}  // namespace pduhex
