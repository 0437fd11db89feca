/*
 * Converts between septet lists and packed user-data octets. PackSeptets shifts each septet into a
 * running word and emits whole octets, while UnpackSeptets reads each septet back from the one or
 * two octets around its bit. Unpacking with firstBit equal to the packer's fillBits returns the
 * septets.
 */
#include "septetpacking.h"

#include <cstdint>

std::vector<unsigned char> PackSeptets(const std::vector<unsigned char> &septets, int fillBits)
{
    std::vector<unsigned char> octets;
    octets.reserve((septets.size() * 7 + std::size_t(fillBits) + 7) / 8);
    // Bits enter at the top of what the word holds and leave as whole octets
    // from the bottom; never more than 7 + 7 bits are held.
    std::uint32_t word = 0;
    int held = fillBits;
    for (const unsigned char s : septets) {
        word |= std::uint32_t(s & 0x7F) << held;
        held += 7;
        while (held >= 8) {
            octets.push_back(static_cast<unsigned char>(word & 0xFF));
            word >>= 8;
            held -= 8;
        }
    }
    // The top bits of the last septet go into a final partial octet. For example, 8 septets with
    // no fill make 56 bits, leaving held at 0, so no extra octet is added.
    if (held > 0 && !septets.empty())
        octets.push_back(static_cast<unsigned char>(word & 0xFF));
    return octets;
}

std::vector<unsigned char> UnpackSeptets(const std::vector<unsigned char> &octets, std::size_t firstBit,
                                         std::size_t count)
{
    std::vector<unsigned char> septets;
    septets.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t bit = firstBit + 7 * i;
        const std::size_t at = bit / 8;
        unsigned word = octets[at];
        // The next octet is read only when it exists.
        if (at + 1 < octets.size())
            word |= unsigned(octets[at + 1]) << 8;
        septets.push_back(static_cast<unsigned char>((word >> (bit % 8)) & 0x7F));
    }
    return septets;
}
