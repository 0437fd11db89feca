/*
 * Decodes a hex PDU into a TPdu. The hex becomes octets, an optional service-centre part is read,
 * and the first octet picks SMS-SUBMIT, SMS-DELIVER or SMS-STATUS-REPORT. The matching reader then
 * takes each field in order through one TOctetReader that tracks the position. Every failure below
 * is thrown as a TFault naming an octet, and ReadPdu catches it into the result's error, message
 * and octet, so callers get a value, not an exception. Oddities that still read are kept as notes
 * on the PDU instead. Coding and user-data reading are shared by the three types and run after the
 * fields before them.
 */
#include "pdureader.h"

#include "addressfield.h"
#include "gsmalphabet.h"
#include "hexoctets.h"
#include "numberrule.h"
#include "septetpacking.h"
#include "ucs2text.h"

namespace {

constexpr int MaxCentreOctets = 11;  // type + 10 octets of digits (TS 24.011 RP-SC address)
// Limits for TP-UDL: 160 septets for the 7-bit alphabet, 140 octets otherwise; 160 septets are
// 1120 bits, exactly 140 octets.
constexpr int MaxSeptets = 160;
constexpr int MaxOctets = 140;

using Octets = std::vector<unsigned char>;

// Thrown inside the reader only and turned into a result before ReadPdu returns.
struct TFault {
    TPduError error;
    std::string message;
    // Zero-based index into the decoded octets, service-centre part included, where the fault
    // lies.
    int octet;
};

// Reads forward through a vector it only refers to, so the vector must outlive the reader. Each
// take checks the length first and throws Truncated naming the field, so the readers never index
// past the end.
class TOctetReader {
public:
    explicit TOctetReader(const Octets &octets) : octets_(octets) {}

    int position() const { return pos_; }
    int remaining() const { return int(octets_.size()) - pos_; }

    unsigned char take(const char *field)
    {
        need(1, field);
        return octets_[std::size_t(pos_++)];
    }
    Octets take(int n, const char *field)
    {
        need(n, field);
        Octets out(octets_.begin() + pos_, octets_.begin() + pos_ + n);
        pos_ += n;
        return out;
    }

private:
    void need(int n, const char *field) const
    {
        // The message counts octets from 1: with 5 octets and pos_ at 5, taking one more says
        // "octet 6 of 5".
        if (remaining() < n)
            throw TFault{TPduError::Truncated,
                         std::string("PDU ends in the ") + field + " (octet " + std::to_string(pos_ + 1) + " of "
                             + std::to_string(octets_.size()) + ")",
                         pos_};
    }
    const Octets &octets_;
    int pos_ = 0;
};

// Value 0..15 of one hex digit in either case, -1 for anything else.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A character of the hex as an error names it: 'G', or '\x1b' for a byte
// that is no printable ASCII (a control, a part of a UTF-8 sequence).
std::string quotedCharacter(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    // A quote or backslash is escaped so the quoted form stays unambiguous.
    if (c == '\'' || c == '\\')
        return std::string("'\\") + c + "'";
    if (u >= 0x20 && u < 0x7F)
        return std::string("'") + c + "'";
    // Other bytes print as two lower-case hex digits, so 0x1B gives '\x1b'.
    static const char hex[] = "0123456789abcdef";
    return std::string("'\\x") + hex[u >> 4] + hex[u & 15] + "'";
}

Octets hexToOctets(const std::string &hex)
{
    // Bad characters are checked before the length, so "4G1" reports the G, not the odd count; the
    // fault octet is the pair the character falls in, i/2.
    for (std::size_t i = 0; i < hex.size(); ++i)
        if (hexDigit(hex[i]) < 0)
            throw TFault{TPduError::BadHex,
                         "character " + std::to_string(i + 1) + ", " + quotedCharacter(hex[i]) + ", is not a hex digit",
                         int(i / 2)};
    if (hex.size() % 2 != 0)
        throw TFault{TPduError::OddLength, "odd number of hex digits (" + std::to_string(hex.size()) + ")",
                     int(hex.size() / 2)};
    Octets out;
    out.reserve(hex.size() / 2);
    // High digit first: "4A" gives 0x4A.
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(hexDigit(hex[i]) << 4 | hexDigit(hex[i + 1])));
    return out;
}

// digitCount < 0: the count is not given (service-centre part), so only a
// final high-nibble filler may end the digits.
std::string readSemiOctets(const Octets &octets, int digitCount, int firstOctet, const std::string &field)
{
    const int nibbles = int(octets.size()) * 2;
    int useful = digitCount;
    if (useful < 0)
        useful = (nibbles > 0 && (octets.back() >> 4) == 0xF) ? nibbles - 1 : nibbles;
    std::string out;
    for (int i = 0; i < nibbles; ++i) {
        // The low nibble is the earlier digit: nibble i comes from octet i/2, shifted down by 4
        // when i is odd.
        const unsigned nibble = (octets[std::size_t(i / 2)] >> ((i % 2) * 4)) & 0xFu;
        const bool filler = nibble == 0xF;
        // F is allowed only after the useful digits, and anything else there is refused: a count
        // of 3 over octets 21 43 fails on the 4.
        if (i < useful && filler)
            throw TFault{TPduError::BadAddress, "filler F inside the " + field + ", digit " + std::to_string(i + 1),
                         firstOctet + i / 2};
        if (i >= useful && !filler)
            throw TFault{TPduError::BadAddress,
                         field + " has digit " + std::string(1, "0123456789ABCDEF"[nibble])
                             + " where the filler F belongs",
                         firstOctet + i / 2};
        if (i < useful)
            out += SemiOctetDigit(nibble);
    }
    return out;
}

std::string withPrefix(unsigned char type, const std::string &digits)
{
    // A type of number of 1 puts a '+' before the digits; any other type leaves the digits as they
    // are.
    return TypeOfNumber(type) == 1 ? "+" + digits : digits;
}

void checkTypeOctet(unsigned char type, int octet, const std::string &field)
{
    // Bit 8 of a type-of-address octet must be set: 0x91 passes, 0x11 is refused.
    if (!(type & 0x80))
        throw TFault{TPduError::BadAddress, field + " type " + HexOctet(type) + " lacks the extension bit 8", octet};
}

// True when bits fromBit..toBit-1 are all zero, bit 0 being the low bit of the first octet; an
// empty range is true. toBit must stay within the octets.
bool bitsZero(const Octets &octets, std::size_t fromBit, std::size_t toBit)
{
    for (std::size_t b = fromBit; b < toBit; ++b)
        if ((octets[b / 8] >> (b % 8)) & 1)
            return false;
    return true;
}

// TS 23.038 4. False only for compressed text; the reserved codings are
// read as the default alphabet and set *reserved.
bool codingOf(unsigned dcs, TUserDataCoding &coding, bool &reserved)
{
    const unsigned group = dcs >> 4;
    reserved = false;
    coding = TUserDataCoding::Gsm7;
    if (group <= 0x7) {  // general data coding, with or without automatic deletion
        if (dcs & 0x20)
            return false;  // compressed
        // Bits 4..3 pick the alphabet: 0x04 gives eight-bit, 0x08 UCS-2, 0x0C the reserved value.
        switch ((dcs >> 2) & 0x3) {
        case 0: coding = TUserDataCoding::Gsm7; break;
        case 1: coding = TUserDataCoding::EightBit; break;
        case 2: coding = TUserDataCoding::Ucs2; break;
        default: reserved = true; break;
        }
        return true;
    }
    if (group == 0xC || group == 0xD)  // message waiting, default alphabet
        return true;
    if (group == 0xE) {  // message waiting, UCS-2
        coding = TUserDataCoding::Ucs2;
        return true;
    }
    if (group == 0xF) {  // data coding / message class
        // In group F only bit 3 matters: 0xF4 is eight-bit, 0xF0 the default alphabet.
        coding = (dcs & 0x04) ? TUserDataCoding::EightBit : TUserDataCoding::Gsm7;
        return true;
    }
    reserved = true;  // groups 8..B
    return true;
}

// The length octet counts the type octet too, so a length of 7 leaves six octets, twelve nibbles,
// for digits; a length of 0 means no centre address and leaves centre and centreType untouched.
void readCentre(TOctetReader &r, TPdu &pdu)
{
    const int length = r.take("service-centre length");
    if (length == 0)
        return;
    // Checked before reading on, so an oversize length is reported at octet 0 even when enough
    // octets follow.
    if (length > MaxCentreOctets)
        throw TFault{TPduError::BadSmscLength,
                     "service-centre length " + std::to_string(length) + " is over "
                         + std::to_string(MaxCentreOctets) + " octets",
                     0};
    const int typeAt = r.position();
    const unsigned char type = r.take("service-centre type of address");
    checkTypeOctet(type, typeAt, "service-centre address");
    const int digitsAt = r.position();
    const Octets digits = r.take(length - 1, "service-centre address");
    pdu.centreType = type;
    pdu.centre = withPrefix(type, readSemiOctets(digits, -1, digitsAt, "service-centre address"));
}

// TS 23.040 9.1.2.5; role is "destination", "originating" or "recipient".
TAddress readAddress(TOctetReader &r, const std::string &role)
{
    const std::string length = role + " length", typeField = role + " type of address", field = role + " address";
    const int lengthAt = r.position();
    // The length counts digits, not octets: 11 digits take (11+1)/2 = 6 octets, the last high
    // nibble being filler.
    const int digits = r.take(length.c_str());
    if (digits > MaxAddressDigits)
        throw TFault{TPduError::BadAddress,
                     role + " length " + std::to_string(digits) + " is over " + std::to_string(MaxAddressDigits)
                         + " digits",
                     lengthAt};
    const int typeAt = r.position();
    const unsigned char type = r.take(typeField.c_str());
    checkTypeOctet(type, typeAt, field);
    const int digitsAt = r.position();
    const Octets octets = r.take((digits + 1) / 2, field.c_str());
    TAddress a;
    a.digits = digits;
    a.type = type;
    // Type of number 5 goes through DecodeAlphanumeric with the digit count; every other type
    // reads semi-octets against that count.
    a.text = TypeOfNumber(type) == 5 ? EncodeUtf8(DecodeAlphanumeric(octets, digits))
                                     : withPrefix(type, readSemiOctets(octets, digits, digitsAt, field));
    return a;
}

// Keeps the seven raw octets in octets beside the decoded time; ReadSmsTime runs only after take
// has made sure all seven are there.
TSmsTime readTime(TOctetReader &r, const char *field, Octets &octets)
{
    octets = r.take(7, field);
    return ReadSmsTime(octets.data());
}

// Sets the user-data coding from pdu.codingScheme. A compressed scheme always fails, and with
// gsmOnly so does any coding but the default alphabet; a reserved scheme still reads, with a note.
void readCoding(TPdu &pdu, int dcsAt, const TReadOptions &options)
{
    bool reserved = false;
    TUserDataCoding coding = TUserDataCoding::Gsm7;
    const unsigned dcs = unsigned(pdu.codingScheme);
    if (!codingOf(dcs, coding, reserved))
        throw TFault{TPduError::UnsupportedDcs, "data coding scheme " + HexOctet(dcs) + " is compressed or reserved",
                     dcsAt};
    if (options.gsmOnly && coding != TUserDataCoding::Gsm7)
        throw TFault{TPduError::UnsupportedDcs,
                     "data coding scheme " + HexOctet(dcs) + " is not the GSM 7-bit default alphabet", dcsAt};
    if (reserved)
        pdu.notes.push_back("data coding scheme " + HexOctet(dcs)
                            + " is a reserved coding, read as the GSM 7-bit default alphabet");
    pdu.userData.coding = coding;
}

// Reads TP-UDL and TP-UD for the coding readCoding set, so readCoding must run first. For the
// default alphabet the length counts septets and the octets needed come from OctetsForSeptets;
// otherwise it counts octets. A header, when the first octet flagged one, is cut off and parsed
// first, then the rest decodes by coding.
void readUserData(TOctetReader &r, TPdu &pdu)
{
    TPduUserData &u = pdu.userData;
    const bool septetsCounted = u.coding == TUserDataCoding::Gsm7;
    const std::string unit = septetsCounted ? "septets" : "octets";
    const int udlAt = r.position();
    const int udl = r.take("user-data length");
    const int most = septetsCounted ? MaxSeptets : MaxOctets;
    if (udl > most)
        throw TFault{TPduError::UdlTooLong,
                     "user-data length " + std::to_string(udl) + " is over " + std::to_string(most) + " " + unit,
                     udlAt};
    u.length = udl;
    const int needed = septetsCounted ? int(OctetsForSeptets(std::size_t(udl))) : udl;
    const int udAt = r.position();
    // The shortfall is reported before take would, so the message can give both the units and the
    // octets they need.
    if (r.remaining() < needed)
        throw TFault{TPduError::UserDataShort,
                     "user data has " + std::to_string(r.remaining()) + " octets, " + std::to_string(udl) + " "
                         + unit + " need " + std::to_string(needed),
                     udAt + r.remaining()};
    const Octets ud = r.take(needed, "user data");

    int headerOctets = 0;
    if (pdu.userDataHeader) {
        // The header's own length octet counts too: UDHL 5 takes 6 octets, which in 7-bit text is
        // (48+6)/7 = 7 septets, and both must fit within what TP-UDL gives.
        const int udhl = needed > 0 ? ud[0] : 0;
        headerOctets = udhl + 1;
        const int headerUnits = septetsCounted ? (headerOctets * 8 + 6) / 7 : headerOctets;
        if (needed == 0 || headerOctets > needed || headerUnits > udl)
            throw TFault{TPduError::BadUserDataHeader,
                         "user-data header of " + std::to_string(headerOctets) + " octets does not fit "
                             + std::to_string(udl) + " " + unit,
                         udAt};
        // The stored header leaves out its length octet.
        u.header.assign(ud.begin() + 1, ud.begin() + headerOctets);
        const THeaderElements elements = ReadHeaderElements(u.header);
        if (!elements.error.empty())
            throw TFault{TPduError::BadUserDataHeader, elements.error, udAt + 1 + elements.errorAt};
        // Concatenation and ports are taken only from a header that parsed with no error.
        u.concatenation = elements.concatenation;
        u.ports = elements.ports;
    }

    if (u.coding == TUserDataCoding::EightBit) {
        // Eight-bit data is kept as the raw octets after the header, with no text.
        u.data.assign(ud.begin() + headerOctets, ud.end());
        return;
    }
    if (u.coding == TUserDataCoding::Ucs2) {
        const std::size_t units = ud.size() - std::size_t(headerOctets);
        // The octets after the header must pair up; the fault names the last user-data octet.
        if (units % 2 != 0)
            throw TFault{TPduError::OddUcs2,
                         "UCS-2 text of " + std::to_string(units) + " octets, not whole 2-octet characters",
                         udAt + needed - 1};
        const TUcs2Text t = DecodeUcs2(ud.data() + headerOctets, units);
        if (t.loneSurrogates > 0)
            pdu.notes.push_back(std::to_string(t.loneSurrogates)
                                + " UTF-16 surrogates without their partner, shown as U+FFFD");
        u.text = EncodeUtf8(t.text);
        return;
    }

    // 7-bit: the header and its fill bits up to a septet boundary come first.
    const int firstSeptet = pdu.userDataHeader ? (headerOctets * 8 + 6) / 7 : 0;
    if (pdu.userDataHeader)
        u.fillBitsZero = bitsZero(ud, std::size_t(headerOctets) * 8, std::size_t(firstSeptet) * 7);
    // A set bit between the last septet and the end of the last octet also clears fillBitsZero.
    u.fillBitsZero = u.fillBitsZero && bitsZero(ud, std::size_t(udl) * 7, std::size_t(needed) * 8);

    // Only udl - firstSeptet septets are unpacked, starting right after the header's septets.
    const TGsmText t = DecodeGsmSeptets(
        UnpackSeptets(ud, std::size_t(firstSeptet) * 7, std::size_t(udl - firstSeptet)));
    // A final escape is an error here, not a note, and names the last user-data octet.
    if (t.danglingEscape)
        throw TFault{TPduError::DanglingEscape,
                     "text ends in an escape (septet " + std::to_string(udl) + ") with no code after it",
                     udAt + needed - 1};
    if (t.unusual > 0)
        pdu.notes.push_back(std::to_string(t.unusual)
                            + " escapes to codes the extension table lacks, shown as the basic character");
    u.text = EncodeUtf8(t.text);
}

// Bits 2..1 are TP-MTI: 1 is SMS-SUBMIT, 2 SMS-STATUS-REPORT, 0 and the reserved 3 SMS-DELIVER.
// Wanting SMS-SUBMIT needs exactly 1, while wanting SMS-DELIVER accepts a 3, which only gets a
// note. The remaining bits are read by the type.
void readFirstOctet(TOctetReader &r, TPdu &pdu, TWantedType wanted)
{
    const int at = r.position();
    const unsigned char fo = r.take("first octet");
    const int mti = fo & 0x3;
    pdu.firstOctet = fo;
    pdu.messageType = mti;
    pdu.type = mti == 1 ? TTpduType::Submit : mti == 2 ? TTpduType::StatusReport : TTpduType::Deliver;
    if (wanted == TWantedType::Submit && mti != 1)
        throw TFault{TPduError::WrongType,
                     "message type " + std::to_string(mti) + " is not SMS-SUBMIT (first octet " + HexOctet(fo) + ")",
                     at};
    if (wanted == TWantedType::Deliver && pdu.type != TTpduType::Deliver)
        throw TFault{TPduError::WrongType,
                     "message type " + std::to_string(mti) + " is not SMS-DELIVER (first octet " + HexOctet(fo) + ")",
                     at};
    if (mti == 3)
        pdu.notes.push_back("message type 3 is reserved, read as SMS-DELIVER");
    // TP-UDHI is read for every type and decides in readUserData whether a header comes first.
    pdu.userDataHeader = fo & 0x40;
    switch (pdu.type) {
    case TTpduType::Submit:
        pdu.rejectDuplicates = fo & 0x04;
        pdu.validityFormat = TValidityFormat((fo >> 3) & 0x3);  // the enum follows the TP-VPF bit values
        pdu.statusReportRequest = fo & 0x20;
        pdu.replyPath = fo & 0x80;
        break;
    case TTpduType::Deliver:
        // TP-MMS is inverted: bit 3 clear means more messages are waiting.
        pdu.moreMessagesWaiting = !(fo & 0x04);
        pdu.loopPrevention = fo & 0x08;
        pdu.statusReportIndication = fo & 0x20;
        pdu.replyPath = fo & 0x80;
        break;
    case TTpduType::StatusReport:
        pdu.moreMessagesWaiting = !(fo & 0x04);
        pdu.loopPrevention = fo & 0x08;
        pdu.reportsCommand = fo & 0x20;
        break;
    }
}

// TS 23.040 9.2.2.2.
void readSubmit(TOctetReader &r, TPdu &pdu, const TReadOptions &options)
{
    // Fields follow the SMS-SUBMIT order: reference, destination, PID, DCS, then a validity period
    // whose size TP-VPF picked in readFirstOctet: none, one octet, or seven.
    pdu.reference = r.take("message reference");
    pdu.address = readAddress(r, "destination");
    pdu.protocolId = r.take("protocol identifier");
    const int dcsAt = r.position();
    pdu.codingScheme = r.take("data coding scheme");
    switch (pdu.validityFormat) {
    case TValidityFormat::None: break;
    case TValidityFormat::Relative: pdu.validity = r.take(1, "validity period"); break;
    case TValidityFormat::Enhanced:
    case TValidityFormat::Absolute: pdu.validity = r.take(7, "validity period"); break;
    }
    // Checked after the header fields so a short PDU is reported as such first.
    readCoding(pdu, dcsAt, options);
    readUserData(r, pdu);
}

// TS 23.040 9.2.2.1.
void readDeliver(TOctetReader &r, TPdu &pdu, const TReadOptions &options)
{
    // An SMS-DELIVER has no reference and no validity; the time stamp sits between DCS and user
    // data.
    pdu.address = readAddress(r, "originating");
    pdu.protocolId = r.take("protocol identifier");
    const int dcsAt = r.position();
    pdu.codingScheme = r.take("data coding scheme");
    pdu.centreTime = readTime(r, "service-centre time stamp", pdu.centreTimeOctets);
    readCoding(pdu, dcsAt, options);
    readUserData(r, pdu);
}

// TS 23.040 9.2.2.3: everything after TP-ST is optional, announced by TP-PI
// (9.2.3.27); with no TP-PI there is no PID, no DCS and no user data.
void readStatusReport(TOctetReader &r, TPdu &pdu, const TReadOptions &options)
{
    pdu.reference = r.take("message reference");
    pdu.address = readAddress(r, "recipient");
    pdu.centreTime = readTime(r, "service-centre time stamp", pdu.centreTimeOctets);
    pdu.dischargeTime = readTime(r, "discharge time", pdu.dischargeTimeOctets);
    pdu.status = r.take("status");
    // Starts with no optional part, so a report that ends at TP-ST comes back with none marked
    // present.
    pdu.hasProtocolId = pdu.hasCodingScheme = false;
    pdu.userData.present = false;
    if (r.remaining() == 0)
        return;
    pdu.parameterIndicator = r.take("parameter indicator");
    // Bit 8 announces another TP-PI octet; none of their bits is defined yet.
    for (unsigned char more = static_cast<unsigned char>(pdu.parameterIndicator); more & 0x80;) {
        more = r.take("parameter indicator");
        pdu.notes.push_back("a further parameter indicator " + HexOctet(more) + ", ignored");
    }
    const int pi = pdu.parameterIndicator;
    // TP-PI bits 1, 2 and 3 announce PID, DCS and user data, each read only when its bit is set.
    if (pi & 0x01)
        pdu.protocolId = r.take("protocol identifier");
    pdu.hasProtocolId = pi & 0x01;
    int dcsAt = r.position();
    if (pi & 0x02)
        pdu.codingScheme = r.take("data coding scheme");
    pdu.hasCodingScheme = pi & 0x02;
    // Without bit 3 there is no TP-UDL or TP-UD, and userData.present stays false.
    if (!(pi & 0x04))
        return;
    pdu.userData.present = true;
    readCoding(pdu, dcsAt, options);
    readUserData(r, pdu);
}

}  // namespace

// The error fields are set only when a TFault was thrown; otherwise pdu holds everything read, and
// notes hold the oddities that still read.
TPduReading ReadPdu(const std::string &hex, const TReadOptions &options)
{
    TPduReading result;
    TPdu &pdu = result.pdu;
    try {
        const Octets octets = hexToOctets(hex);
        TOctetReader r(octets);
        if (options.centre == TCentrePart::Present)
            readCentre(r, pdu);
        // The TPDU's count starts after the centre part, so a centre of 8 octets before a 14-octet
        // SMS-SUBMIT gives tpduOctets 14.
        const int tpduStart = r.position();
        readFirstOctet(r, pdu, options.wanted);
        switch (pdu.type) {
        case TTpduType::Submit: readSubmit(r, pdu, options); break;
        case TTpduType::Deliver: readDeliver(r, pdu, options); break;
        case TTpduType::StatusReport: readStatusReport(r, pdu, options); break;
        }
        pdu.tpduOctets = r.position() - tpduStart;
        // Leftover octets are an error with refuseTrailing, otherwise a note that quotes them in
        // hex.
        if (r.remaining() > 0) {
            const std::string what = std::to_string(r.remaining()) + " octets after the "
                                     + (pdu.userData.present ? "user data" : "status report");
            if (options.refuseTrailing)
                throw TFault{TPduError::TrailingGarbage, what, r.position()};
            pdu.notes.push_back(what + " (" + HexOctets(Octets(octets.begin() + r.position(), octets.end()))
                                + "), ignored");
        }
        // Compared last, after the whole TPDU has read; a negative expectedTpduOctets skips the
        // check.
        if (options.expectedTpduOctets >= 0 && options.expectedTpduOctets != pdu.tpduOctets)
            throw TFault{TPduError::WrongCount,
                         "AT+CMGS announced " + std::to_string(options.expectedTpduOctets) + " octets, the TPDU has "
                             + std::to_string(pdu.tpduOctets),
                         tpduStart};
    } catch (const TFault &f) {
        result.error = f.error;
        result.message = f.message;
        result.octet = f.octet;
    }
    return result;
}

// Only the low 8 bits of dcs count. compressed is the inverse of codingOf's result, and a
// compressed scheme returns Gsm7, where codingOf set it before stopping. Either out-pointer may be
// null and is then not written.
TUserDataCoding UserDataCodingOf(int dcs, bool *compressed, bool *reserved)
{
    TUserDataCoding coding = TUserDataCoding::Gsm7;
    bool isReserved = false;
    const bool readable = codingOf(unsigned(dcs) & 0xFF, coding, isReserved);
    if (compressed)
        *compressed = !readable;
    if (reserved)
        *reserved = isReserved;
    return coding;
}

const char *TpduTypeName(TTpduType type)
{
    // Any value not matched as Deliver or Submit falls through to the status report's name.
    switch (type) {
    case TTpduType::Deliver: return "SMS-DELIVER";
    case TTpduType::Submit: return "SMS-SUBMIT";
    case TTpduType::StatusReport: break;
    }
    return "SMS-STATUS-REPORT";
}
