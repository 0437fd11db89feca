/*
 * Adapts the codec's ReadPdu to the simulated phone's Qt types. decode and decodeDeliver each set
 * TReadOptions and call the shared reading template. That template runs the reader, maps its
 * error, and copies the fields both PDU kinds share; each public method then copies from the
 * codec's TPdu the fields that belong only to an SMS-SUBMIT or an SMS-DELIVER. Both refuse octets
 * after the user data.
 */
#include "pdudecoder.h"

#include "octetbytes.h"

namespace {

PduError errorOf(TPduError e, TWantedType wanted)
{
    // The mapping is one to one, except that WrongType depends on the kind asked for: "not a
    // SUBMIT" or "not a DELIVER".
    switch (e) {
    case TPduError::None: return PduError::None;
    case TPduError::OddLength: return PduError::OddLength;
    case TPduError::BadHex: return PduError::BadHex;
    case TPduError::Truncated: return PduError::Truncated;
    case TPduError::BadSmscLength: return PduError::BadSmscLength;
    case TPduError::BadAddress: return PduError::BadAddress;
    case TPduError::WrongType: return wanted == TWantedType::Submit ? PduError::NotSubmit : PduError::NotDeliver;
    case TPduError::UnsupportedDcs: return PduError::UnsupportedDcs;
    case TPduError::UdlTooLong: return PduError::UdlTooLong;
    case TPduError::UserDataShort: return PduError::UserDataShort;
    case TPduError::BadUserDataHeader: return PduError::BadUserDataHeader;
    case TPduError::DanglingEscape: return PduError::DanglingEscape;
    case TPduError::TrailingGarbage: return PduError::TrailingGarbage;
    case TPduError::WrongCount: return PduError::WrongCount;
    case TPduError::OddUcs2: return PduError::OddUcs2;
    }
    // A value outside the enum is reported as Truncated.
    return PduError::Truncated;
}

// The fields both kinds share.
template <class Pdu>
void copyCommon(const TPdu &from, Pdu &to)
{
    // This is a template because SubmitPdu and DeliverPdu name these fields alike; std::string
    // text becomes QString and octet vectors become QByteArray.
    to.centre = QString::fromStdString(from.centre);
    to.centreType = from.centreType;
    to.firstOctet = from.firstOctet;
    to.userDataHeader = from.userDataHeader;
    to.replyPath = from.replyPath;
    to.protocolId = quint8(from.protocolId);
    to.codingScheme = quint8(from.codingScheme);
    const TPduUserData &u = from.userData;
    to.userDataLength = u.length;
    to.header = OctetBytes(u.header);
    to.concatenation = u.concatenation;
    to.coding = u.coding;
    to.text = QString::fromStdString(u.text);
    to.data = OctetBytes(u.data);
    to.fillBitsZero = u.fillBitsZero;
    to.tpduOctets = from.tpduOctets;
}

template <class Result>
Result reading(const QByteArray &hex, const TReadOptions &options, TPdu &pdu)
{
    const TPduReading r = ReadPdu(hex.toStdString(), options);
    // The codec's whole TPdu is handed back even on error, so the callers can copy the fields
    // particular to their kind; result.pdu holds only the shared ones.
    pdu = r.pdu;
    Result result;
    result.error = errorOf(r.error, options.wanted);
    result.message = QString::fromStdString(r.message);
    result.octet = r.octet;
    copyCommon(r.pdu, result.pdu);
    return result;
}

}  // namespace

PduDecodeResult PduDecoder::decode(const QByteArray &hex, int expectedTpduOctets, CentrePart centre,
                                   Alphabets alphabets)
{
    TReadOptions options;
    options.centre = centre;
    options.wanted = TWantedType::Submit;
    options.gsmOnly = alphabets == Alphabets::GsmOnly;
    options.refuseTrailing = true;  // a handset takes exactly what AT+CMGS announced
    // A negative count turns off the check against the AT+CMGS length.
    options.expectedTpduOctets = expectedTpduOctets;
    TPdu pdu;
    PduDecodeResult result = reading<PduDecodeResult>(hex, options, pdu);
    SubmitPdu &s = result.pdu;
    s.rejectDuplicates = pdu.rejectDuplicates;
    s.validityFormat = pdu.validityFormat;
    s.statusReportRequest = pdu.statusReportRequest;
    // A negative reference is stored as 0, since quint8 cannot hold it.
    s.reference = quint8(pdu.reference < 0 ? 0 : pdu.reference);
    s.recipient = QString::fromStdString(pdu.address.text);
    s.recipientDigits = pdu.address.digits;
    s.recipientType = pdu.address.type;
    s.validity = OctetBytes(pdu.validity);
    return result;
}

DeliverDecodeResult PduDecoder::decodeDeliver(const QByteArray &hex, CentrePart centre, Alphabets alphabets)
{
    TReadOptions options;
    options.centre = centre;
    options.wanted = TWantedType::Deliver;
    options.gsmOnly = alphabets == Alphabets::GsmOnly;
    // There is no expected octet count for a delivered message; only trailing octets are refused.
    options.refuseTrailing = true;
    TPdu pdu;
    DeliverDecodeResult result = reading<DeliverDecodeResult>(hex, options, pdu);
    DeliverPdu &d = result.pdu;
    d.moreMessagesWaiting = pdu.moreMessagesWaiting;
    d.loopPrevention = pdu.loopPrevention;
    d.statusReportIndication = pdu.statusReportIndication;
    d.sender = QString::fromStdString(pdu.address.text);
    d.senderDigits = pdu.address.digits;
    d.senderType = pdu.address.type;
    // The timestamp stays as the raw service-centre time octets, not decoded.
    d.timestamp = OctetBytes(pdu.centreTimeOctets);
    return result;
}
