// The one writer of an SMS-SUBMIT (3GPP TS 23.040 9.2.2.2) with the
// service-centre part in front (TS 27.005 3.1), as AT+CMGS takes it in PDU
// mode. The fields are values, each as it goes on the air; the encoders
// decide what they hold (alphabet, parts, the numbers' digits) and this
// writes them in their order. Both encoders, the window's (vorsend/Unit3)
// and the whole-message one (smsparts), go through it.
#pragma once

#include <string>
#include <vector>

struct TSubmitFields {
    // Service-centre part (TS 24.011 8.2.5.2). Without a centre only a zero
    // length is written: the phone takes the centre stored on its SIM (TS
    // 27.005 3.1 <pdu>); a type octet there would be read as an address.
    bool centreGiven = false;
    unsigned char centreLength = 0;              // octets that follow: type + address
    unsigned char centreType = 0x91;             // international, E.164 (9.1.2.5)
    std::vector<unsigned char> centreAddress;    // swapped semi-octets (9.1.2.3)

    // First octet; TP-MTI is SMS-SUBMIT (9.2.3.1), TP-VPF relative (9.2.3.3).
    bool replyPath = true;                       // TP-RP (9.2.3.17)
    bool userDataHeader = false;                 // TP-UDHI (9.2.3.23)
    bool statusReportRequest = true;             // TP-SRR (9.2.3.5)
    bool rejectDuplicates = false;               // TP-RD (9.2.3.25)

    unsigned char reference = 0;                 // TP-MR: 0, the phone numbers it (9.2.3.6)
    unsigned char recipientDigits = 0;           // TP-DA length in digits (9.1.2.5)
    unsigned char recipientType = 0x81;          // TP-DA type: unknown, E.164 (9.1.2.5)
    std::vector<unsigned char> recipientAddress; // TP-DA digits, swapped semi-octets (9.1.2.3)
    unsigned char protocolId = 0x00;             // TP-PID: no interworking (9.2.3.9)
    unsigned char codingScheme = 0x00;           // TP-DCS: 00 default alphabet, 08 UCS-2 (9.2.3.10, TS 23.038 4)
    unsigned char validity = 0xFF;               // TP-VP relative: FF, the longest, 63 weeks (9.2.3.12.1)
    unsigned char userDataLength = 0;            // TP-UDL: septets for 7-bit, else octets (9.2.3.16)
    std::vector<unsigned char> userData;         // TP-UD, header first when TP-UDHI (9.2.3.24)
};

struct TSubmitPdu {
    std::string pdu;     // centre part + TPDU, upper-case hex
    int octetCount = 0;  // the AT+CMGS length: TPDU octets, centre part excluded
};

// The first octet the flags make: B1 for a single message asking for a
// report, F1 for a part of a concatenated one.
unsigned char SubmitFirstOctet(const TSubmitFields &fields);

TSubmitPdu WriteSubmitPdu(const TSubmitFields &fields);
