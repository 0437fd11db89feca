/*
 * Encodes SMS address fields and decodes alphanumeric ones. A number is turned digit by digit into
 * nibbles through SemiOctetOf and packed two to an octet by PackSemiOctets. Any other text becomes
 * GSM septets packed by PackSeptets. The length octet counts digits for a number but useful
 * semi-octets for an alphanumeric value, and DecodeAlphanumeric turns that count back into
 * septets.
 */
#include "addressfield.h"

#include "gsmalphabet.h"
#include "numberrule.h"
#include "septetpacking.h"

namespace {

constexpr std::size_t MostAlphanumericChars = 11;  // 10 octets hold 11 septets

bool isNumber(const std::u32string &address)
{
    // One leading '+' is skipped. An empty string or a bare "+" is not a number, so it falls
    // through to the alphanumeric path.
    const std::size_t from = !address.empty() && address[0] == U'+' ? 1 : 0;
    if (address.size() == from)
        return false;
    // Digits, * and #: what a user dials (a, b, c are for networks only).
    for (std::size_t i = from; i < address.size(); ++i)
        if (!((address[i] >= U'0' && address[i] <= U'9') || address[i] == U'*' || address[i] == U'#'))
            return false;
    return true;
}

}  // namespace

std::vector<unsigned char> PackSemiOctets(const std::vector<unsigned char> &nibbles)
{
    std::vector<unsigned char> out;
    out.reserve((nibbles.size() + 1) / 2);
    for (std::size_t i = 0; i < nibbles.size(); i += 2) {
        // An odd count leaves the last high nibble as the F filler: digits 1,2,3 give octets 0x21,
        // 0xF3.
        const unsigned high = i + 1 < nibbles.size() ? nibbles[i + 1] & 0xFu : 0xFu;
        out.push_back(static_cast<unsigned char>(high << 4 | (nibbles[i] & 0xFu)));
    }
    return out;
}

char SemiOctetDigit(unsigned nibble)
{
    static const char digits[] = "0123456789*#abc";
    // Nibbles 15 and above give 0, so SemiOctetOf, scanning only 0..14, never maps any character
    // to the filler.
    return nibble < 15 ? digits[nibble] : 0;
}

int SemiOctetOf(char digit)
{
    for (unsigned n = 0; n < 15; ++n)
        if (SemiOctetDigit(n) == digit)
            return int(n);
    return -1;
}

bool EncodeAddressField(const std::u32string &address, std::vector<unsigned char> &out)
{
    if (isNumber(address)) {
        const bool international = address[0] == U'+';
        std::vector<unsigned char> nibbles;
        for (std::size_t i = international ? 1 : 0; i < address.size(); ++i)
            nibbles.push_back(static_cast<unsigned char>(SemiOctetOf(char(address[i]))));
        if (nibbles.size() > std::size_t(MaxAddressDigits))
            return false;
        // The length counts digits, not octets: "+4912" gives 04 91 94 21.
        out.push_back(static_cast<unsigned char>(nibbles.size()));
        out.push_back(international ? InternationalE164 : UnknownE164);
        const std::vector<unsigned char> value = PackSemiOctets(nibbles);
        out.insert(out.end(), value.begin(), value.end());
        return true;
    }
    // The character count is checked first; escape pairs can still push the septet count over the
    // limit below.
    if (address.empty() || address.size() > MostAlphanumericChars)
        return false;
    std::vector<unsigned char> septets;
    for (const char32_t c : address) {
        unsigned char s[2];
        const int n = GsmSeptetsOf(c, s);
        if (n == 0)
            return false;
        septets.insert(septets.end(), s, s + n);
    }
    // A character from the extension table takes two septets, so 11 characters that include one
    // are refused here.
    if (septets.size() > MostAlphanumericChars)
        return false;
    const std::vector<unsigned char> value = PackSeptets(septets, 0);
    // The count is the septets' bits rounded up to whole nibbles: 11 septets are 77 bits, (77+3)/4
    // = 20; 5 septets give 9.
    out.push_back(static_cast<unsigned char>((septets.size() * 7 + 3) / 4));  // useful semi-octets
    out.push_back(Alphanumeric);
    out.insert(out.end(), value.begin(), value.end());
    return true;
}

std::u32string DecodeAlphanumeric(const std::vector<unsigned char> &octets, int semiOctets)
{
    // This inverts the count above by flooring: 20*4/7 = 11 septets, 9*4/7 = 5.
    const std::size_t septets = std::size_t(semiOctets) * 4 / 7;
    // When the value is shorter than the count claims, the result is empty rather than a partial
    // decode.
    if (OctetsForSeptets(septets) > octets.size())
        return {};
    return DecodeGsmSeptets(UnpackSeptets(octets, 0, septets)).text;
}
