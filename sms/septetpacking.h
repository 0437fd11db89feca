// The septet packing of TS 23.038 6.1.2.1.1: septet i at bit 7*i of a
// little-endian bit stream, with fill bits in front when a user-data header
// comes first (TS 23.040 9.2.3.24). The one packer and unpacker of the tree.
#pragma once

#include <cstddef>
#include <vector>

// Packs septets after fillBits zero bits, so the septets after a header start
// on a septet boundary. Spare bits of the last octet are zero; no septets, no
// octets.
std::vector<unsigned char> PackSeptets(const std::vector<unsigned char> &septets, int fillBits);

// `count` septets starting at bit `firstBit` of octets. The caller makes sure
// the octets hold them: ceil((firstBit + 7 * count) / 8) octets.
std::vector<unsigned char> UnpackSeptets(const std::vector<unsigned char> &octets, std::size_t firstBit,
                                         std::size_t count);

// Octets `septets` septets take (TS 23.040 9.2.3.16).
constexpr std::size_t OctetsForSeptets(std::size_t septets) { return (septets * 7 + 7) / 8; }
