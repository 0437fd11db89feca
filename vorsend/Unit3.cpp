// SMS-SUBMIT encoder: alphabet tables, bit texts, septet packing, address
// fields and the PDU. See Unit3.h for the contract of each function.
#include "Unit3.h"

#include <vector>

int GsmToAnsi[128];
int AnsiToGsm[256];

const char *const ProductWebAddress = "www.quenzar.example.org";
const std::string MessageSignature =
    std::string(" SMS Sent by PC Using Quenzar_SMS_Sender of ") + ProductWebAddress;

namespace {

// The GSM 7-bit default alphabet (3GPP TS 23.038 6.2.1, basic character set)
// in Windows-1252 codes; -1 for the capital Greek letters Windows-1252 lacks
// and for 27, the escape to the extension table.
const int DefaultAlphabet[128] = {
    // 0x00: @ £ $ ¥ è é ù ì ò Ç LF Ø ø CR Å å
    64, 163, 36, 165, 232, 233, 249, 236, 242, 199, 10, 216, 248, 13, 197, 229,
    // 0x10: Δ _ Φ Γ Λ Ω Π Ψ Σ Θ Ξ ESC Æ æ ß É
    -1, 95, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 198, 230, 223, 201,
    // 0x20: space ! " # ¤ % & ' ( ) * + , - . /
    32, 33, 34, 35, 164, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
    // 0x30: 0 … 9 : ; < = > ?
    48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
    // 0x40: ¡ A … O
    161, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
    // 0x50: P … Z Ä Ö Ñ Ü §
    80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 196, 214, 209, 220, 167,
    // 0x60: ¿ a … o
    191, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    // 0x70: p … z ä ö ñ ü à
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 228, 246, 241, 252, 224,
};

const int EscapeCode = 27;

} // namespace

void BuildGsmTables()
{
    for (int c = 0; c < 128; ++c)
        GsmToAnsi[c] = DefaultAlphabet[c];
    // Ascending order: a character listed twice would keep the higher code.
    for (int c = 0; c < 128; ++c)
        if (GsmToAnsi[c] != -1)
            AnsiToGsm[GsmToAnsi[c]] = c;
}

int GsmExtensionCode(unsigned char ansi)
{
    // 3GPP TS 23.038 6.2.1.1, the extension table reached through escape 27.
    switch (ansi) {
    case 12:  return 10;   // form feed
    case 94:  return 20;   // ^
    case 123: return 40;   // {
    case 125: return 41;   // }
    case 92:  return 47;   // backslash
    case 91:  return 60;   // [
    case 126: return 61;   // ~
    case 93:  return 62;   // ]
    case 124: return 64;   // |
    case 128: return 101;  // euro sign
    default:  return -1;
    }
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

    // One 7-digit bit text per septet; escape pairs give two.
    std::vector<std::string> S;
    S.reserve(text.size() * 2);
    for (const char ch : text) {
        const unsigned char code = static_cast<unsigned char>(ch);
        const int extension = GsmExtensionCode(code);
        if (extension != -1) {
            S.push_back(rightmost(IntToBin8(EscapeCode), 7));
            S.push_back(rightmost(IntToBin8(extension), 7));
        } else {
            S.push_back(rightmost(IntToBin8(AnsiToGsm[code]), 7));
        }
    }

    TUserData result;
    const int n = int(S.size());
    result.septets = n;
    if (n == 0)
        return result;

    // TS 23.038 6.1.2.1: each octet takes the low bits of the next septet
    // above what is left of the current one; every eighth septet has been
    // used up by its predecessor and a new group of eight starts after it.
    // Each octet's bit text goes straight into the hex text.
    result.hex.reserve(std::size_t(n) * 2);
    int j = 1;
    int a = 1;
    while (j <= n - 1) {
        if (j > 1 && j % 8 == 0) {
            a = 1;
            ++j;
            continue;
        }
        result.hex += hex2(BinToInt(rightmost(S[j], a) + S[j - 1]));
        S[j].resize(S[j].size() - std::size_t(a));
        ++a;
        ++j;
    }
    // Bits of the last septet not yet written, zero-filled on the high side.
    if (!S[n - 1].empty())
        result.hex += hex2(BinToInt(S[n - 1]));
    return result;
}

// ---- address fields -------------------------------------------------------

std::string EncodeSemiOctets(const std::string &number)
{
    const std::size_t len = number.size();
    if (len == 0 || len > 15)
        return std::string();

    auto nibble = [&number](std::size_t i) {
        return rightmost(CharToBin8(static_cast<unsigned char>(number[i])), 4);
    };
    std::string hex;
    hex.reserve(len + 1);
    for (std::size_t k = 1; k <= (len + 1) / 2; ++k) {
        // First digit in the low half; "1111" fills an odd count's last octet.
        const std::string octet = 2 * k <= len ? nibble(2 * k - 1) + nibble(2 * k - 2)
                                               : "1111" + nibble(len - 1);
        hex += hex2(Bin8ToByte(octet));
    }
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
