/*
 * Decodes a hex PDU given as text: blanks are stripped, and the PDU is read with or without a
 * leading service-centre part as asked. In guess mode, a read that fails with the centre part is
 * retried without it. Success prints one line per described field; failure names the octet.
 */
#include "decodecommand.h"

#include "console.h"
#include "pdufieldwords.h"

namespace {

// One attempt's result: the described lines when ok, and the reader's message with the 0-based
// octet where it stopped.
struct TReading {
    bool ok = false;
    QStringList lines;
    QString error;
    int octet = -1;
};

// The first octet of the TPDU tells SUBMIT, DELIVER and STATUS-REPORT apart.
TReading readAs(const QByteArray &hex, TCentrePart centre)
{
    TReadOptions options;
    options.centre = centre;
    const TPduReading r = ReadPdu(hex.toStdString(), options);
    TReading reading;
    reading.ok = r.ok();
    if (r.ok())
        reading.lines = DescribePdu(r.pdu, centre == TCentrePart::Present);
    reading.error = QString::fromStdString(r.message);
    reading.octet = r.octet;
    return reading;
}

}  // namespace

int RunDecode(const std::string &text, TArguments::TCentrePart centrePart)
{
    // Spaces, tabs and line ends are dropped, so a PDU split over lines or grouped in octets reads
    // as one string.
    QByteArray hex;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            hex += c;
    // Empty or blank-only input gives status 2.
    if (hex.isEmpty()) {
        Complain("no PDU to decode");
        return 2;
    }
    using P = TArguments::TCentrePart;
    // Guess, like Present, tries the reading with a centre part first.
    TReading reading = readAs(hex, centrePart == P::Absent ? TCentrePart::Absent : TCentrePart::Present);
    if (!reading.ok && centrePart == P::Guess) {
        // Without a centre part the first octet would be read as its length.
        TReading bare = readAs(hex, TCentrePart::Absent);
        // If the bare read fails too, the first attempt's error is the one reported.
        if (bare.ok)
            reading = bare;
    }
    if (!reading.ok) {
        // The octet is 0-based, so octet 0 is reported as octet 1.
        Complain(QStringLiteral("malformed PDU at octet %1: %2").arg(reading.octet + 1).arg(reading.error).toStdString());
        return 1;
    }
    for (const QString &line : reading.lines)
        PrintLine(line.toStdString());
    return 0;
}
