#include "smsparts.h"

#include "addressfield.h"
#include "gsmalphabet.h"
#include "numberrule.h"
#include "septetpacking.h"
#include "submitpdu.h"
#include "ucs2text.h"
#include "userdataheader.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The text as units of the chosen alphabet (septets or UTF-16 units) and
// where each character starts, so a part never ends inside an escape pair
// or a surrogate pair.
struct TUnits {
    std::vector<unsigned> units;
    std::vector<std::size_t> charStarts;
};

// [first, last) ranges of units, one per part, each at most perPart long.
std::vector<std::pair<std::size_t, std::size_t>> splitAtCharacters(const TUnits &t, std::size_t perPart)
{
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    std::size_t first = 0;
    for (std::size_t c = 0; c < t.charStarts.size(); ++c) {
        const std::size_t end = c + 1 < t.charStarts.size() ? t.charStarts[c + 1] : t.units.size();
        if (end - first > perPart) {
            parts.emplace_back(first, t.charStarts[c]);
            first = t.charStarts[c];
        }
    }
    parts.emplace_back(first, t.units.size());
    return parts;
}

// TS 23.040 9.1.2.3, for digits already checked.
std::vector<unsigned char> semiOctets(const std::string &digits)
{
    std::vector<unsigned char> nibbles;
    for (const char c : digits)
        nibbles.push_back(static_cast<unsigned char>(c - '0'));
    return PackSemiOctets(nibbles);
}

// The digits of an address as the caller writes it: "+" and digits for an
// international number, digits alone for one of unknown type (TS 23.040
// 9.1.2.5). The "+" is the type of number, never a digit.
bool international(const std::string &number) { return !number.empty() && number[0] == '+'; }
std::string digitsOf(const std::string &number) { return international(number) ? number.substr(1) : number; }

void checkNumber(const std::string &number, const char *what, bool mayBeEmpty)
{
    // What the address field holds (TS 23.040 9.1.2.5, TS 24.011 8.2.5.2);
    // the programs ask their users for fewer (IsDialableNumber).
    if (number.empty() && mayBeEmpty)
        return;
    if (!IsDigitString(digitsOf(number), MaxAddressDigits))
        throw ESmsRefused(ESmsRefused::TKind::BadNumber, std::string("the ") + what + " number must be 1 to " +
                                                             std::to_string(MaxAddressDigits) +
                                                             " digits, after a \"+\" for an international one, not \"" +
                                                             number + "\"");
}

std::string characterList(const std::vector<char32_t> &chars)
{
    std::string list;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (i == 8) {
            list += " and " + std::to_string(chars.size() - i) + " more";
            break;
        }
        if (i > 0)
            list += ", ";
        const char32_t cp = chars[i];
        const bool printable = cp >= 0x20 && !(cp >= 0x7F && cp < 0xA0);
        list += printable ? "\"" + EncodeUtf8(cp) + "\" " + CodePointLabel(cp) : CodePointLabel(cp);
    }
    return list;
}

// Septets of the text; the characters the alphabet lacks, each once, go to missing.
TUnits gsmUnits(const std::vector<char32_t> &text, std::vector<char32_t> &missing)
{
    TUnits t;
    for (const char32_t cp : text) {
        unsigned char s[2];
        const int n = GsmSeptetsOf(cp, s);
        if (n == 0) {
            if (std::find(missing.begin(), missing.end(), cp) == missing.end())
                missing.push_back(cp);
            continue;
        }
        t.charStarts.push_back(t.units.size());
        t.units.insert(t.units.end(), s, s + n);
    }
    return t;
}

TUnits ucs2Units(const std::vector<char32_t> &text)
{
    TUnits t;
    std::vector<char16_t> utf16;
    for (const char32_t cp : text) {
        t.charStarts.push_back(utf16.size());
        AppendUtf16(cp, utf16);
    }
    t.units.assign(utf16.begin(), utf16.end());
    return t;
}

// User data of one part: header (empty for a single message) then the units.
// Returns the octets and sets udl to the TP-UDL value.
std::vector<unsigned char> userData(TSmsEncoding used, const std::vector<unsigned char> &header,
                                    const std::vector<unsigned> &units, int &udl)
{
    std::vector<unsigned char> octets = header;
    if (used == TSmsEncoding::Gsm7) {
        // The header fills whole septets; e.g. 6 octets = 48 bits, so one
        // fill bit and the text starts at septet 7 (TS 23.040 9.2.3.24).
        const int headerBits = int(header.size()) * 8;
        const int headerSeptets = (headerBits + 6) / 7;
        const std::vector<unsigned char> septets(units.begin(), units.end());
        const std::vector<unsigned char> packed = PackSeptets(septets, headerSeptets * 7 - headerBits);
        octets.insert(octets.end(), packed.begin(), packed.end());
        udl = headerSeptets + int(units.size());  // in septets, header included (9.2.3.16)
    } else {
        for (const unsigned u : units) {  // UCS-2 big-endian (TS 23.038 7)
            octets.push_back(static_cast<unsigned char>(u >> 8));
            octets.push_back(static_cast<unsigned char>(u));
        }
        udl = int(header.size()) + 2 * int(units.size());  // in octets (9.2.3.16)
    }
    return octets;
}

} // namespace

TEncodedMessage EncodeSms(const std::string &utf8Text, const std::string &centre,
                          const std::string &recipient, TSmsEncoding encoding, int maxParts,
                          unsigned char reference)
{
    checkNumber(centre, "service centre", true);
    checkNumber(recipient, "recipient", false);
    if (maxParts < 1)
        throw ESmsRefused(ESmsRefused::TKind::BadLimit, "the part limit must be at least 1");
    std::vector<char32_t> text;
    try {
        text = DecodeUtf8(utf8Text);
    } catch (const std::invalid_argument &e) {
        throw ESmsRefused(ESmsRefused::TKind::BadText, e.what());
    }

    TEncodedMessage m;
    TUnits t;
    if (encoding != TSmsEncoding::Ucs2) {
        std::vector<char32_t> missing;
        t = gsmUnits(text, missing);
        if (!missing.empty() && encoding == TSmsEncoding::Gsm7)
        {
            ESmsRefused e(ESmsRefused::TKind::NotInAlphabet, "not in the GSM 7-bit alphabet: " + characterList(missing));
            e.characters = characterList(missing);
            throw e;
        }
        m.used = missing.empty() ? TSmsEncoding::Gsm7 : TSmsEncoding::Ucs2;
    } else {
        m.used = TSmsEncoding::Ucs2;
    }
    if (m.used == TSmsEncoding::Ucs2)
        t = ucs2Units(text);
    m.units = int(t.units.size());

    const bool gsm = m.used == TSmsEncoding::Gsm7;
    const std::size_t single = std::size_t(gsm ? SmsSingleSeptets : SmsSingleUcs2Units);
    const std::size_t perPart = std::size_t(gsm ? SmsPartSeptets : SmsPartUcs2Units);
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    if (t.units.size() <= single)
        ranges.emplace_back(0, t.units.size());
    else
        ranges = splitAtCharacters(t, perPart);
    const int limit = std::min(maxParts, SmsMostParts);
    if (int(ranges.size()) > limit)
    {
        ESmsRefused e(ESmsRefused::TKind::TooManyParts, "the text needs " + std::to_string(ranges.size()) +
                                                            " messages, more than " + std::to_string(limit));
        e.partsNeeded = int(ranges.size());
        e.partLimit = limit;
        throw e;
    }

    const bool concatenated = ranges.size() > 1;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        std::vector<unsigned char> header;
        if (concatenated) {  // UDHL, then IE 00: 8-bit reference, parts, this part (9.2.3.24.1)
            header = ConcatenationElement(reference, static_cast<unsigned char>(ranges.size()),
                                          static_cast<unsigned char>(i + 1));
            header.insert(header.begin(), static_cast<unsigned char>(header.size()));
        }
        const std::vector<unsigned> units(t.units.begin() + std::ptrdiff_t(ranges[i].first),
                                          t.units.begin() + std::ptrdiff_t(ranges[i].second));
        int udl = 0;
        TSubmitFields f;
        f.userData = userData(m.used, header, units, udl);
        f.userDataLength = static_cast<unsigned char>(udl);
        f.userDataHeader = concatenated;  // TP-UDHI for a part (9.2.3.23)
        f.codingScheme = gsm ? 0x00 : 0x08;
        // An empty centre leaves the phone's stored one.
        // The centre's type is international either way ("+" or not).
        f.centreGiven = !centre.empty();
        f.centreAddress = semiOctets(digitsOf(centre));
        f.centreLength = static_cast<unsigned char>(f.centreAddress.size() + 1);
        f.recipientDigits = static_cast<unsigned char>(digitsOf(recipient).size());
        f.recipientType = international(recipient) ? InternationalE164 : UnknownE164;
        f.recipientAddress = semiOctets(digitsOf(recipient));
        m.parts.push_back(WriteSubmitPdu(f));
    }
    return m;
}

bool ParseSmsEncoding(const std::string &name, TSmsEncoding &encoding)
{
    for (const TSmsEncoding e : {TSmsEncoding::Auto, TSmsEncoding::Gsm7, TSmsEncoding::Ucs2})
        if (name == SmsEncodingName(e)) {
            encoding = e;
            return true;
        }
    return false;
}

const char *SmsEncodingName(TSmsEncoding encoding)
{
    switch (encoding) {
    case TSmsEncoding::Gsm7: return "gsm";
    case TSmsEncoding::Ucs2: return "ucs2";
    case TSmsEncoding::Auto: break;
    }
    return "auto";
}
