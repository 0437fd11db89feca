/*
 * Implements decode, which runs in this process without opening a port or history. The operand is
 * stored at parse time. runDecode then gets the text (from standard input for "-"), strips blanks
 * and line breaks, and reads the PDU with a centre part unless told it has none. When guessing, it
 * falls back to a bare TPDU. The fields are printed as one JSON object or as one line each.
 * TReading carries the outcome of one reading attempt.
 */
#include "decodecommand.h"

#include "console.h"
#include "jsonline.h"
#include "pdufiller.h"
#include "pdufieldwords.h"
#include "showntext.h"

namespace {

struct TReading {
    // Stays false, and octet stays -1, until the reader reports on an attempt.
    bool ok = false;
    TPduFields fields;
    QString error;
    int octet = -1;
};

// The first octet of the TPDU tells SUBMIT, DELIVER and STATUS-REPORT apart.
TReading readAs(const QByteArray &hex, TCentrePart centre)
{
    TReadOptions options;
    options.centre = centre;
    // No header gives the length here: FF filler after the TPDU is a note.
    const TPduReading r = ReadPduBeforeFiller(hex.toStdString(), options);
    TReading reading;
    reading.ok = r.ok();
    // Fields are described only for a good reading; the message and the octet are copied either
    // way.
    if (r.ok())
        reading.fields = DescribePdu(r.pdu, centre == TCentrePart::Present);
    reading.error = QString::fromStdString(r.message);
    reading.octet = r.octet;
    return reading;
}


void decodeOperands(const std::vector<std::string> &operands, TWorkRequest &r)
{
    if (operands.size() != 1)
        throw EUsage("decode needs one HEX operand (or '-' for standard input)");
    r.hex = operands[0];
}

int runDecode(const TWorkRequest &r, THistory *)
{
    const std::string text = OperandText(r.hex);
    // Only Absent reads without a centre part first; Present and Guess both try with one.
    const TWorkRequest::TCentrePart centrePart = r.centrePart;
    QByteArray hex;
    // Spaces, tabs and line breaks are dropped, so hex may be grouped or split over lines. Any
    // other character is left for the reader to reject.
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            hex += c;
    if (hex.isEmpty()) {
        Complain("no PDU to decode");
        return 2;
    }
    using P = TWorkRequest::TCentrePart;
    TReading reading = readAs(hex, centrePart == P::Absent ? TCentrePart::Absent : TCentrePart::Present);
    // The retry is made only when guessing. If the bare reading fails too, the error of the first
    // attempt is the one reported.
    if (!reading.ok && centrePart == P::Guess) {
        // Without a centre part the first octet would be read as its length.
        TReading bare = readAs(hex, TCentrePart::Absent);
        if (bare.ok)
            reading = bare;
    }
    if (!reading.ok) {
        // The reader's octet counts from 0; adding 1 gives the count from 1 that the help
        // promises, so octet 0 is reported as "octet 1".
        Complain(QStringLiteral("malformed PDU at octet %1: %2").arg(reading.octet + 1).arg(reading.error).toStdString());
        return 1;
    }
    if (r.json) {
        QJsonArray fields;
        for (const TPduField &f : reading.fields)
            fields.append(QJsonObject{{"name", f.name.isEmpty() ? QStringLiteral("summary") : f.name}, {"value", f.value}});
        PrintLine(JsonLine({{"type", "pdu"}, {"fields", fields}}));
        return 0;
    }
    for (const TPduField &f : reading.fields)
        PrintLine(ShownText(f.Line(), TLineBreaks::Kept).toStdString());
    return 0;
}

}  // namespace

// No check and no start: decode needs no phone and only its run function is used.
const TCommand DecodeEntry{
    "decode",
    TWorkRequest::TKind::Decode,
    {TField::WithCentre, TField::Tpdu, TField::Json},
    "[--with-centre|--tpdu] [--json] HEX",
    "print each field of an SMS-SUBMIT, SMS-DELIVER or\n"
    "SMS-STATUS-REPORT PDU given in hex ('-' reads it from standard\n"
    "input); octets are counted from 1, the centre part included;\n"
    "with --json one object: {\"type\":\"pdu\",\"fields\":[{\"name\":\n"
    "\"message reference\",\"value\":\"11 (17)\"},...]}, a field's name\n"
    "as often as the text shows it (note)",
    decodeOperands,
    nullptr,
    nullptr,
    runDecode,
};
