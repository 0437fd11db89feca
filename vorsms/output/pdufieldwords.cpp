/*
 * Turns a TPdu the reader has already decoded into named lines for the inspector, one TPduField
 * per field, each giving the raw octet in hex and then its meaning in words. DescribePdu picks one
 * of three builders by TPDU type. Each builder appends its fields in the order they sit in that
 * TPDU, using shared helpers for addresses, protocol identifier, coding scheme, time stamps and
 * user data. The only decoding done here is the meaning of single octets, and the reader's notes
 * always come after every field.
 */
#include "pdufieldwords.h"

#include "deliverystatus.h"

namespace {

// Upper-case hex of every octet. With a separator such as ' ' the result looks like "05 00 03";
// with none it looks like "050003".
QString hexOf(const std::vector<unsigned char> &octets, char separator = 0)
{
    const QByteArray bytes(reinterpret_cast<const char *>(octets.data()), qsizetype(octets.size()));
    return QString::fromLatin1(separator ? bytes.toHex(separator).toUpper() : bytes.toHex().toUpper());
}

// Zero-padded to at least two upper-case digits: 17 becomes "11" and 5 becomes "05".
QString hexOctet(int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

QString yesNo(bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); }

// TS 23.040 9.1.2.5: type of number, bits 7..5; numbering plan, bits 4..1.
QString typeOfAddress(int type)
{
    // The type of number is (type >> 4) & 7, so bit 7 is masked off before the lookup, and the
    // plan is the low nibble. For example, 0x91 gives number 1 and plan 1, so "type 91:
    // international, ISDN/telephone (E.164)".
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
    // Every plan value without its own case (2, 5, 6, 7, 0xB..0xF) is called reserved.
    default: plan = QStringLiteral("reserved plan"); break;
    }
    return QStringLiteral("type %1: %2, %3").arg(hexOctet(type), QLatin1String(numbers[(type >> 4) & 0x7]), plan);
}

TPduField centreLine(const std::string &centre, int type, bool withCentre)
{
    // A bare TPDU has no SMSC part to describe, so that case is checked first. A negative type
    // means the SMSC length octet was zero.
    if (!withCentre)
        return TPduField{QStringLiteral("service centre"), QStringLiteral("not part of this PDU (bare TPDU)")};
    if (type < 0)
        return TPduField{QStringLiteral("service centre"), QStringLiteral("none given (length 00), the phone's stored one")};
    return TPduField{QStringLiteral("service centre"), QStringLiteral("%1 (%2)").arg(QString::fromStdString(centre), typeOfAddress(type))};
}

// TS 23.040 9.2.3.9.
TPduField protocolIdentifier(int pid)
{
    // The tests run in order, so every value 0x20..0x3F lands on the telematic branch with its low
    // five bits as the device (0x21 gives device type 01). A value matching no branch points at
    // the standard instead of a name.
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
    return TPduField{QStringLiteral("protocol identifier"), QStringLiteral("%1 (%2)").arg(hexOctet(pid), words)};
}

QString alphabetName(TUserDataCoding coding)
{
    switch (coding) {
    case TUserDataCoding::Gsm7: return QStringLiteral("GSM 7-bit default alphabet");
    case TUserDataCoding::EightBit: return QStringLiteral("8-bit data");
    case TUserDataCoding::Ucs2: return QStringLiteral("UCS-2");
    }
    return {};
}

// TS 23.038 4 for the groups the reader accepts.
TPduField codingScheme(int dcs, TUserDataCoding coding)
{
    // The group is the high nibble: 0x00..0x0F are group 0, and 0xF1 is group 0xF.
    const int group = dcs >> 4;
    bool reserved = false;
    // This call is used only for its reserved flag. The alphabet name comes from the coding the
    // reader settled on, which is passed in separately.
    UserDataCodingOf(dcs, nullptr, &reserved);
    QString words = alphabetName(coding);
    // A reserved scheme gets no class or waiting words, only the alphabet it was read as.
    if (reserved) {
        words = QStringLiteral("reserved coding, read as the ") + words;
    } else if (group <= 0x7) {
        if (group >= 0x4)
            words += QStringLiteral(", marked for automatic deletion");
        words += (dcs & 0x10) ? QStringLiteral(", class %1").arg(dcs & 0x3) : QStringLiteral(", no message class");
    } else if (group == 0xF) {
        words += QStringLiteral(", class %1").arg(dcs & 0x3);
    } else {
        // The remaining groups are described as message waiting. The low two bits pick the kind,
        // bit 0x08 marks it active, and only group 0xC may be discarded. For example, 0xC8 gives
        // "voicemail active, message may be discarded".
        static const char *const kinds[] = {"voicemail", "fax", "e-mail", "other"};
        words += QStringLiteral(", message waiting: %1 %2, message %3")
                     .arg(QLatin1String(kinds[dcs & 0x3]), (dcs & 0x08) ? QStringLiteral("active") : QStringLiteral("inactive"),
                          group == 0xC ? QStringLiteral("may be discarded") : QStringLiteral("stored"));
    }
    return TPduField{QStringLiteral("data coding scheme"), QStringLiteral("%1 (%2)").arg(hexOctet(dcs), words)};
}

// A TS 23.040 9.2.3.11 time stamp in words, or its hex when not decimal.
QString timeStamp(const std::vector<unsigned char> &octets)
{
    // An empty result from SmsTimeWords is treated as a stamp that is not decimal, and then all
    // the given octets are shown in hex.
    const std::string words = SmsTimeWords(ReadSmsTime(octets.data()));
    if (words.empty())
        return QStringLiteral("%1 (not decimal)").arg(hexOf(octets));
    // Two digits of year, as sent: the century is the reader's guess.
    return QString::fromStdString(words);
}

// TS 23.040 9.2.3.12.1.
QString relativeValidity(int vp)
{
    // Worked values: 0 gives 5 minutes, 11 gives 60 minutes shown in hours, 143 gives 720 minutes
    // as "12 hours", 144 gives 750 as "12 h 30 min", 167 gives "24 hours", 168 "2 days", 196 "30
    // days", 197 "5 weeks", 255 "63 weeks".
    int minutes;
    if (vp <= 143)
        minutes = (vp + 1) * 5;
    else if (vp <= 167)
        minutes = 12 * 60 + (vp - 143) * 30;
    else if (vp <= 196)
        return QStringLiteral("%1 days").arg(vp - 166);
    else
        return QStringLiteral("%1 weeks").arg(vp - 192);
    // Whole hours are shown as hours alone. Below an hour only minutes are shown; otherwise both
    // hours and minutes.
    if (minutes % 60 == 0)
        return QStringLiteral("%1 hours").arg(minutes / 60);
    return minutes < 60 ? QStringLiteral("%1 minutes").arg(minutes)
                        : QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
}

TPduField validityLine(const TPdu &pdu)
{
    // Relative reads only the first validity octet. Absolute shows every octet and the time they
    // encode. Enhanced is shown in hex, with its meaning not broken down.
    switch (pdu.validityFormat) {
    case TValidityFormat::None: return TPduField{QStringLiteral("validity period"), QStringLiteral("none (the centre's default)")};
    case TValidityFormat::Relative:
        return TPduField{QStringLiteral("validity period"), QStringLiteral("%1 (relative, %2)")
            .arg(hexOctet(pdu.validity[0]), relativeValidity(pdu.validity[0]))};
    case TValidityFormat::Absolute:
        return TPduField{QStringLiteral("validity period"), QStringLiteral("%1 (absolute, until %2)").arg(hexOf(pdu.validity), timeStamp(pdu.validity))};
    case TValidityFormat::Enhanced:
        return TPduField{QStringLiteral("validity period"), QStringLiteral("%1 (enhanced format)").arg(hexOf(pdu.validity))};
    }
    return {};
}

TPduField addressLine(const char *role, const TAddress &a)
{
    // For type of number 5 (type & 0x70 == 0x50, shown as alphanumeric) the length counts
    // semi-octets instead of digits, so the unit word follows the type. For example, type 0xD0
    // gives "semi-octets".
    return TPduField{QLatin1String(role), QStringLiteral("%1 (%2 %3, %4)")
                                              .arg(QString::fromStdString(a.text))
                                              .arg(a.digits)
                                              .arg((a.type & 0x70) == 0x50 ? QStringLiteral("semi-octets")
                                                                           : QStringLiteral("digits"),
                                                   typeOfAddress(a.type))};
}

void userDataLines(TPduFields &out, const TPdu &pdu)
{
    const TPduUserData &u = pdu.userData;
    // The length unit is septets only for the GSM 7-bit alphabet; 8-bit data and UCS-2 count
    // octets.
    out << TPduField{QStringLiteral("user-data length"), QStringLiteral("%1 %2")
               .arg(u.length)
               .arg(u.coding == TUserDataCoding::Gsm7 ? QStringLiteral("septets") : QStringLiteral("octets"))};
    // The raw header is shown whenever the header flag is set. Concatenation and ports lines
    // follow only when the reader found those elements present.
    if (pdu.userDataHeader)
        out << TPduField{QStringLiteral("user-data header"), QStringLiteral("%1").arg(hexOf(u.header, ' '))};
    const TConcatenation &c = u.concatenation;
    if (c.present())
        out << TPduField{QStringLiteral("concatenated"), QStringLiteral("part %1 of %2, reference %3 (%4-bit)")
                   .arg(c.part).arg(c.total).arg(c.reference).arg(c.wideReference ? 16 : 8)};
    const TPorts &p = u.ports;
    if (p.present())
        out << TPduField{QStringLiteral("application ports"), QStringLiteral("to %1, from %2 (%3-bit)")
                   .arg(p.destination).arg(p.origin).arg(p.wide ? 16 : 8)};
    // Non-zero fill bits only add this note; the text below is still shown.
    if (!u.fillBitsZero)
        out << TPduField{QStringLiteral("note"), QStringLiteral("the unused bits after the text are not zero")};
    // 8-bit data is shown as spaced hex with its octet count. GSM 7-bit and UCS-2 show the text
    // the reader decoded.
    if (u.coding == TUserDataCoding::EightBit)
        out << TPduField{QStringLiteral("data"), QStringLiteral("%1 (%2 octets)").arg(hexOf(u.data, ' ')).arg(u.data.size())};
    else
        out << TPduField{QStringLiteral("text"), QStringLiteral("%1").arg(QString::fromStdString(u.text))};
}

TPduFields describeSubmit(const TPdu &pdu, bool withCentre)
{
    // Indexed by int(pdu.validityFormat), so these names must stay in the order of that enum's
    // values.
    static const char *const formats[] = {"none", "enhanced", "relative", "absolute"};
    TPduFields out;
    // The summary line has an empty name, so TPduField::Line prints it without a "name: " prefix.
    out << TPduField{QString(), QStringLiteral("SMS-SUBMIT, %1 octets of TPDU").arg(pdu.tpduOctets)};
    out << centreLine(pdu.centre, pdu.centreType, withCentre);
    out << TPduField{QStringLiteral("first octet"), QStringLiteral("%1 (message type SMS-SUBMIT, reject duplicates %2, validity period %3, "
                          "status report requested %4, user-data header %5, reply path %6)")
               .arg(hexOctet(pdu.firstOctet), yesNo(pdu.rejectDuplicates),
                    QLatin1String(formats[int(pdu.validityFormat)]), yesNo(pdu.statusReportRequest),
                    yesNo(pdu.userDataHeader), yesNo(pdu.replyPath))};
    out << TPduField{QStringLiteral("message reference"), QStringLiteral("%1 (%2)").arg(hexOctet(pdu.reference)).arg(pdu.reference)};
    out << addressLine("destination", pdu.address);
    out << protocolIdentifier(pdu.protocolId);
    out << codingScheme(pdu.codingScheme, pdu.userData.coding);
    out << validityLine(pdu);
    userDataLines(out, pdu);
    return out;
}

TPduFields describeDeliver(const TPdu &pdu, bool withCentre)
{
    TPduFields out;
    out << TPduField{QString(), QStringLiteral("SMS-DELIVER, %1 octets of TPDU").arg(pdu.tpduOctets)};
    out << centreLine(pdu.centre, pdu.centreType, withCentre);
    // Message type 3 is reserved, and the reader still treated it as SMS-DELIVER; the words say so
    // rather than hiding it.
    out << TPduField{QStringLiteral("first octet"), QStringLiteral("%1 (message type %2, more messages waiting %3, loop prevention %4, "
                          "status report indicated %5, user-data header %6, reply path %7)")
               .arg(hexOctet(pdu.firstOctet),
                    pdu.messageType == 3 ? QStringLiteral("3, reserved, read as SMS-DELIVER")
                                         : QStringLiteral("SMS-DELIVER"),
                    yesNo(pdu.moreMessagesWaiting), yesNo(pdu.loopPrevention), yesNo(pdu.statusReportIndication),
                    yesNo(pdu.userDataHeader), yesNo(pdu.replyPath))};
    out << addressLine("originating address", pdu.address);
    out << protocolIdentifier(pdu.protocolId);
    out << codingScheme(pdu.codingScheme, pdu.userData.coding);
    out << TPduField{QStringLiteral("centre time stamp"), QStringLiteral("%1").arg(timeStamp(pdu.centreTimeOctets))};
    userDataLines(out, pdu);
    return out;
}

// TS 23.040 9.2.2.3; TP-PI (9.2.3.27) says which optional fields follow.
TPduFields describeStatusReport(const TPdu &pdu, bool withCentre)
{
    TPduFields out;
    out << TPduField{QString(), QStringLiteral("SMS-STATUS-REPORT, %1 octets of TPDU").arg(pdu.tpduOctets)};
    out << centreLine(pdu.centre, pdu.centreType, withCentre);
    // The reports-on words follow pdu.reportsCommand: an SMS-COMMAND when it is set, an SMS-SUBMIT
    // otherwise.
    out << TPduField{QStringLiteral("first octet"), QStringLiteral("%1 (message type SMS-STATUS-REPORT, more messages waiting %2, "
                          "loop prevention %3, reports on %4, user-data header %5)")
               .arg(hexOctet(pdu.firstOctet), yesNo(pdu.moreMessagesWaiting), yesNo(pdu.loopPrevention),
                    pdu.reportsCommand ? QStringLiteral("an SMS-COMMAND") : QStringLiteral("an SMS-SUBMIT"),
                    yesNo(pdu.userDataHeader))};
    out << TPduField{QStringLiteral("message reference"), QStringLiteral("%1 (%2)").arg(hexOctet(pdu.reference)).arg(pdu.reference)};
    out << addressLine("recipient", pdu.address);
    out << TPduField{QStringLiteral("centre time stamp"), QStringLiteral("%1").arg(timeStamp(pdu.centreTimeOctets))};
    out << TPduField{QStringLiteral("discharge time"), QStringLiteral("%1").arg(timeStamp(pdu.dischargeTimeOctets))};
    // The status octet is shown in hex, then its class name and its words, both taken from
    // deliverystatus from the same octet.
    out << TPduField{QStringLiteral("status"), QStringLiteral("%1 (%2: %3)")
               .arg(hexOctet(pdu.status), QLatin1String(DeliveryClassName(DeliveryClassOf(pdu.status))),
                    QString::fromStdString(DeliveryStatusWords(pdu.status)))};
    // A negative parameterIndicator means no TP-PI octet was read, so no optional field can follow
    // and the description ends here.
    if (pdu.parameterIndicator < 0) {
        out << TPduField{QStringLiteral("parameter indicator"), QStringLiteral("none (no protocol identifier, coding scheme or user data)")};
        return out;
    }
    // The indicator line names only the fields the reader marked present, or "nothing follows".
    // Those fields are then described in the order PID, DCS, user data.
    QStringList present;
    if (pdu.hasProtocolId)
        present << QStringLiteral("protocol identifier");
    if (pdu.hasCodingScheme)
        present << QStringLiteral("data coding scheme");
    if (pdu.userData.present)
        present << QStringLiteral("user data");
    out << TPduField{QStringLiteral("parameter indicator"), QStringLiteral("%1 (%2)")
               .arg(hexOctet(pdu.parameterIndicator),
                    present.isEmpty() ? QStringLiteral("nothing follows") : present.join(QStringLiteral(", ")))};
    if (pdu.hasProtocolId)
        out << protocolIdentifier(pdu.protocolId);
    if (pdu.hasCodingScheme)
        out << codingScheme(pdu.codingScheme, pdu.userData.coding);
    if (pdu.userData.present)
        userDataLines(out, pdu);
    return out;
}

}  // namespace

TPduFields DescribePdu(const TPdu &pdu, bool withCentre)
{
    TPduFields out;
    // Each builder returns a fresh list. The notes are added afterwards, so they come last
    // whatever the type.
    switch (pdu.type) {
    case TTpduType::Submit: out = describeSubmit(pdu, withCentre); break;
    case TTpduType::Deliver: out = describeDeliver(pdu, withCentre); break;
    case TTpduType::StatusReport: out = describeStatusReport(pdu, withCentre); break;
    }
    // Each reader note becomes its own "note" line.
    for (const std::string &note : pdu.notes)
        out << TPduField{QStringLiteral("note"), QStringLiteral("%1").arg(QString::fromStdString(note))};
    return out;
}
