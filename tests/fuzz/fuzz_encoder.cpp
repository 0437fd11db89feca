// The SMS encoder on any Windows-1252 text and any pair of numbers.
// Input: byte 0 and byte 1 give the lengths (0..20) of the message-centre and
// recipient numbers, their characters follow, the rest is the text.
// Each PDU is read back by the codec's reader: the text must come back as
// the Windows-1252 text seen through the alphabet ("@" for what it lacks),
// the fill bits zero. The alphabet table itself is judged against
// python3-gammu (tst_gammu_peer).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Unit3.h"
#include "fuzzcheck.h"
#include "gsmalphabet.h"
#include "pdureader.h"
#include "ucs2text.h"
#include "windows1252.h"

namespace {

bool isUpperHexPairs(const std::string &hex)
{
    if (hex.size() % 2 != 0)
        return false;
    for (char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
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

void checkUserData(const std::string &text)
{
    // What the reader must give back: each character, or "@" (code 0) where
    // the alphabet has no place for it; escape pairs count two septets.
    std::u32string expected;
    int septets = 0;
    for (const char c : text) {
        const char32_t ch = Windows1252Char(static_cast<unsigned char>(c));
        unsigned char s[2];
        const int n = GsmSeptetsOf(ch, s);
        expected += n > 0 ? ch : U'@';
        septets += n > 0 ? n : 1;
    }
    const TUserData ud = EncodeUserData(text);
    FUZZ_CHECK(isUpperHexPairs(ud.hex));
    FUZZ_CHECK(ud.septets == septets);
    FUZZ_CHECK(ud.hex.size() == 2 * ((7 * std::size_t(septets) + 7) / 8));
    if (septets > 160)
        return;  // more than one SMS holds; the window refuses it before encoding
    TReadOptions options;
    options.wanted = TWantedType::Submit;
    options.refuseTrailing = true;
    const TPduReading r = ReadPdu(BuildSubmitPdu("", "1", text).pdu, options);
    FUZZ_CHECK(r.ok());
    FUZZ_CHECK(r.pdu.userData.length == septets && r.pdu.userData.fillBitsZero && r.pdu.notes.empty());
    FUZZ_CHECK(r.pdu.userData.text == EncodeUtf8(expected));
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
    if (size < 2)
        return 0;
    const std::string in(reinterpret_cast<const char *>(data), size);
    std::size_t at = 2;
    const std::string centre = in.substr(at, data[0] % 21);
    at = std::min(in.size(), at + centre.size());
    const std::string recipient = in.substr(at, data[1] % 21);
    at = std::min(in.size(), at + recipient.size());
    const std::string text = in.substr(at);

    checkUserData(text);
    checkAddress(centre);
    checkAddress(recipient);
    checkPdu(centre, recipient, text);
    return 0;
}
