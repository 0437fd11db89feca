// The reader of SMS-DELIVER, SMS-SUBMIT and SMS-STATUS-REPORT: status reports
// of every outcome with and without the optional fields, stored SUBMITs with
// every validity-period format, what a receiver reads leniently, and how
// vorsms shows stored outgoing messages and reports.
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>

#include "deliverystatus.h"
#include "inboxmessages.h"
#include "inboxprint.h"
#include "pdureader.h"
#include "smsparts.h"

namespace {

// TS 23.040 9.2.3.11: swapped digits, the zone in quarters of an hour.
QByteArray stamp(int y, int mo, int d, int h, int mi, int s, int quarters)
{
    // Each value becomes two digits with the units first: 24 gives "42", 7 gives "70", and 8
    // quarters gives "80", which the reports show as +02:00. Values from 0 to 99 give two digits
    // each, so a stamp is seven octets.
    QByteArray out;
    for (int v : {y, mo, d, h, mi, s, quarters})
        out += QByteArray::number(v % 10) + QByteArray::number(v / 10);
    return out;
}

// No centre part; reference 2A to +447700900123; taken 24-03-05 14:07:09,
// discharged 14:08:01, both UTC+02:00; then the status and what follows it.
QByteArray report(int status, const QByteArray &tail)
{
    // After the centre part come first octet 06, reference 2A, and an address of 0C (12) digits of
    // type 91 in six swapped octets. Then come two seven-octet stamps and the status:
    // 1+1+1+1+6+7+7+1 = 25 octets, the count statusReports expects before any tail. The status is
    // written as two upper-case hex digits, so 0x46 gives "46".
    return "00062A0C91447700091032" + stamp(24, 3, 5, 14, 7, 9, 8) + stamp(24, 3, 5, 14, 8, 1, 8)
           + QByteArray::number(status, 16).rightJustified(2, '0').toUpper() + tail;
}

// A SUBMIT as a phone stores it: centre part 00, first octet, TP-MR 00, to
// +447700900123, PID 00, DCS 00, the validity period, "hello".
QByteArray storedSubmit(const char *firstOctet, const QByteArray &validity)
{
    // Bits 3 and 4 of the first octet choose the validity-period format (01 none, 11 relative, 09
    // enhanced, 19 absolute), so validity must have that format's length: empty, one octet or
    // seven. The last twelve hex digits are a user-data length of 5 septets and the five octets
    // they pack into.
    return QByteArray("00") + firstOctet + "000C91447700091032" + "0000" + validity + "05E8329BFD06";
}

// Default options take any message type and turn trailing octets into a note rather than an error.
TPduReading read(const QByteArray &hex, TReadOptions options = {})
{
    return ReadPdu(hex.toStdString(), options);
}

QString text(const std::string &s) { return QString::fromStdString(s); }

}  // namespace

// addColumn and QFETCH need these enum types registered with Qt's meta-type system.
Q_DECLARE_METATYPE(TDeliveryClass)
Q_DECLARE_METATYPE(TValidityFormat)
Q_DECLARE_METATYPE(TPduError)

class TestPduReader : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs each slot once for each row of the table its *_data slot fills.
    void statusReports_data();
    void statusReports();
    void optionalFieldsOfReports_data();
    void optionalFieldsOfReports();
    void storedSubmits_data();
    void storedSubmits();
    void readsLeniently_data();
    void readsLeniently();
    void refusesWhatCannotBeRead_data();
    void refusesWhatCannotBeRead();
    void listsOutgoingAndReports();
};

// The class comes from the range the status falls in: 00 to 1F delivered, 20 to 3F still trying,
// 40 to 5F permanent, 60 to 7F given up, and 80 and above reserved. Within a class the same low
// range gives the same words, so 20 and 60 both read congestion.
void TestPduReader::statusReports_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<TDeliveryClass>("outcome");
    QTest::addColumn<QString>("words");
    using C = TDeliveryClass;
    QTest::newRow("00 received") << 0x00 << C::Delivered << "received by the recipient";
    QTest::newRow("01 forwarded, unconfirmed") << 0x01 << C::Delivered
                                               << "forwarded to the recipient, delivery not confirmed";
    QTest::newRow("02 replaced") << 0x02 << C::Delivered << "replaced by the service centre";
    // 03 is reserved yet still Delivered: the class is taken from the range, and only the words
    // say reserved.
    QTest::newRow("03 reserved, still completed") << 0x03 << C::Delivered << "reserved";
    QTest::newRow("1F the centre's own") << 0x1F << C::Delivered << "specific to the service centre";
    QTest::newRow("20 congestion, still trying") << 0x20 << C::StillTrying << "congestion";
    QTest::newRow("25 error in recipient, still trying") << 0x25 << C::StillTrying << "error in the recipient";
    QTest::newRow("26 reserved, still trying") << 0x26 << C::StillTrying << "reserved";
    QTest::newRow("40 remote procedure error") << 0x40 << C::PermanentError << "remote procedure error";
    QTest::newRow("46 validity period expired") << 0x46 << C::PermanentError << "validity period expired";
    QTest::newRow("49 message does not exist") << 0x49 << C::PermanentError << "the message does not exist";
    QTest::newRow("4A reserved, permanent") << 0x4A << C::PermanentError << "reserved";
    QTest::newRow("60 congestion, given up") << 0x60 << C::GivenUp << "congestion";
    QTest::newRow("65 error in recipient, given up") << 0x65 << C::GivenUp << "error in the recipient";
    QTest::newRow("70 the centre's own, given up") << 0x70 << C::GivenUp << "specific to the service centre";
    QTest::newRow("80 bit 8 reserved") << 0x80 << C::Reserved << "reserved";
}

void TestPduReader::statusReports()
{
    QFETCH(int, status);
    QFETCH(TDeliveryClass, outcome);
    QFETCH(QString, words);
    for (const QByteArray &tail : {QByteArray(), QByteArray("00")}) {  // without TP-PI, and TP-PI with nothing
        // Both tails must give the same report; only parameterIndicator and the octet count may
        // differ between them.
        const TPduReading r = read(report(status, tail));
        QVERIFY2(r.ok(), r.message.c_str());
        const TPdu &p = r.pdu;
        QCOMPARE(p.type, TTpduType::StatusReport);
        QCOMPARE(p.reference, 0x2A);
        QCOMPARE(text(p.address.text), QStringLiteral("+447700900123"));
        // SmsTimeIso writes the swapped stamp as ISO 8601 with its zone, so 8 quarters show as
        // +02:00.
        QCOMPARE(text(SmsTimeIso(p.centreTime)), QStringLiteral("2024-03-05T14:07:09+02:00"));
        QCOMPARE(text(SmsTimeIso(p.dischargeTime)), QStringLiteral("2024-03-05T14:08:01+02:00"));
        QCOMPARE(p.status, status);
        QCOMPARE(DeliveryClassOf(p.status), outcome);
        QCOMPARE(text(DeliveryStatusWords(p.status)), words);
        // -1 marks an absent TP-PI; a present one keeps its value, here 0.
        QCOMPARE(p.parameterIndicator, tail.isEmpty() ? -1 : 0);
        QVERIFY(!p.userData.present && !p.hasProtocolId && !p.hasCodingScheme);
        QVERIFY(p.notes.empty());
        // The report is 25 octets without the centre part, plus one when the tail adds the TP-PI
        // octet "00" (two hex digits).
        QCOMPARE(p.tpduOctets, 25 + int(tail.size() / 2));
    }
}

// Each tail starts with TP-PI, whose bit 0 announces a PID, bit 1 a DCS, bit 2 a user-data length
// and bit 7 another TP-PI octet. For example, "0700080400680069" is TP-PI 07, PID 00, DCS 08
// (UCS-2), length 4 and the two characters.
void TestPduReader::optionalFieldsOfReports_data()
{
    QTest::addColumn<QByteArray>("tail");  // after TP-ST 00
    QTest::addColumn<int>("pid");          // -1: absent
    QTest::addColumn<int>("dcs");
    QTest::addColumn<QString>("text");     // null: no user data
    QTest::addColumn<int>("notes");

    QTest::newRow("PID only") << QByteArray("017F") << 0x7F << -1 << QString() << 0;
    QTest::newRow("DCS only") << QByteArray("0208") << -1 << 0x08 << QString() << 0;
    // With no DCS present, the user data is read in the default 7-bit alphabet.
    QTest::newRow("user data, no DCS: default alphabet") << QByteArray("0405E8329BFD06") << -1 << -1
                                                         << "hello" << 0;
    QTest::newRow("PID, DCS, UCS-2 user data") << QByteArray("0700080400680069") << 0x00 << 0x08 << "hi" << 0;
    // 81 sets bits 7 and 0, so a second TP-PI octet 00 follows, then PID 40; the extra TP-PI octet
    // costs one note.
    QTest::newRow("a second TP-PI octet") << QByteArray("8100" "40") << 0x40 << -1 << QString() << 1;
    // Two octets after a TP-PI of 00 fill no field and leave one note.
    QTest::newRow("octets after the report") << QByteArray("00FFFF") << -1 << -1 << QString() << 1;
}

void TestPduReader::optionalFieldsOfReports()
{
    QFETCH(QByteArray, tail);
    QFETCH(int, pid);
    QFETCH(int, dcs);
    QFETCH(QString, text);
    QFETCH(int, notes);
    const TPduReading r = read(report(0, tail));
    QVERIFY2(r.ok(), r.message.c_str());
    const TPdu &p = r.pdu;
    QCOMPARE(p.hasProtocolId, pid >= 0);
    if (pid >= 0)
        QCOMPARE(p.protocolId, pid);
    QCOMPARE(p.hasCodingScheme, dcs >= 0);
    if (dcs >= 0)
        QCOMPARE(p.codingScheme, dcs);
    // A null text in the table means no user data is expected at all.
    QCOMPARE(p.userData.present, !text.isNull());
    // Absent user data must still read as empty text.
    QCOMPARE(QString::fromStdString(p.userData.text), text.isNull() ? QString("") : text);
    QCOMPARE(int(p.notes.size()), notes);
}

void TestPduReader::storedSubmits_data()
{
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<TValidityFormat>("format");
    QTest::addColumn<QByteArray>("validity");
    using F = TValidityFormat;
    QTest::newRow("no validity period") << storedSubmit("01", "") << F::None << QByteArray();
    // A7 is a single relative octet; the enhanced and absolute formats take seven octets each, and
    // the absolute one is a stamp a day later than the reports'.
    QTest::newRow("relative") << storedSubmit("11", "A7") << F::Relative << QByteArray("A7");
    QTest::newRow("enhanced") << storedSubmit("09", "01020000000000") << F::Enhanced << QByteArray("01020000000000");
    QTest::newRow("absolute") << storedSubmit("19", stamp(24, 3, 6, 14, 7, 9, 8)) << F::Absolute
                              << stamp(24, 3, 6, 14, 7, 9, 8);
}

void TestPduReader::storedSubmits()
{
    QFETCH(QByteArray, pdu);
    QFETCH(TValidityFormat, format);
    QFETCH(QByteArray, validity);
    const TPduReading r = read(pdu);
    QVERIFY2(r.ok(), r.message.c_str());
    const TPdu &p = r.pdu;
    QCOMPARE(p.type, TTpduType::Submit);
    QCOMPARE(p.validityFormat, format);
    // validity holds raw octets, turned to upper-case hex to match the table; an absent period
    // gives an empty array, which equals the null QByteArray of the first row.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(p.validity.data()), int(p.validity.size())).toHex().toUpper(),
             validity);
    QCOMPARE(text(p.address.text), QStringLiteral("+447700900123"));
    QCOMPARE(text(p.userData.text), QStringLiteral("hello"));
    QVERIFY(p.notes.empty());
    // The phone's own reader, which wants a SUBMIT, takes it the same way.
    TReadOptions strict;
    strict.wanted = TWantedType::Submit;
    // refuseTrailing makes octets after the user data an error instead of a note; none are present
    // here, so the strict read must pass too.
    strict.refuseTrailing = true;
    QVERIFY(read(pdu, strict).ok());

    // vorsms list: an outgoing message, stored unsent or sent.
    for (int status : {2, 3}) {
        TStoredPdu s;
        s.index = 7;
        s.status = status;
        s.pdu = pdu.toStdString();
        const QList<TInboxMessage> messages = InboxMessages({s});
        QCOMPARE(messages.size(), 1);
        // MessageBlock gives the printed lines in order: index first, then status and recipient,
        // with the text last. value() gives an empty string instead of failing if a line is
        // missing.
        const QStringList block = MessageBlock(messages.first());
        QCOMPARE(block.value(1), status == 2 ? QStringLiteral("status: stored unsent") : QStringLiteral("status: stored sent"));
        QCOMPARE(block.value(2), QStringLiteral("to: +447700900123 (international)"));
        QCOMPARE(block.last(), QStringLiteral("text: hello"));
    }
}

// Each row bends one rule and must still read, with exactly one note containing the column's
// words.
void TestPduReader::readsLeniently_data()
{
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<TTpduType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("note");  // a part of the one note

    // A DELIVER from +12 at 24-03-05 14:07:09 UTC+02:00, then DCS, UDL, UD.
    const QByteArray deliver = "0004029121" "00";
    const QByteArray when = stamp(24, 3, 5, 14, 7, 9, 8);
    // 0C and 80 are reserved DCS values, read as the default alphabet so that "hello" still comes
    // out.
    QTest::newRow("reserved coding 0C read as 7-bit")
        << deliver + "0C" + when + "05E8329BFD06" << TTpduType::Deliver << "hello" << "reserved coding";
    QTest::newRow("reserved group 8 read as 7-bit")
        << deliver + "80" + when + "05E8329BFD06" << TTpduType::Deliver << "hello" << "reserved coding";
    // First octet 07 sets both message-type bits, a reserved type that is read as DELIVER; this
    // row writes its own PID and DCS 00.
    QTest::newRow("message type 3 read as DELIVER")
        << QByteArray("0007029121" "0000") + when + "05E8329BFD06" << TTpduType::Deliver << "hello"
        << "message type 3";
    // The note gives the count and the octets themselves.
    QTest::newRow("octets after the user data")
        << deliver + "00" + when + "05E8329BFD06" + "0000" << TTpduType::Deliver << "hello"
        << "2 octets after the user data (0000), ignored";
    // An escape to a code the extension table lacks still yields the character in the expected
    // column, with a note.
    QTest::newRow("escape to an undefined code")
        << deliver + "00" + when + "029B0F" << TTpduType::Deliver << "\xC3\x89" << "extension table lacks";
    // UCS-2 D800 is a high surrogate with nothing after it, and it comes out as U+FFFD.
    QTest::newRow("lone surrogate in UCS-2")
        << deliver + "08" + when + "02D800" << TTpduType::Deliver << QString(QChar(0xFFFD)) << "surrogates";
}

void TestPduReader::readsLeniently()
{
    QFETCH(QByteArray, pdu);
    QFETCH(TTpduType, type);
    QFETCH(QString, text);
    QFETCH(QString, note);
    const TPduReading r = read(pdu);
    QVERIFY2(r.ok(), r.message.c_str());
    QCOMPARE(r.pdu.type, type);
    QCOMPARE(QString::fromStdString(r.pdu.userData.text), text);
    // Exactly one note: each row bends only one rule.
    QCOMPARE(int(r.pdu.notes.size()), 1);
    QVERIFY2(QString::fromStdString(r.pdu.notes.front()).contains(note), r.pdu.notes.front().c_str());
}

// octet is a zero-based offset from the start of the hex, centre-part octet included. In a
// DELIVER, 0 is the centre length, 1 the first octet, 5 the PID and 6 the DCS, where compressed
// text (DCS 20) is refused.
void TestPduReader::refusesWhatCannotBeRead_data()
{
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<bool>("strict");  // as the simulated phone reads what AT+CMGS hands it
    QTest::addColumn<TPduError>("error");
    QTest::addColumn<int>("octet");

    const QByteArray when = stamp(24, 3, 5, 14, 7, 9, 8);
    QTest::newRow("compressed text") << QByteArray("0004029121" "0020") + when + "00" << false
                                     << TPduError::UnsupportedDcs << 6;
    // left(40) keeps 20 octets, offsets 0 to 19. The discharge stamp starts at 18 and needs seven,
    // so the cut is reported at 18.
    QTest::newRow("report cut in its discharge time") << report(0, "").left(40) << false << TPduError::Truncated
                                                      << 18;
    // TP-PI 04 announces 5 septets of user data, five octets from offset 28, but the input ends
    // after three; its 31 octets put the error at 31.
    QTest::newRow("report's user data short") << report(0, "0405E8329B") << false << TPduError::UserDataShort
                                              << 31;
    // The SUBMIT fills offsets 0 to 18, so the extra 00 sits at 19.
    QTest::newRow("trailing octet, strict") << storedSubmit("01", "") + "00" << true << TPduError::TrailingGarbage
                                            << 19;
    // Offset 1 is the first octet, whose type bits say status report.
    QTest::newRow("a report where a SUBMIT is wanted") << report(0, "") << true << TPduError::WrongType << 1;
}

void TestPduReader::refusesWhatCannotBeRead()
{
    QFETCH(QByteArray, pdu);
    QFETCH(bool, strict);
    QFETCH(TPduError, error);
    QFETCH(int, octet);
    TReadOptions options;
    if (strict) {
        options.wanted = TWantedType::Submit;
        options.refuseTrailing = true;
    }
    const TPduReading r = read(pdu, options);
    QCOMPARE(r.error, error);
    QCOMPARE(r.octet, octet);
    // Each refusal carries a message as well as its error and offset.
    QVERIFY(!r.message.empty());
}

void TestPduReader::listsOutgoingAndReports()
{
    // Two parts of an outgoing message as the encoder writes them, stored in
    // reverse, and a report on it.
    const std::string whole = std::string(150, 'a') + std::string(50, 'b');
    // 200 default-alphabet characters are too many for one part, so the encoder splits them into
    // two.
    const TEncodedMessage sent = EncodeSms(whole, "", "447700900123", TSmsEncoding::Gsm7, 10, 0x42);
    QCOMPARE(sent.parts.size(), std::size_t(2));
    // The first two fields are the storage index and the +CMGL state: the parts at 4 and 5 are
    // stored sent (3), and the report at 6 is read (1).
    const TStoredPdu second{4, 3, 0, sent.parts[1].pdu, {}, {}};
    const TStoredPdu first{5, 3, 0, sent.parts[0].pdu, {}, {}};
    const TStoredPdu rep{6, 1, 0, report(0x46, "").toStdString(), {}, {}};
    // Three stored PDUs make two messages: the parts join into one outgoing message, and the
    // report stands alone.
    const QList<TInboxMessage> messages = InboxMessages({second, first, rep});
    QCOMPARE(messages.size(), 2);

    QCOMPARE(messages[0].kind, TInboxKind::Outgoing);
    // Indexes follow part order, not storage order: the first part is stored at 5.
    QCOMPARE(messages[0].indexes, (QList<int>{5, 4}));
    QCOMPARE(messages[0].partsHave, 2);
    QCOMPARE(messages[0].peer, QStringLiteral("447700900123"));
    QCOMPARE(messages[0].text.toStdString(), whole);

    const QStringList block = MessageBlock(messages[1]);
    // Reference 2A is shown in decimal as 42, status 0x46 as "46" with its class and words, and
    // the empty centre part as none given.
    QCOMPARE(block, (QStringList{"index: 6", "status: read", "report on: message reference 42",
                                 "to: +447700900123 (international)",
                                 "outcome: permanent error (status 46: validity period expired)",
                                 "centre: none given", "submitted: 2024-03-05T14:07:09+02:00",
                                 "discharged: 2024-03-05T14:08:01+02:00"}));
    const QJsonObject o = QJsonDocument::fromJson(MessageJson(messages[1]).toUtf8()).object();
    QCOMPARE(o.value("kind").toString(), QStringLiteral("report"));
    QCOMPARE(o.value("reference").toInt(), 42);
    QCOMPARE(o.value("outcome").toString(), QStringLiteral("permanent error"));
    // status_value holds the number itself, 0x46 = 70, while reference holds the decimal 42.
    QCOMPARE(o.value("status_value").toInt(), 0x46);
    QCOMPARE(o.value("recipient").toString(), QStringLiteral("+447700900123"));
    QCOMPARE(o.value("discharged").toString(), QStringLiteral("2024-03-05T14:08:01+02:00"));
}

QTEST_APPLESS_MAIN(TestPduReader)
#include "tst_pdureader.moc"
