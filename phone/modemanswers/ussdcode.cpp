/*
 * Builds the AT+CUSD line that sends a USSD code, either packed as GSM 7-bit hex or as printable
 * text, always with dcs 15. Both paths first run septetsOf, which requires UTF-8 text that is not
 * empty, has a GSM septet for each character and fits in MaxSeptets. The text path then also
 * refuses bytes outside printable ASCII, as well as the double quote.
 */
#include "ussdcode.h"

#include "gsmalphabet.h"
#include "hexoctets.h"
#include "septetpacking.h"
#include "ucs2text.h"

#include <stdexcept>
#include <vector>

namespace {

// The limit counts septets, so a character that GsmSeptetsOf gives as two septets counts twice.
constexpr std::size_t MaxSeptets = 182;

// The septets of code; false, with why set, when it has none.
bool septetsOf(const std::string &code, std::vector<unsigned char> &septets, std::string &why)
{
    std::vector<char32_t> cps;
    try {
        cps = DecodeUtf8(code);
    } catch (const std::invalid_argument &) {
        why = "the USSD code is not UTF-8 text";
        return false;
    }
    if (cps.empty()) {
        why = "no USSD code given";
        return false;
    }
    septets.clear();
    for (char32_t cp : cps) {
        unsigned char s[2];
        const int n = GsmSeptetsOf(cp, s);
        // Besides characters with no septet, CR, LF and form feed are refused.
        if (n == 0 || cp == U'\r' || cp == U'\n' || cp == U'\f') {
            why = "the USSD code has " + CodePointLabel(cp) + ", which it cannot carry";
            return false;
        }
        septets.insert(septets.end(), s, s + n);
    }
    if (septets.size() > MaxSeptets) {
        why = "the USSD code is longer than " + std::to_string(MaxSeptets) + " characters";
        return false;
    }
    return true;
}

}  // namespace

std::string PackedUssdHex(const std::string &code, std::string *refused)
{
    std::vector<unsigned char> septets;
    std::string why;
    if (!septetsOf(code, septets, why)) {
        if (refused)
            *refused = why;
        return std::string();
    }
    // Seven septets leave 7 spare bits in the last octet, which a reader would take as '@'. A CR
    // fills them instead: "*123*4#" becomes 8 septets in 7 octets, while "*100#" needs no filler.
    if (septets.size() % 8 == 7)
        septets.push_back(0x0D);
    return HexOctets(PackSeptets(septets, 0));
}

TUssdCommand UssdCommand(const std::string &code, bool packed)
{
    TUssdCommand c;
    std::vector<unsigned char> septets;
    if (!septetsOf(code, septets, c.refused))
        return c;
    if (packed) {
        // The code has already passed septetsOf, so this call cannot refuse.
        c.line = "AT+CUSD=1,\"" + PackedUssdHex(code) + "\",15";
        return c;
    }
    // UTF-8 bytes above 0x7F are refused here as well, whether char is signed or unsigned.
    for (char ch : code)
        if (ch < 0x20 || ch > 0x7E || ch == '"') {
            c.refused = ch == '"' ? "the USSD code has a double quote, which the command line cannot carry"
                                  : "the USSD code has characters beyond printable ASCII, which the phone's "
                                    "character set may not carry as text";
            return c;
        }
    c.line = "AT+CUSD=1,\"" + code + "\",15";
    return c;
}

// m 2 asks to end the USSD session.
std::string UssdCancelCommand() { return "AT+CUSD=2"; }
