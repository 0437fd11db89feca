/*
 * Writes an SMS-SUBMIT as hex: the service-centre part, then the TPDU fields in their on-air
 * order, with the first octet built from the flags. The returned octet count covers the TPDU
 * alone.
 */
#include "submitpdu.h"

#include "hexoctets.h"

unsigned char SubmitFirstOctet(const TSubmitFields &f)
{
    unsigned first = 0x01;            // TP-MTI: SMS-SUBMIT, bits 1..0
    if (f.rejectDuplicates)
        first |= 0x04;                // TP-RD, bit 2
    // Relative is always set, which matches the single validity octet written below.
    first |= 0x10;                    // TP-VPF: relative, bits 4..3 = 10
    if (f.statusReportRequest)
        first |= 0x20;                // TP-SRR, bit 5
    if (f.userDataHeader)
        first |= 0x40;                // TP-UDHI, bit 6
    if (f.replyPath)
        first |= 0x80;                // TP-RP, bit 7
    return static_cast<unsigned char>(first);
}

TSubmitPdu WriteSubmitPdu(const TSubmitFields &f)
{
    std::vector<unsigned char> centre;
    // Without a centre only a zero length octet is written. With a centre given, its length, type
    // and address follow.
    centre.push_back(f.centreGiven ? f.centreLength : 0);
    if (f.centreGiven) {
        centre.push_back(f.centreType);
        centre.insert(centre.end(), f.centreAddress.begin(), f.centreAddress.end());
    }

    std::vector<unsigned char> tpdu;
    tpdu.reserve(10 + f.recipientAddress.size() + f.userData.size());
    tpdu.push_back(SubmitFirstOctet(f));
    tpdu.push_back(f.reference);
    tpdu.push_back(f.recipientDigits);
    tpdu.push_back(f.recipientType);
    tpdu.insert(tpdu.end(), f.recipientAddress.begin(), f.recipientAddress.end());
    tpdu.push_back(f.protocolId);
    tpdu.push_back(f.codingScheme);
    tpdu.push_back(f.validity);
    tpdu.push_back(f.userDataLength);
    tpdu.insert(tpdu.end(), f.userData.begin(), f.userData.end());

    TSubmitPdu p;
    p.pdu = HexOctets(centre) + HexOctets(tpdu);
    // The centre octets are left out of this count.
    p.octetCount = int(tpdu.size());
    return p;
}
