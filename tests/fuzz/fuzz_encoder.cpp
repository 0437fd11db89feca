// The SMS encoder on any Windows-1252 text and any pair of numbers.
// Input: byte 0 and byte 1 give the lengths (0..20) of the message-centre and
// recipient numbers, their characters follow, the rest is the text.
// Checked against a word-level unpacker and an alphabet table of this file,
// so the bit-text code is judged by code that shares nothing with it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Unit3.h"
#include "fuzzcheck.h"

namespace {

// 3GPP TS 23.038 6.2.1, code order; "\x1b" holds the place of the escape.
const char *const DefaultAlphabetUtf8 =
    "@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞ\x1b" "ÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?"
    "¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà";

// Windows-1252 code -> GSM code, -1 where the basic table lacks it. The
// alphabet's Latin letters all lie where Windows-1252 and Unicode agree.
std::vector<int> ansiToGsm()
{
    std::vector<int> table(256, -1);
    const auto *p = reinterpret_cast<const unsigned char *>(DefaultAlphabetUtf8);
    for (int code = 0; *p; ++code) {
        unsigned cp = *p++;
        if (cp >= 0xC0) {  // two-byte UTF-8 is all this table needs
            cp = ((cp & 0x1F) << 6) | (*p++ & 0x3F);
        }
        if (code != 27 && cp < 256)
            table[cp] = code;
    }
    return table;
}

// The extension table (6.2.1.1), as Windows-1252 code -> escaped code.
int extensionOf(unsigned char c)
{
    switch (c) {
    case 0x0C: return 10;
    case '^': return 20;
    case '{': return 40;
    case '}': return 41;
    case '\\': return 47;
    case '[': return 60;
    case '~': return 61;
    case ']': return 62;
    case '|': return 64;
    case 0x80: return 101;  // euro sign
    default: return -1;
    }
}

bool isUpperHexPairs(const std::string &hex)
{
    if (hex.size() % 2 != 0)
        return false;
    for (char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

std::vector<int> octetsOf(const std::string &hex)
{
    std::vector<int> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Septet i sits at bit 7i of the little-endian bit stream (TS 23.038 6.1.2.1.1).
std::vector<int> unpackSeptets(const std::vector<int> &octets, int count)
{
    std::vector<int> septets;
    for (int i = 0; i < count; ++i) {
        const int bit = 7 * i;
        const std::size_t at = std::size_t(bit / 8);
        unsigned word = unsigned(octets.at(at));
        if (at + 1 < octets.size())
            word |= unsigned(octets[at + 1]) << 8;
        septets.push_back(int((word >> (bit % 8)) & 0x7F));
    }
    return septets;
}

// TS 23.040 9.1.2.3: two digits an octet, first in the low half, F filling
// an odd count. A character's digit is its low four bits.
std::string semiOctetsOf(const std::string &number)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::size_t i = 0; i < number.size(); i += 2) {
        const int low = number[i] & 0x0F;
        const int high = i + 1 < number.size() ? number[i + 1] & 0x0F : 0x0F;
        hex += digits[high];
        hex += digits[low];
    }
    return hex;
}

std::string hexOctet(int v)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(v >> 4) & 0xF], digits[v & 0xF]};
}

void checkUserData(const std::string &text, const std::vector<int> &alphabet)
{
    std::vector<int> expected;
    for (unsigned char c : text) {
        if (extensionOf(c) >= 0) {
            expected.push_back(27);
            expected.push_back(extensionOf(c));
        } else {
            expected.push_back(alphabet[c] >= 0 ? alphabet[c] : 0);  // outside the alphabet: "@"
        }
    }
    const TUserData ud = EncodeUserData(text);
    FUZZ_CHECK(isUpperHexPairs(ud.hex));
    FUZZ_CHECK(ud.septets == int(expected.size()));
    FUZZ_CHECK(ud.hex.size() == 2 * ((7 * expected.size() + 7) / 8));
    const std::vector<int> octets = octetsOf(ud.hex);
    FUZZ_CHECK(unpackSeptets(octets, ud.septets) == expected);
    // The bits past the last septet are zero.
    const std::size_t usedBits = 7 * expected.size();
    if (usedBits % 8 != 0)
        FUZZ_CHECK((octets.back() >> (usedBits % 8)) == 0);
}

void checkAddress(const std::string &number)
{
    const std::string hex = EncodeSemiOctets(number);
    FUZZ_CHECK(isUpperHexPairs(hex));
    if (number.empty() || number.size() > 15)
        FUZZ_CHECK(hex.empty());
    else
        FUZZ_CHECK(hex == semiOctetsOf(number));
}

void checkPdu(const std::string &centre, const std::string &recipient, const std::string &text)
{
    const TSubmitPdu p = BuildSubmitPdu(centre, recipient, text);
    FUZZ_CHECK(isUpperHexPairs(p.pdu));

    const std::string centreAddress = EncodeSemiOctets(centre);
    // No centre: the single length octet 00, the phone uses its stored one.
    const std::string centrePart =
        centre.empty() ? "00" : hexOctet(int((centre.size() + 1) / 2 + 1)) + "91" + centreAddress;
    const TUserData ud = EncodeUserData(text);
    const std::string tpdu = "B100" + hexOctet(int(recipient.size())) + "81" + EncodeSemiOctets(recipient)
                             + "0000FF" + hexOctet(ud.septets) + ud.hex;
    FUZZ_CHECK(p.pdu == centrePart + tpdu);
    // The AT+CMGS count is every octet past the centre part.
    FUZZ_CHECK(2 * std::size_t(p.octetCount) == p.pdu.size() - centrePart.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::vector<int> alphabet = ansiToGsm();
    if (size < 2)
        return 0;
    const std::string in(reinterpret_cast<const char *>(data), size);
    std::size_t at = 2;
    const std::string centre = in.substr(at, data[0] % 21);
    at = std::min(in.size(), at + centre.size());
    const std::string recipient = in.substr(at, data[1] % 21);
    at = std::min(in.size(), at + recipient.size());
    const std::string text = in.substr(at);

    checkUserData(text, alphabet);
    checkAddress(centre);
    checkAddress(recipient);
    checkPdu(centre, recipient, text);
    return 0;
}
