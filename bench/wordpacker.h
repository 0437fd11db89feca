// The encoder baseline: the same user data and PDU built the plain way, the
// codec's septet packer and octets written straight out as hex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Unit3.h"
#include "septetpacking.h"

namespace WordPacker {

inline void PutHex(std::string &out, unsigned octet)
{
    static const char digits[] = "0123456789ABCDEF";
    out.push_back(digits[(octet >> 4) & 0xF]);
    out.push_back(digits[octet & 0xF]);
}

// The septets of the text packed by the codec's packer (TS 23.038 6.1.2.1),
// written straight out as hex: the encoder without its bit texts.
// Needs BuildGsmTables() once beforehand.
inline int PackUserData(const std::string &text, std::string &hex)
{
    std::vector<unsigned char> septets;
    septets.reserve(text.size() * 2);
    for (const char ch : text) {
        const unsigned char code = static_cast<unsigned char>(ch);
        const int extension = GsmExtensionCode(code);
        if (extension != -1) {
            septets.push_back(27);
            septets.push_back(static_cast<unsigned char>(extension));
        } else {
            septets.push_back(static_cast<unsigned char>(AnsiToGsm[code]));
        }
    }
    for (const unsigned char octet : PackSeptets(septets, 0))
        PutHex(hex, octet);
    return int(septets.size());
}

// Swapped semi-octets, "F" filling an odd count (TS 23.040 9.1.2.3).
inline void PutSemiOctets(std::string &hex, const std::string &digits)
{
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        hex.push_back(i + 1 < digits.size() ? digits[i + 1] : 'F');
        hex.push_back(digits[i]);
    }
}

inline std::string BuildPdu(const std::string &centre, const std::string &recipient, const std::string &text)
{
    std::string pdu;
    pdu.reserve(40 + text.size() * 2);
    PutHex(pdu, unsigned((centre.size() + 1) / 2 + 1));
    pdu += "91";
    PutSemiOctets(pdu, centre);
    pdu += "B100";
    PutHex(pdu, unsigned(recipient.size()));
    pdu += "81";
    PutSemiOctets(pdu, recipient);
    pdu += "0000FF";
    const std::size_t udl = pdu.size();
    pdu += "00";
    std::string ud;
    const int septets = PackUserData(text, ud);
    static const char digits[] = "0123456789ABCDEF";
    pdu[udl] = digits[(septets >> 4) & 0xF];
    pdu[udl + 1] = digits[septets & 0xF];
    pdu += ud;
    return pdu;
}

}  // namespace WordPacker
