// The simulated phone's PDU reader on any text after AT+CMGS: it must never
// crash, and what it accepts must hang together. Each input is tried as the
// hex text it is and, to get past the hex check more often, as the hex of
// its bytes; its first byte also gives the announced octet count.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "fuzzcheck.h"
#include "pdudecoder.h"

namespace {

void check(const QByteArray &hex, int announced)
{
    const PduDecodeResult r = PduDecoder::decode(hex, announced);
    const int octets = int(hex.size() / 2);
    if (!r.ok()) {
        FUZZ_CHECK(!r.message.isEmpty());
        FUZZ_CHECK(r.octet >= 0 && r.octet <= octets);
        return;
    }
    FUZZ_CHECK(hex.size() % 2 == 0);
    const SubmitPdu &p = r.pdu;
    FUZZ_CHECK(p.tpduOctets > 0 && p.tpduOctets <= octets);
    FUZZ_CHECK(announced < 0 || announced == p.tpduOctets);
    // the centre part and the TPDU make the whole PDU
    const int centreOctets = octets - p.tpduOctets;
    FUZZ_CHECK(centreOctets >= 1 && centreOctets <= 12);
    FUZZ_CHECK(int(quint8(QByteArray::fromHex(hex.left(2))[0])) == centreOctets - 1);
    if (centreOctets == 1)
        FUZZ_CHECK(p.centre.isEmpty() && p.centreType == -1);  // the phone's stored centre
    else
        FUZZ_CHECK(p.centre.size() <= 2 * (centreOctets - 2) + 1);  // digits, maybe "+"
    FUZZ_CHECK((p.firstOctet & 0x3) == 0x1);
    FUZZ_CHECK(p.recipientDigits >= 0 && p.recipientDigits <= 20);
    FUZZ_CHECK(p.recipient.size() <= p.recipientDigits + 1);
    const int validity[] = {0, 7, 1, 7};
    FUZZ_CHECK(p.validity.size() == validity[int(p.validityFormat)]);
    FUZZ_CHECK(p.userDataLength >= 0 && p.userDataLength <= 160);
    FUZZ_CHECK(p.text.size() <= p.userDataLength);
    const int userDataOctets = (p.userDataLength * 7 + 7) / 8;
    if (p.userDataHeader)
        FUZZ_CHECK(p.header.size() + 1 <= userDataOctets);  // its length octet too
    else
        FUZZ_CHECK(p.header.isEmpty());
    // Everything after the destination is fixed size but the user data.
    const int fixed = 2 + 2 + (p.recipientDigits + 1) / 2 + 2 + int(p.validity.size());
    FUZZ_CHECK(p.tpduOctets == fixed + 1 + userDataOctets);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray in(reinterpret_cast<const char *>(data), int(size));
    const int announced = size > 0 && (data[0] & 1) ? int(data[0] >> 1) : -1;
    check(in, -1);
    check(in, announced);
    check(in.toHex().toUpper(), -1);
    check(in.toHex(), announced);
    return 0;
}
