// Octets as PDU hex: two upper-case digits each, no separators (the form
// AT+CMGS takes and AT+CMGL gives, TS 27.005 3.1).
#pragma once

#include <string>
#include <vector>

// The low 8 bits of value as two digits: 0x4A -> "4A".
std::string HexOctet(unsigned value);
std::string HexOctets(const std::vector<unsigned char> &octets);
