// The PDU reader on any text, as any of the three TPDUs, with and without a
// centre part: it must never crash, a refusal must name its octet, and what
// it reads must be what the codec's own writers give back for the same
// fields: the address semi-octets, the time stamps, the user data (septets
// repacked with the same fill, UCS-2 units, 8-bit octets) and, for an
// SMS-SUBMIT of the form the encoder writes, the whole PDU.
// Each input is tried as the hex text it is and, to get past the hex check
// more often, as the hex of its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "addressfield.h"
#include "fuzzcheck.h"
#include "gsmalphabet.h"
#include "pdufiller.h"
#include "pdureader.h"
#include "septetpacking.h"
#include "smsparts.h"
#include "smstime.h"
#include "ucs2text.h"

namespace {

using Octets = std::vector<unsigned char>;

std::string upperHex(const unsigned char *p, std::size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 0xF];
    }
    return out;
}

Octets octetsOf(const std::string &hex)
{
    Octets out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

bool hasNote(const TPdu &pdu, const char *words)
{
    for (const std::string &n : pdu.notes)
        if (n.find(words) != std::string::npos)
            return true;
    return false;
}

bool digitsOnly(const std::string &s, std::size_t from)
{
    if (s.size() <= from)
        return false;
    for (std::size_t i = from; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// A numeric address read back is the semi-octets it was read from.
void checkAddress(const TAddress &a, const Octets &in, std::size_t at)
{
    if (TypeOfNumber(a.type) == 5)
        return;
    const std::size_t from = !a.text.empty() && a.text[0] == '+' ? 1 : 0;
    FUZZ_CHECK(int(a.text.size() - from) == a.digits);
    std::vector<unsigned char> nibbles;
    for (std::size_t i = from; i < a.text.size(); ++i)
        nibbles.push_back(static_cast<unsigned char>(SemiOctetOf(a.text[i])));
    const Octets packed = PackSemiOctets(nibbles);
    FUZZ_CHECK(Octets(in.begin() + std::ptrdiff_t(at + 2), in.begin() + std::ptrdiff_t(at + 2 + packed.size()))
               == packed);
}

void checkTime(const TSmsTime &t, const Octets &octets)
{
    FUZZ_CHECK(octets.size() == 7);
    if (t.fieldsDecimal && t.zoneDecimal)
        FUZZ_CHECK(EncodeSmsTime(t) == octets);
    if (!SmsTimeIso(t).empty())
        FUZZ_CHECK(t.inRange());
}

// The user data, at the end of the TPDU, written again from what was read.
void checkUserData(const TPdu &pdu, const Octets &in, std::size_t tpduEnd)
{
    const TPduUserData &u = pdu.userData;
    if (!u.present)
        return;
    const bool septets = u.coding == TUserDataCoding::Gsm7;
    const std::size_t udOctets = septets ? OctetsForSeptets(std::size_t(u.length)) : std::size_t(u.length);
    FUZZ_CHECK(udOctets + 1 <= std::size_t(pdu.tpduOctets));
    FUZZ_CHECK(in[tpduEnd - udOctets - 1] == u.length);
    const std::size_t headerOctets = pdu.userDataHeader ? u.header.size() + 1 : 0;
    FUZZ_CHECK(headerOctets <= udOctets);
    const Octets body(in.begin() + std::ptrdiff_t(tpduEnd - udOctets + headerOctets),
                      in.begin() + std::ptrdiff_t(tpduEnd));
    if (u.coding == TUserDataCoding::EightBit) {
        FUZZ_CHECK(u.data == body);
        return;
    }
    const std::vector<char32_t> text = DecodeUtf8(u.text);  // the reader writes well-formed UTF-8 only
    if (u.coding == TUserDataCoding::Ucs2) {
        if (hasNote(pdu, "surrogates"))
            return;
        std::vector<char16_t> units;
        for (const char32_t cp : text)
            AppendUtf16(cp, units);
        Octets again;
        for (const char16_t unit : units) {
            again.push_back(static_cast<unsigned char>(unit >> 8));
            again.push_back(static_cast<unsigned char>(unit));
        }
        FUZZ_CHECK(again == body);
        return;
    }
    if (hasNote(pdu, "extension table") || !u.fillBitsZero)
        return;
    std::vector<unsigned char> codes;
    for (const char32_t cp : text) {
        unsigned char s[2];
        const int n = GsmSeptetsOf(cp, s);
        FUZZ_CHECK(n > 0);
        codes.insert(codes.end(), s, s + n);
    }
    const int firstSeptet = int(headerOctets * 8 + 6) / 7;
    FUZZ_CHECK(int(codes.size()) == u.length - firstSeptet);
    // Septets after a header start after its fill bits; with no text at all
    // the octets after the header hold only fill.
    if (codes.empty())
        FUZZ_CHECK(std::all_of(body.begin(), body.end(), [](unsigned char o) { return o == 0; }));
    else
        FUZZ_CHECK(PackSeptets(codes, firstSeptet * 7 - int(headerOctets) * 8) == body);
}

// A SUBMIT of the form the encoder writes comes back from it whole.
void checkAgainstEncoder(const TPdu &pdu, const std::string &hex, std::size_t tpduEnd, bool withCentre)
{
    const TPduUserData &u = pdu.userData;
    const bool form = pdu.type == TTpduType::Submit && pdu.firstOctet == 0xB1 && pdu.reference == 0
                      && pdu.address.type == 0x81 && digitsOnly(pdu.address.text, 0) && pdu.protocolId == 0
                      && (pdu.codingScheme == 0x00 || pdu.codingScheme == 0x08) && pdu.validity == Octets{0xFF}
                      && pdu.notes.empty() && u.fillBitsZero && withCentre
                      && (pdu.centreType == -1 || (pdu.centreType == 0x91 && digitsOnly(pdu.centre, 1)));
    if (!form)
        return;
    const std::string centre = pdu.centreType == -1 ? std::string() : pdu.centre.substr(1);
    const TSmsEncoding encoding = pdu.codingScheme == 0x08 ? TSmsEncoding::Ucs2 : TSmsEncoding::Gsm7;
    const TEncodedMessage m = EncodeSms(u.text, centre, pdu.address.text, encoding, 1, 0);
    FUZZ_CHECK(m.parts.size() == 1);
    std::string upper = hex.substr(0, 2 * tpduEnd);
    for (char &c : upper)
        if (c >= 'a' && c <= 'f')
            c = char(c - 'a' + 'A');
    FUZZ_CHECK(m.parts[0].pdu == upper);
    FUZZ_CHECK(m.parts[0].octetCount == pdu.tpduOctets);
}

void check(const std::string &hex, TCentrePart centre)
{
    TReadOptions options;
    options.centre = centre;
    const TPduReading r = ReadPdu(hex, options);
    const std::size_t octets = hex.size() / 2;
    if (!r.ok()) {
        FUZZ_CHECK(!r.message.empty());
        FUZZ_CHECK(r.octet >= 0 && std::size_t(r.octet) <= octets);
        return;
    }
    const Octets in = octetsOf(hex);
    const TPdu &p = r.pdu;
    const bool withCentre = centre == TCentrePart::Present;
    const std::size_t tpduStart = withCentre ? std::size_t(in[0]) + 1 : 0;
    const std::size_t tpduEnd = tpduStart + std::size_t(p.tpduOctets);
    FUZZ_CHECK(tpduEnd <= octets);
    FUZZ_CHECK(p.firstOctet == in[tpduStart]);
    FUZZ_CHECK((tpduEnd < octets) == hasNote(p, "after the"));
    for (const std::string &n : p.notes)
        FUZZ_CHECK(!n.empty());

    switch (p.type) {
    case TTpduType::Submit:
        FUZZ_CHECK(p.messageType == 1);
        checkAddress(p.address, in, tpduStart + 2);
        break;
    case TTpduType::Deliver:
        FUZZ_CHECK(p.messageType == 0 || p.messageType == 3);
        checkAddress(p.address, in, tpduStart + 1);
        checkTime(p.centreTime, p.centreTimeOctets);
        break;
    case TTpduType::StatusReport:
        FUZZ_CHECK(p.messageType == 2 && p.status >= 0 && p.status <= 255);
        checkAddress(p.address, in, tpduStart + 2);
        checkTime(p.centreTime, p.centreTimeOctets);
        checkTime(p.dischargeTime, p.dischargeTimeOctets);
        FUZZ_CHECK(p.userData.present == (p.parameterIndicator >= 0 && (p.parameterIndicator & 0x04)));
        break;
    }
    checkUserData(p, in, tpduEnd);
    checkAgainstEncoder(p, hex, tpduEnd, withCentre);

    // The strict reading the simulated phone makes agrees where it applies.
    options.refuseTrailing = true;
    options.wanted = p.type == TTpduType::Submit ? TWantedType::Submit : TWantedType::Any;
    const TPduReading strict = ReadPdu(hex, options);
    FUZZ_CHECK(strict.ok() == (tpduEnd == octets));
    if (strict.ok())
        FUZZ_CHECK(strict.pdu.userData.text == p.userData.text && strict.pdu.address.text == p.address.text);
}

// FF filler after a PDU that reads whole (and does not end in FF itself):
// read as that PDU, the filler said.
void checkFiller(const std::string &hex, TCentrePart centre, std::size_t filler)
{
    TReadOptions options;
    options.centre = centre;
    const TPduReading bare = ReadPdu(hex, options);
    if (!bare.ok() || hasNote(bare.pdu, "after the") || TrailingFillerOctets(hex) > 0)
        return;
    const TPduReading r = ReadPduBeforeFiller(hex + std::string(filler * 2, 'F'), options);
    FUZZ_CHECK(r.ok());
    FUZZ_CHECK(r.pdu.tpduOctets == bare.pdu.tpduOctets && r.pdu.type == bare.pdu.type);
    FUZZ_CHECK(r.pdu.userData.text == bare.pdu.userData.text);
    FUZZ_CHECK(hasNote(r.pdu, "octets of FF filler after the TPDU"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string in(reinterpret_cast<const char *>(data), size);
    const std::string asHex = upperHex(data, size);
    for (const TCentrePart centre : {TCentrePart::Present, TCentrePart::Absent}) {
        check(in, centre);
        check(asHex, centre);
        checkFiller(asHex, centre, size % 160 + 1);
    }
    return 0;
}
