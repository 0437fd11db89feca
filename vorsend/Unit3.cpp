// SMS-SUBMIT encoder: alphabet tables, bit texts, septet packing, address
// fields and the PDU. See Unit3.h for the contract of each function.
#include "Unit3.h"

#include "addressfield.h"
#include "ansialphabet.h"
#include "gsmalphabet.h"
#include "septetpacking.h"
#include "windows1252.h"

#include <vector>

int GsmToAnsi[128];
int AnsiToGsm[256];

void BuildGsmTables()
{
    // The codec's basic table seen through Windows-1252: -1 for the capital
    // Greek letters Windows-1252 lacks and for the escape.
    for (unsigned c = 0; c < 128; ++c)
        GsmToAnsi[c] = c == GsmEscape ? -1 : Windows1252Byte(GsmBasicChar(c));
    // Ascending order: a character listed twice would keep the higher code.
    for (int c = 0; c < 128; ++c)
        if (GsmToAnsi[c] != -1)
            AnsiToGsm[GsmToAnsi[c]] = c;
}

int GsmExtensionCode(unsigned char ansi)
{
    // 3GPP TS 23.038 6.2.1.1, the extension table reached through escape 27.
    unsigned char septets[2];
    return GsmSeptetsOfAnsi(ansi, septets) == 2 ? septets[1] : -1;
}

// ---- bit texts -------------------------------------------------------------

// Each digit goes in front of those collected so far, into a buffer filled
// from its end, so the text is not moved for every digit. An int has at most
// 32 of them.

namespace {
// Left-pads the digits ending at `end` with "0" to 8, in the same buffer.
std::string PadTo8(char *first, const char *end)
{
    while (end - first < 8)
        *--first = '0';
    return std::string(static_cast<const char *>(first), end);
}
} // namespace

std::string IntToBin8(int n)
{
    char digits[40];
    char *const end = digits + sizeof digits;
    char *first = end;
    while (n >= 2) {
        *--first = char('0' + n % 2);
        n /= 2;
    }
    *--first = char('0' + n);
    return PadTo8(first, end);
}

std::string CharToBin8(int c)
{
    char digits[40];
    char *const end = digits + sizeof digits;
    char *first = end;
    while (c != 0) {
        *--first = char('0' + c % 2);
        c /= 2;
    }
    return PadTo8(first, end);
}

int BinToInt(const std::string &bits)
{
    // The power of two in floating point, truncated: doubled from the last
    // digit up rather than computed afresh by pow for every digit.
    const int len = int(bits.size());
    int sum = 0;
    double power = 1.0;
    for (int i = len; i >= 1; --i) {
        sum += (bits[i - 1] - '0') * int(power);
        power *= 2.0;
    }
    return sum;
}

int Bin8ToByte(const std::string &bits)
{
    // Only the first eight digits count; a shorter text stops early.
    int value = 0;
    for (std::size_t i = 0; i < 8 && i < bits.size(); ++i)
        value += (bits[i] - '0') * (1 << (7 - i));
    return value;
}

std::string rightmost(const std::string &text, int n)
{
    if (n <= 0)
        return std::string();
    if (std::size_t(n) >= text.size())
        return text;
    return text.substr(text.size() - std::size_t(n));
}

std::string hex2(int v)
{
    // Always one octet: the low eight bits, so a PDU stays a text of hex pairs.
    static const char digits[] = "0123456789ABCDEF";
    const unsigned octet = unsigned(v) & 0xFFu;
    return std::string{digits[octet >> 4], digits[octet & 0xFu]};
}

// ---- user data ------------------------------------------------------------

TUserData EncodeUserData(const std::string &text)
{
    BuildGsmTables();

    // Escape pairs give two septets; a character outside the alphabet is
    // code 0 of AnsiToGsm ("@"), the callers having refused such texts.
    std::vector<unsigned char> septets;
    septets.reserve(text.size() * 2);
    for (const char ch : text) {
        const unsigned char code = static_cast<unsigned char>(ch);
        const int extension = GsmExtensionCode(code);
        if (extension != -1) {
            septets.push_back(GsmEscape);
            septets.push_back(static_cast<unsigned char>(extension));
        } else {
            septets.push_back(static_cast<unsigned char>(AnsiToGsm[code] & 0x7F));
        }
    }

    TUserData result;
    result.septets = int(septets.size());
    const std::vector<unsigned char> octets = PackSeptets(septets, 0);
    result.hex.reserve(octets.size() * 2);
    for (const unsigned char o : octets)
        result.hex += hex2(o);
    return result;
}

// ---- address fields -------------------------------------------------------

std::string EncodeSemiOctets(const std::string &number)
{
    const std::size_t len = number.size();
    if (len == 0 || len > 15)
        return std::string();
    // A character's semi-octet is its low four bits: the digit for 0-9.
    std::vector<unsigned char> nibbles;
    nibbles.reserve(len);
    for (const char c : number)
        nibbles.push_back(static_cast<unsigned char>(c & 0x0F));
    std::string hex;
    hex.reserve(len + 1);
    for (const unsigned char o : PackSemiOctets(nibbles))
        hex += hex2(o);
    return hex;
}

std::string SmscLengthField(const std::string &number)
{
    // Type-of-address octet plus the address octets.
    const std::size_t len = number.size();
    return hex2(int((len / 2 + len % 2 + 1) % 256));
}

// ---- the SMS-SUBMIT PDU ---------------------------------------------------

TSubmitPdu BuildSubmitPdu(const std::string &centre, const std::string &recipient,
                          const std::string &text)
{
    const std::string centreAddress = EncodeSemiOctets(centre);
    const TUserData userData = EncodeUserData(text);

    TSubmitPdu p;
    p.pdu.reserve(34 + centreAddress.size() + recipient.size() + userData.hex.size());
    // Service centre address in front of the TPDU (TS 27.005 3.1, TS 24.011 8.2.5.2).
    // No centre given: a length of zero tells the phone to use the centre
    // stored on its SIM (TS 27.005 3.1, <pdu>); a type octet there would be
    // read as the first octet of an address.
    if (centre.empty()) {
        p.pdu += "00";
    } else {
        p.pdu += SmscLengthField(centre);        // length: type octet + address octets
        p.pdu += "91";                           // type of address: international, E.164
        p.pdu += centreAddress;                  // address value, swapped semi-octets (TS 23.040 9.1.2.3)
    }
    // TPDU, SMS-SUBMIT (TS 23.040 9.2.2.2).
    p.pdu += "B100";                             // first octet: TP-RP, TP-SRR, TP-VPF relative, TP-MTI submit
                                                 // (9.2.3.17, 9.2.3.5, 9.2.3.3, 9.2.3.1);
                                                 // then TP-MR 00, left to the phone (9.2.3.6)
    p.pdu += hex2(int(recipient.size()));        // TP-DA length in digits (9.1.2.5)
    p.pdu += "81";                               // TP-DA type of address: unknown, E.164 (9.1.2.5)
    p.pdu += EncodeSemiOctets(recipient);        // TP-DA digits, swapped semi-octets (9.1.2.3)
    p.pdu += "00";                               // TP-PID: no interworking (9.2.3.9)
    p.pdu += "00";                               // TP-DCS: GSM 7-bit default alphabet (9.2.3.10, TS 23.038 4)
    p.pdu += "FF";                               // TP-VP relative: the longest period, 63 weeks (9.2.3.12.1)
    p.pdu += hex2(userData.septets);             // TP-UDL in septets (9.2.3.16)
    p.pdu += userData.hex;                       // TP-UD, packed septets (9.2.3.24)

    // The AT+CMGS length counts the TPDU only: all octets less the centre's
    // length octet and, when a centre is given, its type and address octets.
    p.octetCount = int(p.pdu.size() / 2) - 1 - (centre.empty() ? 0 : int(centreAddress.size() / 2) + 1);
    return p;
}
