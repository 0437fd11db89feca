#include "decodecommand.h"

#include "console.h"
#include "pdufieldwords.h"

namespace {

struct TReading {
    bool ok = false;
    QStringList lines;
    QString error;
    int octet = -1;
};

// The first octet of the TPDU tells SUBMIT from DELIVER; a PDU that is
// neither is reported as the SUBMIT reader finds it.
TReading readAs(const QByteArray &hex, CentrePart centre)
{
    const bool withCentre = centre == CentrePart::Present;
    TReading reading;
    const PduDecodeResult submit = PduDecoder::decode(hex, -1, centre, Alphabets::Any);
    if (submit.ok()) {
        reading.ok = true;
        reading.lines = DescribeSubmit(submit.pdu, withCentre);
        return reading;
    }
    if (submit.error == PduError::NotSubmit) {
        const DeliverDecodeResult deliver = PduDecoder::decodeDeliver(hex, centre, Alphabets::Any);
        if (deliver.ok()) {
            reading.ok = true;
            reading.lines = DescribeDeliver(deliver.pdu, withCentre);
            return reading;
        }
        if (deliver.error != PduError::NotDeliver) {
            reading.error = deliver.message;
            reading.octet = deliver.octet;
            return reading;
        }
    }
    reading.error = submit.message;
    reading.octet = submit.octet;
    return reading;
}

}  // namespace

int RunDecode(const std::string &text, TArguments::TCentrePart centrePart)
{
    QByteArray hex;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            hex += c;
    if (hex.isEmpty()) {
        Complain("no PDU to decode");
        return 2;
    }
    using P = TArguments::TCentrePart;
    TReading reading = readAs(hex, centrePart == P::Absent ? CentrePart::Absent : CentrePart::Present);
    if (!reading.ok && centrePart == P::Guess) {
        // Without a centre part the first octet would be read as its length.
        TReading bare = readAs(hex, CentrePart::Absent);
        if (bare.ok)
            reading = bare;
    }
    if (!reading.ok) {
        Complain(QStringLiteral("malformed PDU at octet %1: %2").arg(reading.octet + 1).arg(reading.error).toStdString());
        return 1;
    }
    for (const QString &line : reading.lines)
        PrintLine(line.toStdString());
    return 0;
}
