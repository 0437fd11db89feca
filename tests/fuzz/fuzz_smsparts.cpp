// The whole-message encoder on any byte string as UTF-8 text.
// Input: byte 0 picks the encoding (% 3: auto, gsm, ucs2), the part limit
// (/ 3 % 12 + 1) and whether a centre is given (/ 36 % 2); byte 1 is the
// concatenation reference; the rest is the text.
// Every PDU is parsed field by field here, its user data read back with the
// codec's alphabet and unpacker (their table is judged against python3-gammu
// in tst_smsparts and tst_gammu_peer), and read again by the codec's reader
// as the simulated phone reads it: the text must come back whole.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "gsmalphabet.h"
#include "pdureader.h"
#include "septetpacking.h"
#include "smsparts.h"
#include "ucs2text.h"

namespace {

const char *const Recipient = "49151234567";

// Well-formed UTF-8 by the byte ranges of each lead (Unicode 3.9, table 3-7).
// False on the first ill-formed sequence.
bool readUtf8(const std::string &s, std::vector<char32_t> &out)
{
    std::size_t i = 0;
    auto in = [&](std::size_t k, int lo, int hi) {
        if (i + k >= s.size())
            return false;
        const int c = static_cast<unsigned char>(s[i + k]);
        return c >= lo && c <= hi;
    };
    while (i < s.size()) {
        const int b = static_cast<unsigned char>(s[i]);
        int len;
        if (b <= 0x7F) len = 1;
        else if (b >= 0xC2 && b <= 0xDF) len = in(1, 0x80, 0xBF) ? 2 : 0;
        else if (b == 0xE0) len = in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) len = in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
        else if (b == 0xED) len = in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
        else if (b == 0xF0) len = in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        else if (b >= 0xF1 && b <= 0xF3) len = in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        else if (b == 0xF4) len = in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
        else len = 0;
        if (len == 0)
            return false;
        static const int leadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
        char32_t cp = char32_t(b & leadMask[len]);
        for (int k = 1; k < len; ++k)
            cp = (cp << 6) | char32_t(s[i + std::size_t(k)] & 0x3F);
        out.push_back(cp);
        i += std::size_t(len);
    }
    return true;
}

// Septets of a character in the codec's alphabet, 0 when it has none.
int gsmSize(char32_t cp)
{
    unsigned char septets[2];
    return GsmSeptetsOf(cp, septets);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::vector<int> octetsOf(const std::string &hex)
{
    FUZZ_CHECK(hex.size() % 2 == 0);
    std::vector<int> out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
        FUZZ_CHECK(hi >= 0 && lo >= 0);
        out.push_back(hi * 16 + lo);
    }
    return out;
}

// Septet i of the user data, by the codec's unpacker.
int septetAt(const std::vector<int> &ud, int i)
{
    const std::vector<unsigned char> octets(ud.begin(), ud.end());
    return UnpackSeptets(octets, std::size_t(7 * i), 1).front();
}

struct Part {
    std::vector<char32_t> text;
    int units = 0;          // septets or UTF-16 units of this part's text
    bool opensWithPair = false;  // escape pair or surrogate pair first
};

// Parses one PDU as the encoder must build it and returns its text.
Part readPart(const TSmsPart &p, bool withCentre, bool gsm, int parts, int seq, int reference)
{
    const std::vector<int> o = octetsOf(p.pdu);
    std::size_t at = 0;
    if (withCentre) {
        FUZZ_CHECK(o.at(0) == 3 && o.at(1) == 0x91 && o.at(2) == 0x94 && o.at(3) == 0x51);  // 4915
        at = 4;
    } else {
        FUZZ_CHECK(o.at(0) == 0);
        at = 1;
    }
    FUZZ_CHECK(int(o.size() - at) == p.octetCount);
    FUZZ_CHECK(o.at(at++) == (parts > 1 ? 0xF1 : 0xB1));
    FUZZ_CHECK(o.at(at++) == 0x00);                     // TP-MR
    FUZZ_CHECK(o.at(at++) == 11 && o.at(at++) == 0x81);  // 11 digits, type 81
    for (int v : {0x94, 0x51, 0x21, 0x43, 0x65, 0xF7})
        FUZZ_CHECK(o.at(at++) == v);
    FUZZ_CHECK(o.at(at++) == 0x00);                     // TP-PID
    FUZZ_CHECK(o.at(at++) == (gsm ? 0x00 : 0x08));      // TP-DCS
    FUZZ_CHECK(o.at(at++) == 0xFF);                     // TP-VP
    const int udl = o.at(at++);
    const std::vector<int> ud(o.begin() + std::ptrdiff_t(at), o.end());
    FUZZ_CHECK(ud.size() <= 140);
    FUZZ_CHECK(int(ud.size()) == (gsm ? (udl * 7 + 7) / 8 : udl));

    int skip = 0;  // header octets
    if (parts > 1) {
        const std::vector<int> header{5, 0, 3, reference, parts, seq};
        FUZZ_CHECK(ud.size() >= 6 && std::vector<int>(ud.begin(), ud.begin() + 6) == header);
        skip = 6;
    }

    Part part;
    if (gsm) {
        const int first = skip ? 7 : 0;  // 48 header bits + 1 fill bit = 7 septets
        if (skip)
            FUZZ_CHECK((ud[6] & 1) == 0);  // the fill bit
        part.units = udl - first;
        for (int i = first; i < udl; ++i) {
            const int s = septetAt(ud, i);
            if (s == 0x1B) {
                FUZZ_CHECK(i + 1 < udl);  // no escape left at a part's end
                const char32_t c = GsmExtensionChar(unsigned(septetAt(ud, ++i)));
                FUZZ_CHECK(c != 0);
                part.text.push_back(c);
                if (i == first + 1)
                    part.opensWithPair = true;
            } else {
                part.text.push_back(GsmBasicChar(unsigned(s)));
            }
        }
        if ((udl * 7) % 8 != 0)
            FUZZ_CHECK((ud.back() >> ((udl * 7) % 8)) == 0);  // spare bits
    } else {
        FUZZ_CHECK((udl - skip) % 2 == 0);
        part.units = (udl - skip) / 2;
        for (int i = skip; i < udl; i += 2) {
            const char32_t u = char32_t(ud[std::size_t(i)] << 8 | ud[std::size_t(i) + 1]);
            FUZZ_CHECK(!(u >= 0xDC00 && u <= 0xDFFF));  // no low surrogate alone
            if (u >= 0xD800 && u <= 0xDBFF) {
                FUZZ_CHECK(i + 3 < udl);  // the low half is in this part
                const char32_t low = char32_t(ud[std::size_t(i) + 2] << 8 | ud[std::size_t(i) + 3]);
                FUZZ_CHECK(low >= 0xDC00 && low <= 0xDFFF);
                part.text.push_back(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                if (i == skip)
                    part.opensWithPair = true;
                i += 2;
            } else {
                part.text.push_back(u);
            }
        }
    }
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const TSmsEncoding asked = data[0] % 3 == 0 ? TSmsEncoding::Auto
                             : data[0] % 3 == 1 ? TSmsEncoding::Gsm7 : TSmsEncoding::Ucs2;
    const int maxParts = data[0] / 3 % 12 + 1;
    const bool withCentre = data[0] / 36 % 2 == 0;
    const int reference = data[1];
    const std::string utf8(reinterpret_cast<const char *>(data) + 2, size - 2);

    std::vector<char32_t> text;
    const bool wellFormed = readUtf8(utf8, text);
    bool allGsm = true;
    int septets = 0, utf16 = 0;
    for (const char32_t cp : text) {
        const int n = gsmSize(cp);
        allGsm = allGsm && n > 0;
        septets += n;
        utf16 += cp > 0xFFFF ? 2 : 1;
    }
    const bool gsm = asked == TSmsEncoding::Gsm7 || (asked == TSmsEncoding::Auto && allGsm);
    const int units = gsm ? septets : utf16;
    const int perPart = gsm ? 153 : 67;

    TEncodedMessage m;
    try {
        m = EncodeSms(utf8, withCentre ? "4915" : "", Recipient, asked, maxParts,
                      static_cast<unsigned char>(reference));
    } catch (const std::invalid_argument &e) {
        const std::string why = e.what();
        FUZZ_CHECK(!why.empty());
        if (!wellFormed)
            return 0;
        FUZZ_CHECK(!(gsm && !allGsm) || why.find("GSM 7-bit") != std::string::npos);
        if (gsm && !allGsm)
            return 0;
        // Only the part limit is left; each part loses at most one unit to a pair.
        FUZZ_CHECK(units > (gsm ? 160 : 70));
        FUZZ_CHECK((units + perPart - 2) / (perPart - 1) > maxParts);
        return 0;
    }
    FUZZ_CHECK(wellFormed);
    FUZZ_CHECK(!(gsm && !allGsm));
    FUZZ_CHECK(m.used == (gsm ? TSmsEncoding::Gsm7 : TSmsEncoding::Ucs2));
    FUZZ_CHECK(m.units == units);
    const int parts = int(m.parts.size());
    FUZZ_CHECK(parts >= 1 && parts <= maxParts);
    FUZZ_CHECK((parts == 1) == (units <= (gsm ? 160 : 70)));

    std::vector<char32_t> joined;
    std::vector<Part> read;
    for (int i = 0; i < parts; ++i) {
        read.push_back(readPart(m.parts[std::size_t(i)], withCentre, gsm, parts, i + 1, reference));
        // The codec's reader takes each part as the phone would, with the same text.
        TReadOptions strict;
        strict.wanted = TWantedType::Submit;
        strict.refuseTrailing = true;
        strict.expectedTpduOctets = m.parts[std::size_t(i)].octetCount;
        const TPduReading r = ReadPdu(m.parts[std::size_t(i)].pdu, strict);
        FUZZ_CHECK(r.ok() && r.pdu.notes.empty() && r.pdu.userData.fillBitsZero);
        FUZZ_CHECK(DecodeUtf8(r.pdu.userData.text) == read.back().text);
        const TConcatenation &c = r.pdu.userData.concatenation;
        FUZZ_CHECK(parts == 1 ? !c.present() : c.reference == reference && c.total == parts && c.part == i + 1);
        joined.insert(joined.end(), read.back().text.begin(), read.back().text.end());
    }
    FUZZ_CHECK(joined == text);
    // Every part but the last is as full as it can be without cutting a pair.
    for (int i = 0; i + 1 < parts; ++i) {
        FUZZ_CHECK(!read[std::size_t(i)].text.empty());
        const int next = read[std::size_t(i) + 1].opensWithPair ? 2 : 1;
        FUZZ_CHECK(read[std::size_t(i)].units <= perPart && read[std::size_t(i)].units + next > perPart);
    }
    return 0;
}
