// The simulated phone's view of a PDU it is handed: an SMS-SUBMIT after
// AT+CMGS in PDU mode (3GPP TS 27.005 3.5.1), centre part and TPDU, judged as
// strictly as a handset does (nothing after the user data, the announced
// length); and an SMS-DELIVER as a phone lists a received message. Read with
// the codec's reader (sms/pdureader.h), given here in the phone's Qt types.
#pragma once

#include "pdureader.h"

#include <QByteArray>
#include <QString>

enum class PduError {
    None,
    OddLength,        // the hex text has an odd number of digits
    BadHex,           // a character that is not a hex digit
    Truncated,        // the text ends inside a header field
    BadSmscLength,    // service-centre length over 11 octets
    BadAddress,       // a semi-octet out of place, or an address length over 20 digits
    NotSubmit,        // message type indicator is not SMS-SUBMIT
    NotDeliver,       // message type indicator is not SMS-DELIVER
    UnsupportedDcs,   // compressed, or an alphabet not asked for
    UdlTooLong,       // more than 160 septets or 140 octets
    UserDataShort,    // fewer octets than the user-data length needs
    BadUserDataHeader,
    DanglingEscape,   // the text ends in an escape with nothing to escape
    TrailingGarbage,  // octets after the user data
    WrongCount,       // TPDU octet count differs from the one announced
    OddUcs2,          // UCS-2 text of an odd number of octets
};

// The alphabet of the user data, from the data coding scheme.
using UserDataCoding = TUserDataCoding;

// Which alphabets a reader takes: a phone that offers only the GSM one
// refuses the others as unsupported.
enum class Alphabets { GsmOnly, Any };

// A concatenation element of the user-data header: 8-bit reference (IEI 00)
// or 16-bit (IEI 08).
using Concatenation = TConcatenation;

// Values are the TP-VPF bits 4..3 of the first octet.
using ValidityFormat = TValidityFormat;

struct SubmitPdu {
    // Service-centre part. Empty number and type -1 when its length is 0,
    // which tells the phone to use its own stored centre.
    QString centre;
    int centreType = -1;

    quint8 firstOctet = 0;
    bool rejectDuplicates = false;
    ValidityFormat validityFormat = ValidityFormat::None;
    bool statusReportRequest = false;
    bool userDataHeader = false;
    bool replyPath = false;
    quint8 reference = 0;

    QString recipient;  // "+" in front for an international number
    int recipientDigits = 0;
    quint8 recipientType = 0;

    quint8 protocolId = 0;
    quint8 codingScheme = 0;
    QByteArray validity;  // 0, 1 or 7 octets as sent

    int userDataLength = 0;  // septets (7-bit) or octets, header and fill included
    QByteArray header;       // the user-data header without its length octet
    Concatenation concatenation;
    UserDataCoding coding = UserDataCoding::Gsm7;
    QString text;            // 7-bit and UCS-2; empty for 8-bit data
    QByteArray data;         // 8-bit data after the header
    bool fillBitsZero = true;  // unused bits of the last octet are 0

    int tpduOctets = 0;  // octets after the service-centre part
};

struct PduDecodeResult {
    PduError error = PduError::None;
    QString message;  // what is wrong and in which field, for people
    int octet = -1;   // octet offset in the whole PDU where it went wrong
    SubmitPdu pdu;    // as far as it was read
    bool ok() const { return error == PduError::None; }
};

// An SMS-DELIVER: what the network hands the phone.
struct DeliverPdu {
    QString centre;  // as in SubmitPdu
    int centreType = -1;

    quint8 firstOctet = 0;
    bool moreMessagesWaiting = false;  // TP-MMS is 0
    bool loopPrevention = false;
    bool statusReportIndication = false;
    bool userDataHeader = false;
    bool replyPath = false;

    QString sender;  // "+" in front for an international number
    int senderDigits = 0;
    quint8 senderType = 0;

    quint8 protocolId = 0;
    quint8 codingScheme = 0;
    QByteArray timestamp;  // TP-SCTS, 7 octets as sent

    int userDataLength = 0;
    QByteArray header;
    Concatenation concatenation;
    UserDataCoding coding = UserDataCoding::Gsm7;
    QString text;
    QByteArray data;
    bool fillBitsZero = true;

    int tpduOctets = 0;
};

struct DeliverDecodeResult {
    PduError error = PduError::None;
    QString message;
    int octet = -1;
    DeliverPdu pdu;
    bool ok() const { return error == PduError::None; }
};

// Whether the hex text starts with the service-centre part (as AT+CMGS and
// AT+CMGL give it) or is the bare TPDU.
using CentrePart = TCentrePart;

class PduDecoder {
public:
    // expectedTpduOctets < 0 skips the check of the AT+CMGS length. The
    // simulated phone offers the GSM alphabet only, hence the default.
    static PduDecodeResult decode(const QByteArray &hex, int expectedTpduOctets = -1,
                                  CentrePart centre = CentrePart::Present,
                                  Alphabets alphabets = Alphabets::GsmOnly);
    static DeliverDecodeResult decodeDeliver(const QByteArray &hex, CentrePart centre = CentrePart::Present,
                                             Alphabets alphabets = Alphabets::Any);
};
