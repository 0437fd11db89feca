// SMS-SUBMIT encoder: alphabet tables, bit texts, septet packing, address
// fields, and the PDU written by the codec's one writer (sms/submitpdu).
// See Unit3.h for the contract of each function.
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

namespace {

// The packed septets of a Windows-1252 text (TS 23.038 6.1.2.1); septets is
// the user-data length, escapes counted.
std::vector<unsigned char> userDataOctets(const std::string &text, int &septetCount)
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
    septetCount = int(septets.size());
    return PackSeptets(septets, 0);
}

// Swapped semi-octets of up to 15 characters, none for more or for none.
std::vector<unsigned char> semiOctets(const std::string &number)
{
    const std::size_t len = number.size();
    if (len == 0 || len > 15)
        return {};
    // A character's semi-octet is its low four bits: the digit for 0-9.
    std::vector<unsigned char> nibbles;
    nibbles.reserve(len);
    for (const char c : number)
        nibbles.push_back(static_cast<unsigned char>(c & 0x0F));
    return PackSemiOctets(nibbles);
}

// The centre's length octet: type-of-address octet plus the address octets
// its characters would fill, mod 256.
int smscLength(const std::string &number)
{
    const std::size_t len = number.size();
    return int((len / 2 + len % 2 + 1) % 256);
}

std::string hexOf(const std::vector<unsigned char> &octets)
{
    std::string hex;
    hex.reserve(octets.size() * 2);
    for (const unsigned char o : octets)
        hex += hex2(o);
    return hex;
}

} // namespace

TUserData EncodeUserData(const std::string &text)
{
    TUserData result;
    result.hex = hexOf(userDataOctets(text, result.septets));
    return result;
}

// ---- address fields -------------------------------------------------------

std::string EncodeSemiOctets(const std::string &number)
{
    return hexOf(semiOctets(number));
}

std::string SmscLengthField(const std::string &number)
{
    return hex2(smscLength(number));
}

// ---- the SMS-SUBMIT PDU ---------------------------------------------------

TSubmitPdu BuildSubmitPdu(const std::string &centre, const std::string &recipient,
                          const std::string &text)
{
    // The codec's writer, with the window's own fields: the centre's length
    // counted from its characters, its address and TP-DA from at most 15.
    TSubmitFields f;
    f.centreGiven = !centre.empty();
    f.centreLength = static_cast<unsigned char>(smscLength(centre));
    f.centreAddress = semiOctets(centre);
    f.recipientDigits = static_cast<unsigned char>(recipient.size());
    f.recipientAddress = semiOctets(recipient);
    int septets = 0;
    f.userData = userDataOctets(text, septets);
    f.userDataLength = static_cast<unsigned char>(septets);
    return WriteSubmitPdu(f);
}
