/*
 * Writes a decoded SMS-SUBMIT or SMS-DELIVER as plain "name: value" strings, one QStringList entry
 * per field, each giving the octet's hex and then its meaning. It works on SubmitPdu and
 * DeliverPdu, whose raw fields are QByteArrays, and decodes time stamps itself. A template
 * user-data helper serves both PDU types.
 */
#include "pdufieldwords.h"

namespace {

// Two upper-case hex digits at least: 5 becomes "05".
QString hexOctet(int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

QString yesNo(bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); }

// TS 23.040 9.1.2.5: type of number, bits 7..5; numbering plan, bits 4..1.
QString typeOfAddress(int type)
{
    // Type of number is (type >> 4) & 7 and the plan is the low nibble. For example, 0x81 gives
    // "type 81: unknown, ISDN/telephone (E.164)".
    static const char *const numbers[] = {"unknown",    "international", "national",    "network specific",
                                          "subscriber", "alphanumeric",  "abbreviated", "reserved"};
    QString plan;
    switch (type & 0x0F) {
    case 0x0: plan = QStringLiteral("unknown plan"); break;
    case 0x1: plan = QStringLiteral("ISDN/telephone (E.164)"); break;
    case 0x3: plan = QStringLiteral("data (X.121)"); break;
    case 0x4: plan = QStringLiteral("telex"); break;
    case 0x8: plan = QStringLiteral("national plan"); break;
    case 0x9: plan = QStringLiteral("private plan"); break;
    case 0xA: plan = QStringLiteral("ERMES"); break;
    default: plan = QStringLiteral("reserved plan"); break;
    }
    return QStringLiteral("type %1: %2, %3").arg(hexOctet(type), QLatin1String(numbers[(type >> 4) & 0x7]), plan);
}

QString centreLine(const QString &centre, int type, bool withCentre)
{
    // A bare TPDU has no SMSC part to describe. A negative type means the SMSC length octet was
    // zero.
    if (!withCentre)
        return QStringLiteral("service centre: not part of this PDU (bare TPDU)");
    if (type < 0)
        return QStringLiteral("service centre: none given (length 00), the phone's stored one");
    return QStringLiteral("service centre: %1 (%2)").arg(centre, typeOfAddress(type));
}

// TS 23.040 9.2.3.9.
QString protocolIdentifier(int pid)
{
    // Checked in order: 0x20..0x3F are telematic with the low five bits as the device, and
    // 0x41..0x47 are replace types 1..7.
    QString words;
    if (pid == 0x00)
        words = QStringLiteral("plain short message, no interworking");
    else if ((pid & 0xE0) == 0x20)
        words = QStringLiteral("telematic interworking, device type %1").arg(hexOctet(pid & 0x1F));
    else if (pid == 0x40)
        words = QStringLiteral("short message type 0 (acknowledged, not stored)");
    else if (pid >= 0x41 && pid <= 0x47)
        words = QStringLiteral("replace short message type %1").arg(pid - 0x40);
    else if (pid == 0x5F)
        words = QStringLiteral("return call message");
    else if (pid == 0x7F)
        words = QStringLiteral("(U)SIM data download");
    else
        words = QStringLiteral("see TS 23.040 9.2.3.9");
    return QStringLiteral("protocol identifier: %1 (%2)").arg(hexOctet(pid), words);
}

QString alphabetName(UserDataCoding coding)
{
    switch (coding) {
    case UserDataCoding::Gsm7: return QStringLiteral("GSM 7-bit default alphabet");
    case UserDataCoding::EightBit: return QStringLiteral("8-bit data");
    case UserDataCoding::Ucs2: return QStringLiteral("UCS-2");
    }
    return {};
}

// TS 23.038 4 for the groups the reader accepts.
QString codingScheme(int dcs, UserDataCoding coding)
{
    // Groups 0..7 and 0xF carry class words. Every other group is described as message waiting,
    // with only group 0xC marked as may be discarded.
    const int group = dcs >> 4;
    QString words = alphabetName(coding);
    if (group <= 0x7) {
        if (group >= 0x4)
            words += QStringLiteral(", marked for automatic deletion");
        words += (dcs & 0x10) ? QStringLiteral(", class %1").arg(dcs & 0x3) : QStringLiteral(", no message class");
    } else if (group == 0xF) {
        words += QStringLiteral(", class %1").arg(dcs & 0x3);
    } else {
        static const char *const kinds[] = {"voicemail", "fax", "e-mail", "other"};
        words += QStringLiteral(", message waiting: %1 %2, message %3")
                     .arg(QLatin1String(kinds[dcs & 0x3]), (dcs & 0x08) ? QStringLiteral("active") : QStringLiteral("inactive"),
                          group == 0xC ? QStringLiteral("may be discarded") : QStringLiteral("stored"));
    }
    return QStringLiteral("data coding scheme: %1 (%2)").arg(hexOctet(dcs), words);
}

// Swapped semi-octets of a TS 23.040 9.2.3.11 time stamp.
QString timeStamp(const QByteArray &octets)
{
    QList<int> v;
    // Seven octets are read. Each of the first six holds two digits, low nibble first, so 0x21
    // reads 12, giving year, month, day, hour, minute, second in that order. A nibble above 9 in
    // any of them shows the whole stamp in hex.
    for (int i = 0; i < 6; ++i) {
        const int o = quint8(octets[i]);
        if ((o & 0xF) > 9 || (o >> 4) > 9)
            return QStringLiteral("%1 (not decimal)").arg(QString::fromLatin1(octets.toHex().toUpper()));
        v << (o & 0xF) * 10 + (o >> 4);
    }
    // The zone octet counts quarter hours, also swapped, with bit 0x08 as the sign. For example,
    // 0x40 gives 4 quarters, "UTC+01:00", and 0x8A gives 28 quarters with the sign set,
    // "UTC-07:00".
    const int tz = quint8(octets[6]);
    const int quarters = (tz & 0x07) * 10 + (tz >> 4);
    const QString zone = QStringLiteral("UTC%1%2:%3")
                             .arg((tz & 0x08) ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(quarters / 4, 2, 10, QLatin1Char('0'))
                             .arg(quarters % 4 * 15, 2, 10, QLatin1Char('0'));
    // Two digits of year, as sent: the century is the reader's guess.
    return QStringLiteral("%1-%2-%3 %4:%5:%6 %7")
        .arg(v[0], 2, 10, QLatin1Char('0')).arg(v[1], 2, 10, QLatin1Char('0')).arg(v[2], 2, 10, QLatin1Char('0'))
        .arg(v[3], 2, 10, QLatin1Char('0')).arg(v[4], 2, 10, QLatin1Char('0')).arg(v[5], 2, 10, QLatin1Char('0'))
        .arg(zone);
}

// TS 23.040 9.2.3.12.1.
QString relativeValidity(int vp)
{
    // Worked values: 0 gives 5 minutes, 143 gives "12 hours", 144 gives "12 h 30 min", 168 gives
    // "2 days", 197 gives "5 weeks".
    int minutes;
    if (vp <= 143)
        minutes = (vp + 1) * 5;
    else if (vp <= 167)
        minutes = 12 * 60 + (vp - 143) * 30;
    else if (vp <= 196)
        return QStringLiteral("%1 days").arg(vp - 166);
    else
        return QStringLiteral("%1 weeks").arg(vp - 192);
    if (minutes % 60 == 0)
        return QStringLiteral("%1 hours").arg(minutes / 60);
    return minutes < 60 ? QStringLiteral("%1 minutes").arg(minutes)
                        : QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
}

QString validityLine(const SubmitPdu &pdu)
{
    // The casts to quint8 are needed because QByteArray holds char, which may be signed; 0xFF
    // could otherwise read as -1.
    switch (pdu.validityFormat) {
    case ValidityFormat::None: return QStringLiteral("validity period: none (the centre's default)");
    case ValidityFormat::Relative:
        return QStringLiteral("validity period: %1 (relative, %2)")
            .arg(hexOctet(quint8(pdu.validity[0])), relativeValidity(quint8(pdu.validity[0])));
    case ValidityFormat::Absolute:
        return QStringLiteral("validity period: %1 (absolute, until %2)")
            .arg(QString::fromLatin1(pdu.validity.toHex().toUpper()), timeStamp(pdu.validity));
    case ValidityFormat::Enhanced:
        return QStringLiteral("validity period: %1 (enhanced format)")
            .arg(QString::fromLatin1(pdu.validity.toHex().toUpper()));
    }
    return {};
}

QString addressLine(const char *role, const QString &address, int digits, int type)
{
    // The length unit is semi-octets when the type of number is 5 (type & 0x70 == 0x50) and digits
    // otherwise.
    return QStringLiteral("%1: %2 (%3 %4, %5)")
        .arg(QLatin1String(role), address)
        .arg(digits)
        .arg((type & 0x70) == 0x50 ? QStringLiteral("semi-octets") : QStringLiteral("digits"), typeOfAddress(type));
}

// Works for any PDU type that has userDataLength, coding, userDataHeader, header, concatenation,
// fillBitsZero, data and text members.
template <class Pdu>
void userDataLines(QStringList &out, const Pdu &pdu)
{
    // The unit is septets for GSM 7-bit and octets for 8-bit data and UCS-2.
    out << QStringLiteral("user-data length: %1 %2")
               .arg(pdu.userDataLength)
               .arg(pdu.coding == UserDataCoding::Gsm7 ? QStringLiteral("septets") : QStringLiteral("octets"));
    if (pdu.userDataHeader)
        out << QStringLiteral("user-data header: %1").arg(QString::fromLatin1(pdu.header.toHex(' ').toUpper()));
    const Concatenation &c = pdu.concatenation;
    if (c.present())
        out << QStringLiteral("concatenated: part %1 of %2, reference %3 (%4-bit)")
                   .arg(c.part).arg(c.total).arg(c.reference).arg(c.wideReference ? 16 : 8);
    if (!pdu.fillBitsZero)
        out << QStringLiteral("note: the unused bits after the text are not zero");
    // 8-bit data is shown as spaced upper-case hex with its octet count; the other codings show
    // the decoded text.
    if (pdu.coding == UserDataCoding::EightBit)
        out << QStringLiteral("data: %1 (%2 octets)")
                   .arg(QString::fromLatin1(pdu.data.toHex(' ').toUpper())).arg(pdu.data.size());
    else
        out << QStringLiteral("text: %1").arg(pdu.text);
}

}  // namespace

QStringList DescribeSubmit(const SubmitPdu &pdu, bool withCentre)
{
    // Indexed by int(pdu.validityFormat), so these names must stay in the order of that enum's
    // values.
    static const char *const formats[] = {"none", "enhanced", "relative", "absolute"};
    QStringList out;
    // The first entry is a summary line with no "name: " prefix.
    out << QStringLiteral("SMS-SUBMIT, %1 octets of TPDU").arg(pdu.tpduOctets);
    out << centreLine(pdu.centre, pdu.centreType, withCentre);
    out << QStringLiteral("first octet: %1 (message type SMS-SUBMIT, reject duplicates %2, validity period %3, "
                          "status report requested %4, user-data header %5, reply path %6)")
               .arg(hexOctet(pdu.firstOctet), yesNo(pdu.rejectDuplicates),
                    QLatin1String(formats[int(pdu.validityFormat)]), yesNo(pdu.statusReportRequest),
                    yesNo(pdu.userDataHeader), yesNo(pdu.replyPath));
    out << QStringLiteral("message reference: %1 (%2)").arg(hexOctet(pdu.reference)).arg(pdu.reference);
    out << addressLine("destination", pdu.recipient, pdu.recipientDigits, pdu.recipientType);
    out << protocolIdentifier(pdu.protocolId);
    out << codingScheme(pdu.codingScheme, pdu.coding);
    out << validityLine(pdu);
    userDataLines(out, pdu);
    return out;
}

QStringList DescribeDeliver(const DeliverPdu &pdu, bool withCentre)
{
    QStringList out;
    out << QStringLiteral("SMS-DELIVER, %1 octets of TPDU").arg(pdu.tpduOctets);
    out << centreLine(pdu.centre, pdu.centreType, withCentre);
    out << QStringLiteral("first octet: %1 (message type SMS-DELIVER, more messages waiting %2, loop prevention %3, "
                          "status report indicated %4, user-data header %5, reply path %6)")
               .arg(hexOctet(pdu.firstOctet), yesNo(pdu.moreMessagesWaiting), yesNo(pdu.loopPrevention),
                    yesNo(pdu.statusReportIndication), yesNo(pdu.userDataHeader), yesNo(pdu.replyPath));
    out << addressLine("originating address", pdu.sender, pdu.senderDigits, pdu.senderType);
    out << protocolIdentifier(pdu.protocolId);
    out << codingScheme(pdu.codingScheme, pdu.coding);
    // The stamp goes through the local decoder, so a non-decimal one appears as hex with "(not
    // decimal)".
    out << QStringLiteral("centre time stamp: %1").arg(timeStamp(pdu.timestamp));
    userDataLines(out, pdu);
    return out;
}
