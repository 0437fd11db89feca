// Reads the three TPDUs of TS 23.040 9.2.2 from hex text, as AT+CMGS takes
// them and AT+CMGL / AT+CMGR / +CMT / +CDS give them: SMS-DELIVER (9.2.2.1),
// SMS-SUBMIT (9.2.2.2) and SMS-STATUS-REPORT (9.2.2.3), with or without the
// service-centre part in front (TS 27.005 3.1). User data in the GSM 7-bit
// default alphabet, 8-bit data or UCS-2 (TS 23.038 4), a header with its
// concatenation and port elements. Plain C++; texts come out as UTF-8.
//
// What the standards tell a receiver to tolerate is read and noted rather
// than refused: a reserved coding is read as the default alphabet (TS 23.038
// 4), message type 3 as SMS-DELIVER (TS 23.040 9.2.3.1), octets after the
// user data are ignored (the user-data length says where the text ends).
#pragma once

#include "smstime.h"
#include "userdataheader.h"

#include <string>
#include <vector>

enum class TPduError {
    None,
    OddLength,        // the hex text has an odd number of digits
    BadHex,           // a character that is not a hex digit
    Truncated,        // the text ends inside a header field
    BadSmscLength,    // service-centre length over 11 octets
    BadAddress,       // a semi-octet out of place, or an address length over 20 digits
    WrongType,        // not the message type the caller asked for
    UnsupportedDcs,   // compressed text, or an alphabet the caller does not take
    UdlTooLong,       // more than 160 septets or 140 octets
    UserDataShort,    // fewer octets than the user-data length needs
    BadUserDataHeader,
    DanglingEscape,   // the text ends in an escape with nothing to escape
    TrailingGarbage,  // octets after the user data, where the caller refuses them
    WrongCount,       // TPDU octet count differs from the one announced
    OddUcs2,          // UCS-2 text of an odd number of octets
};

enum class TTpduType { Deliver, Submit, StatusReport };
enum class TUserDataCoding { Gsm7, EightBit, Ucs2 };
// Values are the TP-VPF bits 4..3 of the first octet.
enum class TValidityFormat { None = 0, Enhanced = 1, Relative = 2, Absolute = 3 };

// TS 23.040 9.1.2.5.
struct TAddress {
    std::string text;    // "+" in front of an international number; letters for an alphanumeric one
    int digits = 0;      // the length field: digits, or semi-octets when alphanumeric
    unsigned char type = 0;
};

struct TPduUserData {
    bool present = true;      // a status report may leave it out (TP-PI)
    int length = 0;           // TP-UDL: septets (7-bit) or octets, header and fill included
    std::vector<unsigned char> header;  // without its length octet
    TConcatenation concatenation;
    TPorts ports;
    TUserDataCoding coding = TUserDataCoding::Gsm7;
    std::string text;                   // 7-bit and UCS-2, as UTF-8; empty for 8-bit data
    std::vector<unsigned char> data;    // 8-bit data after the header
    bool fillBitsZero = true;           // unused bits around the septets are 0
};

struct TPdu {
    TTpduType type = TTpduType::Submit;
    int messageType = 1;  // TP-MTI as sent; 3 is read as DELIVER

    // Service-centre part: empty and type -1 when its length is 0 (the
    // phone's stored centre) or when there is no such part.
    std::string centre;
    int centreType = -1;

    unsigned char firstOctet = 0;
    bool userDataHeader = false;         // TP-UDHI
    bool replyPath = false;              // TP-RP (DELIVER, SUBMIT)
    bool rejectDuplicates = false;       // TP-RD (SUBMIT)
    bool statusReportRequest = false;    // TP-SRR (SUBMIT)
    bool statusReportIndication = false; // TP-SRI (DELIVER)
    bool moreMessagesWaiting = false;    // TP-MMS is 0 (DELIVER, STATUS-REPORT)
    bool loopPrevention = false;         // TP-LP (DELIVER, STATUS-REPORT)
    bool reportsCommand = false;         // TP-SRQ (STATUS-REPORT): of an SMS-COMMAND, not a SUBMIT

    int reference = -1;  // TP-MR (SUBMIT, STATUS-REPORT)
    TAddress address;    // TP-DA (SUBMIT), TP-OA (DELIVER), TP-RA (STATUS-REPORT)

    bool hasProtocolId = true;  // a status report says with TP-PI
    bool hasCodingScheme = true;
    int protocolId = 0;
    int codingScheme = 0;

    TValidityFormat validityFormat = TValidityFormat::None;  // SUBMIT
    std::vector<unsigned char> validity;                     // 0, 1 or 7 octets as sent

    std::vector<unsigned char> centreTimeOctets;  // TP-SCTS (DELIVER, STATUS-REPORT)
    TSmsTime centreTime;
    std::vector<unsigned char> dischargeTimeOctets;  // TP-DT (STATUS-REPORT)
    TSmsTime dischargeTime;
    int status = -1;              // TP-ST (STATUS-REPORT)
    int parameterIndicator = -1;  // TP-PI, -1 when absent

    TPduUserData userData;
    int tpduOctets = 0;  // octets after the service-centre part, up to the end of the user data

    // What was read leniently, for people: a reserved coding or type, octets
    // after the user data, escapes the extension table lacks, ...
    std::vector<std::string> notes;
};

enum class TCentrePart { Present, Absent };
enum class TWantedType { Any, Submit, Deliver };

struct TReadOptions {
    TCentrePart centre = TCentrePart::Present;
    TWantedType wanted = TWantedType::Any;  // another type is WrongType
    bool gsmOnly = false;          // 8-bit and UCS-2 refused as UnsupportedDcs
    bool refuseTrailing = false;   // octets after the user data are an error, not a note
    int expectedTpduOctets = -1;   // the AT+CMGS length to check, -1 for none
};

struct TPduReading {
    TPduError error = TPduError::None;
    std::string message;  // what is wrong and in which field, for people
    int octet = -1;       // 0-based octet of the whole PDU where it went wrong
    TPdu pdu;             // as far as it was read
    bool ok() const { return error == TPduError::None; }
};

TPduReading ReadPdu(const std::string &hex, const TReadOptions &options = {});

// The alphabet of a data coding scheme (TS 23.038 4), a reserved coding as
// the default alphabet (*reserved set); *compressed is set for compressed
// text, which is not read.
TUserDataCoding UserDataCodingOf(int dcs, bool *compressed = nullptr, bool *reserved = nullptr);

// "SMS-DELIVER", "SMS-SUBMIT", "SMS-STATUS-REPORT".
const char *TpduTypeName(TTpduType type);
