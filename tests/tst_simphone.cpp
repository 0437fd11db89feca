// The simulated phone: its SMS-SUBMIT reader, its AT command engine and its
// manners, the phone in-process and as a program on a real pseudo-terminal,
// and agreement with python-gammu.
#include "atengine.h"
#include "gammupeer.h"
#include "pdudecoder.h"
#include "phoneservice.h"
#include "ptyhostend.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cerrno>
#include <csignal>
#include <unistd.h>

// Exercises the simulated phone at four levels: PduDecoder::decode turning hex SMS-SUBMIT text
// into fields or a typed PduError; AtEngine turning fed bytes into an AtOutput of writes and
// AtEvents; PhoneService serving that engine live on a pseudo-terminal with delays taken from a
// PhoneProfile; and the built program driven as a child process over its pty. Most AtEngine tests
// feed bytes and compare the joined output. DeferredPhone holds each reply until finish(), which
// mimics the service's timing. Live tests read the PhoneTimeline of stamped byte pieces and events
// to measure gaps. The last test checks decoded fields against python-gammu when it is present.
// The three metatype declarations let PduError, AtBehaviour and AtEngine::Step serve as data-table
// columns.
Q_DECLARE_METATYPE(PduError)
Q_DECLARE_METATYPE(AtBehaviour)
Q_DECLARE_METATYPE(AtEngine::Step)

namespace {

// Hand-packed PDUs: centre 1234 (type 91), first octet B1, recipient 5678 (type 81),
// PID 00, DCS 00, relative VP FF, unless a row says otherwise.
const QByteArray Hello = "03912143B100048165870000FF05E8329BFD06";
// Hi has an odd-length centre and recipient, so each ends in an F filler nibble; the decode rows
// expect +12345 and 678 from it.
const QByteArray Hi = "04912143F5B100038176F80000FF02C834";
// "ABCDEFGH": eight septets fill seven octets exactly, so blocks concatenate.
const QByteArray Block8 = "41E19058341E91";
const QByteArray Udh = "039121435100048165870000FF0F050003420201E061391DF4769701";  // concatenation IE, 1 fill bit

// Builds a PDU from the same 13 octets that start Hello, up to and including its validity period,
// followed by a user-data length written as two upper-case hex digits and then the given user
// data. Nothing checks that the data fits the length, so rows can pair a length with too few or
// too many septets. Example: 160 gives "A0" and 161 gives "A1".
QByteArray withUdl(int septets, const QByteArray &userData)
{
    return "03912143B100048165870000FF" + QByteArray::number(septets, 16).rightJustified(2, '0').toUpper() + userData;
}

// Wraps a UTF-16 literal so that rows can spell expected texts containing characters outside
// Latin-1, such as the euro sign and Greek capitals.
QString s(const char16_t *text) { return QString::fromUtf16(text); }

// The engine with echo off and a fixed clock, for reply checks.
struct QuietPhone {
    AtEngine engine;
    // The clock is fixed at 14:07:09 on 5 March 2024 at UTC+2, so AT+CCLK? gives
    // "24/03/05,14:07:09+08": the zone is counted in quarter hours, and 2 × 4 = 8. Echo is turned
    // off here and the OK for ATE0 is thrown away, so say() returns only the reply to what a test
    // sends.
    QuietPhone()
    {
        engine.setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone(2 * 3600)); });
        engine.feed("ATE0\r");
    }
    // Feeds the bytes and joins every write they caused, echo and replies alike, into one byte
    // array.
    QByteArray say(const QByteArray &bytes) { return engine.feed(bytes).joined(); }
};

// Keeps the events of one kind in the order the engine reported them, so tests can count them or
// index the first and the last.
QList<AtEvent> eventsOf(const AtOutput &out, AtEvent::Kind kind)
{
    QList<AtEvent> found;
    for (const AtEvent &e : out.events)
        if (e.kind == kind)
            found += e;
    return found;
}

}  // namespace

// QTest runs each private slot as a test function; a slot with a _data twin runs once per row that
// the twin adds.
class TestSimphone : public QObject {
    Q_OBJECT
private slots:
    // PduDecoder
    void decodesValidPdu_data();
    void decodesValidPdu();
    void readsSubmitHeaderFields();
    void readsValidityFormats_data();
    void readsValidityFormats();
    void keepsUserDataHeaderApart();
    void noticesSetFillBits();
    void rejectsMalformedPdu_data();
    void rejectsMalformedPdu();
    void reportsWhereItWentWrong();

    // AtEngine
    void answersCommand_data();
    void answersCommand();
    void echoesUntilTurnedOff();
    void reportsClockWithZone_data();
    void reportsClockWithZone();
    void storesMessageCentre();
    void ignoresLfAfterCrAndNoiseBeforeAt();
    void submitsPdu_data();
    void submitsPdu();
    void countsReferencesOverAcceptedMessages();
    void usesStoredCentreWhenPduHasNone();
    void sameRepliesWhenFedByteByByte();

    // AtEngine manners
    void holdsCommandUntilFinished_data();
    void holdsCommandUntilFinished();
    void sameRepliesWhenDeferred();
    void reportsInputWhileCommandRuns_data();
    void reportsInputWhileCommandRuns();
    void abortsOnInput_data();
    void abortsOnInput();
    void waitsForEscWithoutPrompt();
    void submitsInTextMode_data();
    void submitsInTextMode();
    void startsInChosenStates();
    void refusesChosenSubmissions();
    void shapesReplyLines_data();
    void shapesReplyLines();

    // The program on a pty
    void programAnswersOnItsPty();
    void programSurvivesReopenAndReportsMessages();
    void programTakesOptions_data();
    void programTakesOptions();
    void programRefusesBadOptions_data();
    void programRefusesBadOptions();

    // The phone in-process, with its timing
    void delaysFollowProfile_data();
    void delaysFollowProfile();
    void interleavesUnsolicitedLines();
    void sendsUnsolicitedLinesWhileIdle();
    void abortsLiveCommand_data();
    void abortsLiveCommand();
    void reportsEarlyInputLive_data();
    void reportsEarlyInputLive();
    void recordsTimeline();
    void profilesServePatientHost_data();
    void profilesServePatientHost();

    // Cross-check
    void agreesWithGammu_data();
    void agreesWithGammu();
};

// ---------------------------------------------------------------- PduDecoder

void TestSimphone::decodesValidPdu_data()
{
    // Each row gives a hex PDU and what the decoder must make of it: the centre (with a leading +
    // for the international type), the recipient, the text, and tpduOctets. tpduOctets is the
    // count of octets after the centre information, which is the number AT+CMGS must announce.
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<QString>("centre");
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tpduOctets");

    // Hello has 38 hex digits, which is 19 octets. Four of them carry the centre, leaving the 15
    // announced here; the malformed-PDU rows that announce 14 or 19 are refused with WrongCount.
    QTest::newRow("hello, even numbers") << Hello << "+1234" << "5678" << "hello" << 15;
    QTest::newRow("Hi, odd numbers with F filler") << Hi << "+12345" << "678" << "Hi" << 12;
    // Hex digits are read without regard to case.
    QTest::newRow("lower case hex") << Hello.toLower() << "+1234" << "5678" << "hello" << 15;
    QTest::newRow("international recipient")
        << QByteArray("0791447700091032B1000C914477000910320000FF0178") << "+447700900123" << "+447700900123"
        << "x" << 15;
    QTest::newRow("extension table escapes")
        << QByteArray("03912143B100048165870000FF13E10D4ABC496D78E38D6FD3DB0037AF0D05") << "+1234" << "5678"
        << "a{b}[c]~|\\^" << 27;
    QTest::newRow("euro via escape 0x65")
        << QByteArray("03912143B100048165870000FF08B54D19F476B3F3") << "+1234" << "5678" << s(u"5\u20AC only")
        << 17;
    QTest::newRow("Greek capitals")
        << QByteArray("03912143B100048165870000FF0A10C98452B15C30190D") << "+1234" << "5678"
        << s(u"\u0394\u03A6\u0393\u039B\u03A9\u03A0\u03A8\u03A3\u0398\u039E") << 19;
    QTest::newRow("accented and symbol codes")
        << QByteArray("03912143B100048165870000FF208080604028180E88C482E178703A9E0F09B8E576BD5FF09EDFF7FF23")
        << "+1234" << "5678"
        << s(u"@\u00A3$\u00A5\u00E8\u00E9\u00F9\u00EC\u00F2\u00C7\u00D8\u00F8\u00C5\u00E5\u00C6\u00E6\u00DF"
             u"\u00C9\u00A4\u00A1\u00C4\u00D6\u00D1\u00DC\u00A7\u00BF\u00E4\u00F6\u00F1\u00FC\u00E0_")
        << 38;
    // Seven septets are 49 bits, so the seventh octet holds one bit of text and seven fill bits.
    // Eight septets fill exactly 56 bits and need no extra octet, which is why both rows have the
    // same tpduOctets of 17.
    QTest::newRow("7 septets, last octet mostly fill")
        << QByteArray("03912143B100048165870000FF0731D98C56B3DD00") << "+1234" << "5678" << "1234567" << 17;
    QTest::newRow("8 septets in 7 octets")
        << QByteArray("03912143B100048165870000FF0831D98C56B3DD70") << "+1234" << "5678" << "12345678" << 17;
    // Twenty Block8 copies make 160 septets in 140 octets. Adding the 10 header octets that the
    // empty-text row shows gives a tpduOctets of 150.
    QTest::newRow("160 septets") << withUdl(160, Block8.repeated(20)) << "+1234" << "5678"
                                 << QString("ABCDEFGH").repeated(20) << 150;
    // A zero user-data length gives an empty text and no user-data octets at all.
    QTest::newRow("empty text") << QByteArray("03912143B100048165870000FF00") << "+1234" << "5678" << "" << 10;
    QTest::newRow("escape escape shows a space")
        << QByteArray("03912143B100048165870000FF04C1CD4608") << "+1234" << "5678" << "A B" << 14;
    QTest::newRow("escape before an undefined code shows the default character")
        << QByteArray("03912143B100048165870000FF04C14D5008") << "+1234" << "5678" << "AAB" << 14;
    // A zero-length centre decodes to an empty string. With no validity period the TPDU is one
    // octet shorter: 11 octets for a two-septet text, against 12 in the flash-class row.
    QTest::newRow("no centre, no validity period")
        << QByteArray("00010004816587000002E834") << "" << "5678" << "hi" << 11;
    QTest::newRow("user-data header skipped with its fill bit") << Udh << "+1234" << "5678" << "part one" << 24;
    QTest::newRow("user-data header ending on a septet boundary")
        << QByteArray("039121435100048165870000FF0B0605040000000061F118") << "+1234" << "5678" << "abc" << 20;
    QTest::newRow("flash class, DCS 10") << QByteArray("03912143B100048165870010FF02E834") << "+1234" << "5678"
                                         << "hi" << 12;
    QTest::newRow("DCS F0, default alphabet class 0")
        << QByteArray("03912143B1000481658700F0FF02E834") << "+1234" << "5678" << "hi" << 12;
    // An alphanumeric recipient comes back as its decoded text rather than as digits.
    QTest::newRow("alphanumeric recipient")
        << QByteArray("03912143B1000BD0D4F29C5E96030000FF02E834") << "+1234" << "Tester" << "hi" << 16;
}

void TestSimphone::decodesValidPdu()
{
    QFETCH(QByteArray, pdu);
    QFETCH(QString, centre);
    QFETCH(QString, recipient);
    QFETCH(QString, text);
    QFETCH(int, tpduOctets);

    // The message text is shown only when decoding fails, to name the cause.
    const PduDecodeResult r = PduDecoder::decode(pdu);
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(r.pdu.centre, centre);
    QCOMPARE(r.pdu.recipient, recipient);
    QCOMPARE(r.pdu.text, text);
    QCOMPARE(r.pdu.tpduOctets, tpduOctets);
    // Decoding again with the announced count equal to tpduOctets must also pass; this is the
    // check AT+CMGS applies. The malformed rows show that any other count gives WrongCount.
    QVERIFY(PduDecoder::decode(pdu, tpduOctets).ok());
}

void TestSimphone::readsSubmitHeaderFields()
{
    // B1: reply path, status report requested, relative VP, duplicates not rejected.
    const PduDecodeResult r = PduDecoder::decode("03912143B17B048165870000FF05E8329BFD06");
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(r.pdu.centreType, 0x91);
    QCOMPARE(r.pdu.firstOctet, quint8(0xB1));
    QVERIFY(r.pdu.replyPath);
    QVERIFY(r.pdu.statusReportRequest);
    QVERIFY(!r.pdu.rejectDuplicates);
    QVERIFY(!r.pdu.userDataHeader);
    QCOMPARE(r.pdu.reference, quint8(0x7B));
    QCOMPARE(r.pdu.recipientDigits, 4);
    QCOMPARE(r.pdu.recipientType, quint8(0x81));
    QCOMPARE(r.pdu.codingScheme, quint8(0));
    QCOMPARE(r.pdu.userDataLength, 5);
    QVERIFY(r.pdu.fillBitsZero);

    // This PDU differs from Hello in its first octet, and its flags decode the other way round:
    // reject-duplicates set and no reply path.
    const PduDecodeResult rd = PduDecoder::decode("03912143050004816587000005E8329BFD06");
    QVERIFY2(rd.ok(), qPrintable(rd.message));
    QVERIFY(rd.pdu.rejectDuplicates);
    QVERIFY(!rd.pdu.replyPath);
}

void TestSimphone::readsValidityFormats_data()
{
    // Each row pairs a PDU with the validity format its first octet selects and the raw validity
    // octets the decoder must keep: none, one relative octet, or seven octets for the absolute and
    // enhanced formats.
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<ValidityFormat>("format");
    QTest::addColumn<QByteArray>("validity");

    QTest::newRow("none") << QByteArray("00010004816587000002E834") << ValidityFormat::None << QByteArray();
    QTest::newRow("relative") << QByteArray("03912143B100048165870000A702E834") << ValidityFormat::Relative
                              << QByteArray::fromHex("A7");
    QTest::newRow("absolute, 7 octets")
        << QByteArray("0391214319000481658700002130015100000002E834") << ValidityFormat::Absolute
        << QByteArray::fromHex("21300151000000");
    QTest::newRow("enhanced, 7 octets")
        << QByteArray("0391214309000481658700000105000000000002E834") << ValidityFormat::Enhanced
        << QByteArray::fromHex("01050000000000");
}

void TestSimphone::readsValidityFormats()
{
    QFETCH(QByteArray, pdu);
    QFETCH(ValidityFormat, format);
    QFETCH(QByteArray, validity);

    const PduDecodeResult r = PduDecoder::decode(pdu);
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(r.pdu.validityFormat, format);
    QCOMPARE(r.pdu.validity, validity);
    QCOMPARE(r.pdu.text, QStringLiteral("hi"));  // the user data is found after it
}

void TestSimphone::keepsUserDataHeaderApart()
{
    // header holds only the element octets, without the header-length octet ahead of them in the
    // user data. The text is kept apart from the header.
    const PduDecodeResult r = PduDecoder::decode(Udh);
    QVERIFY2(r.ok(), qPrintable(r.message));
    QVERIFY(r.pdu.userDataHeader);
    QCOMPARE(r.pdu.header, QByteArray::fromHex("0003420201"));
    QCOMPARE(r.pdu.userDataLength, 15);  // 7 septets of header and fill, 8 of text
}

void TestSimphone::noticesSetFillBits()
{
    // "1234567": 49 bits in 7 octets; a set bit among the last 7 changes no septet.
    const PduDecodeResult r = PduDecoder::decode("03912143B100048165870000FF0731D98C56B3DD02");
    QVERIFY2(r.ok(), qPrintable(r.message));
    QCOMPARE(r.pdu.text, QStringLiteral("1234567"));
    // fillBitsZero reports the set bit even though the text is unchanged; the otherwise equal PDU
    // ending in 00 in decodesValidPdu decodes with fillBitsZero true.
    QVERIFY(!r.pdu.fillBitsZero);
}

void TestSimphone::rejectsMalformedPdu_data()
{
    // announced is the count passed as decode's second argument. A value of -1 leaves that check
    // out, and only the two WrongCount rows set it.
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<int>("announced");
    QTest::addColumn<PduError>("error");

    QTest::newRow("empty") << QByteArray() << -1 << PduError::Truncated;
    // Dropping one hex digit leaves an odd number of digits, which is refused before any field is
    // read.
    QTest::newRow("odd hex length") << Hello.chopped(1) << -1 << PduError::OddLength;
    QTest::newRow("bad hex digit") << QByteArray("03912143B1000481658700G0FF05E8329BFD06") << -1 << PduError::BadHex;
    QTest::newRow("blank inside") << QByteArray("03912143B100 048165870000FF05E8329BFD06") << -1
                                  << PduError::BadHex;
    QTest::newRow("ends inside the header") << QByteArray("03912143B10004") << -1 << PduError::Truncated;
    QTest::newRow("ends before the user-data length") << QByteArray("03912143B100048165870000FF") << -1
                                                      << PduError::Truncated;
    // Hello without its last octet: five septets need five octets, but only four remain.
    QTest::newRow("user data one octet short") << Hello.chopped(2) << -1 << PduError::UserDataShort;
    QTest::newRow("user-data length one too high") << QByteArray("03912143B100048165870000FF06E8329BFD06") << -1
                                                   << PduError::UserDataShort;
    // A length one too low leaves one octet after the user data, which is reported as trailing
    // garbage rather than as a mismatched length.
    QTest::newRow("user-data length one too low") << QByteArray("03912143B100048165870000FF04E8329BFD06") << -1
                                                  << PduError::TrailingGarbage;
    QTest::newRow("destination length one too high") << QByteArray("03912143B100058165870000FF05E8329BFD06")
                                                     << -1 << PduError::BadAddress;
    // A centre length one too high shifts every later field by an octet, so the octet read as the
    // first octet gives a message type other than SMS-SUBMIT.
    QTest::newRow("centre length one too high") << QByteArray("04912143B100048165870000FF05E8329BFD06") << -1
                                                << PduError::NotSubmit;
    QTest::newRow("UDL 161") << withUdl(161, Block8.repeated(20) + "41") << -1 << PduError::UdlTooLong;
    QTest::newRow("SMS-DELIVER type") << QByteArray("0391214300000481658700000005E8329BFD06") << -1
                                      << PduError::NotSubmit;
    QTest::newRow("command type") << QByteArray("0391214302000481658700000005E8329BFD06") << -1
                                  << PduError::NotSubmit;
    QTest::newRow("trailing octet") << Hello + "00" << -1 << PduError::TrailingGarbage;
    QTest::newRow("UCS2") << QByteArray("03912143B100048165870008FF02E834") << -1 << PduError::UnsupportedDcs;
    QTest::newRow("8-bit data") << QByteArray("03912143B1000481658700F4FF02E834") << -1
                                << PduError::UnsupportedDcs;
    QTest::newRow("compressed") << QByteArray("03912143B100048165870020FF02E834") << -1
                                << PduError::UnsupportedDcs;
    // Counts are compared with tpduOctets, which is 15 for Hello: 14 is one short, and 19 also
    // counts the 4 centre octets.
    QTest::newRow("count one low") << Hello << 14 << PduError::WrongCount;
    QTest::newRow("count counting the centre too") << Hello << 19 << PduError::WrongCount;
    // A centre length of 0C asks for twelve octets, one more than the eleven allowed.
    QTest::newRow("centre over 11 octets") << QByteArray("0C91") + QByteArray("11").repeated(11) + "B100" << -1
                                           << PduError::BadSmscLength;
    QTest::newRow("filler inside the centre") << QByteArray("0391213FB100048165870000FF05E8329BFD06") << -1
                                              << PduError::BadAddress;
    QTest::newRow("filler inside the destination") << QByteArray("03912143B10004816F870000FF05E8329BFD06") << -1
                                                   << PduError::BadAddress;
    QTest::newRow("digit in the filler place") << QByteArray("04912143F5B10003817658" "0000FF02C834") << -1
                                               << PduError::BadAddress;
    // A destination length of 0x15 asks for 21 digits, more than the twenty allowed.
    QTest::newRow("destination over 20 digits") << QByteArray("03912143B1001581") + QByteArray("11").repeated(11)
                                                       + "0000FF00"
                                                << -1 << PduError::BadAddress;
    QTest::newRow("type octet without bit 8") << QByteArray("03912143B100041165870000FF05E8329BFD06") << -1
                                              << PduError::BadAddress;
    QTest::newRow("text ends in a lone escape") << QByteArray("03912143B100048165870000FF02C10D") << -1
                                                << PduError::DanglingEscape;
    QTest::newRow("header longer than the user data")
        << QByteArray("039121435100048165870000FF0209E834") << -1 << PduError::BadUserDataHeader;
    QTest::newRow("header element overruns the header")
        << QByteArray("039121435100048165870000FF0F050004420201E061391DF4769701") << -1
        << PduError::BadUserDataHeader;
}

void TestSimphone::rejectsMalformedPdu()
{
    QFETCH(QByteArray, pdu);
    QFETCH(int, announced);
    QFETCH(PduError, error);

    // Each malformed row must fail with exactly its PduError, not merely fail.
    const PduDecodeResult r = PduDecoder::decode(pdu, announced);
    QVERIFY(!r.ok());
    QCOMPARE(r.error, error);
    // Every failure carries a readable message as well as the error code.
    QVERIFY(!r.message.isEmpty());
}

void TestSimphone::reportsWhereItWentWrong()
{
    // The input stops after seven octets, so the message names the field wanted next, the
    // destination type of address, and octet is its index, 7.
    const PduDecodeResult truncated = PduDecoder::decode("03912143B10004");
    QVERIFY(truncated.message.contains("destination type of address"));
    QCOMPARE(truncated.octet, 7);

    // In 0391Z143 the Z is the fifth character counting from one, and the message points at it.
    const PduDecodeResult badHex = PduDecoder::decode("0391Z143");
    QVERIFY(badHex.message.contains("character 5"));

    // A count mismatch message names both the announced 14 and the real 15.
    const PduDecodeResult count = PduDecoder::decode(Hello, 14);
    QVERIFY(count.message.contains("14"));
    QVERIFY(count.message.contains("15"));

    const PduDecodeResult udl = PduDecoder::decode(withUdl(161, Block8.repeated(20) + "41"));
    QVERIFY(udl.message.contains("161"));
}

// ---------------------------------------------------------------- AtEngine

void TestSimphone::answersCommand_data()
{
    // Every row runs against a fresh QuietPhone, with echo off and the fixed clock. Replies are
    // framed in CR LF, with any information lines before the final OK.
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");

    const QByteArray ok = "\r\nOK\r\n", error = "\r\nERROR\r\n";
    QTest::newRow("AT") << QByteArray("AT\r") << ok;
    QTest::newRow("lower case at") << QByteArray("at\r") << ok;
    QTest::newRow("ATI") << QByteArray("ATI\r") << "\r\nSimphone Devices SP-100\r\n\r\nRevision 1.0\r\n" + ok;
    QTest::newRow("AT+GMI") << QByteArray("AT+GMI\r") << "\r\nSimphone Devices\r\n" + ok;
    QTest::newRow("AT+CGMI") << QByteArray("AT+CGMI\r") << "\r\nSimphone Devices\r\n" + ok;
    QTest::newRow("at+gmi lower case") << QByteArray("at+gmi\r") << "\r\nSimphone Devices\r\n" + ok;
    QTest::newRow("AT+GMM") << QByteArray("AT+GMM\r") << "\r\nSP-100\r\n" + ok;
    QTest::newRow("AT+CGMM") << QByteArray("AT+CGMM\r") << "\r\nSP-100\r\n" + ok;
    QTest::newRow("AT+CBC") << QByteArray("AT+CBC\r") << "\r\n+CBC: 0,85\r\n" + ok;
    QTest::newRow("AT+CGSN") << QByteArray("AT+CGSN\r") << "\r\n353456789012348\r\n" + ok;
    QTest::newRow("AT+COPS?") << QByteArray("AT+COPS?\r") << "\r\n+COPS: 0,0,\"Simnet Mobile\"\r\n" + ok;
    QTest::newRow("AT+CCLK?") << QByteArray("AT+CCLK?\r") << "\r\n+CCLK: \"24/03/05,14:07:09+08\"\r\n" + ok;
    QTest::newRow("AT+CSCA?") << QByteArray("AT+CSCA?\r") << "\r\n+CSCA: \"+15550100999\",145\r\n" + ok;
    // ATD ending in ; is a voice call and gets OK. Without the ; it is taken as a data call, which
    // ends in NO CARRIER instead of OK or ERROR.
    QTest::newRow("ATD voice call") << QByteArray("ATD0123;\r") << ok;
    QTest::newRow("ATD without number") << QByteArray("ATD;\r") << error;
    QTest::newRow("ATD data call") << QByteArray("ATD0123\r") << QByteArray("\r\nNO CARRIER\r\n");
    QTest::newRow("ATH") << QByteArray("ATH\r") << ok;
    QTest::newRow("AT+CLIP=1") << QByteArray("AT+CLIP=1\r") << ok;
    QTest::newRow("AT+CLIP=2") << QByteArray("AT+CLIP=2\r") << error;
    QTest::newRow("AT+CRC=1") << QByteArray("AT+CRC=1\r") << ok;
    QTest::newRow("AT+CNMI=2,1,0,0,0") << QByteArray("AT+CNMI=2,1,0,0,0\r") << ok;
    QTest::newRow("AT+CNMI with six values") << QByteArray("AT+CNMI=2,1,0,0,0,0\r") << error;
    QTest::newRow("AT+CMGF=0") << QByteArray("AT+CMGF=0\r") << ok;
    QTest::newRow("AT+CMGF=1") << QByteArray("AT+CMGF=1\r") << ok;
    QTest::newRow("AT+CMGF=2") << QByteArray("AT+CMGF=2\r") << error;
    QTest::newRow("AT+CMGF?") << QByteArray("AT+CMGF?\r") << "\r\n+CMGF: 0\r\n" + ok;
    QTest::newRow("unknown command") << QByteArray("AT+XYZ\r") << error;
    QTest::newRow("no AT prefix") << QByteArray("hello\r") << error;
    // A bare CR is an empty line and gets no reply at all.
    QTest::newRow("empty line") << QByteArray("\r") << QByteArray();
    // The \b removes the X typed before it, so the engine runs AT+GMI.
    QTest::newRow("backspace edits the line") << QByteArray("AT+GMX\bI\r") << "\r\nSimphone Devices\r\n" + ok;
    // The line has 602 characters before its CR; a line this long is refused with ERROR rather
    // than run.
    QTest::newRow("overlong line") << "AT" + QByteArray(600, 'X') + "\r" << error;
}

void TestSimphone::answersCommand()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);

    QuietPhone phone;
    QCOMPARE(phone.say(command), reply);
}

void TestSimphone::echoesUntilTurnedOff()
{
    // A fresh engine starts with echo on: the command line is repeated ahead of the answer.
    AtEngine engine;
    QVERIFY(engine.echo());
    AtOutput first = engine.feed("AT+GMI\r");
    QCOMPARE(first.joined(), QByteArray("AT+GMI\r\r\nSimphone Devices\r\n\r\nOK\r\n"));
    QCOMPARE(first.writes.front(), QByteArray("AT+GMI\r"));  // echo is its own write, ahead of the reply

    QCOMPARE(engine.feed("ATE0\r").joined(), QByteArray("ATE0\r\r\nOK\r\n"));  // echoed while still on
    QCOMPARE(engine.feed("AT\r").joined(), QByteArray("\r\nOK\r\n"));
    // ATE1 itself is not echoed, because echo is still off when it arrives; the AT after it is
    // echoed.
    QCOMPARE(engine.feed("ATE1\r").joined(), QByteArray("\r\nOK\r\n"));
    QCOMPARE(engine.feed("AT\r").joined(), QByteArray("AT\r\r\nOK\r\n"));
}

void TestSimphone::reportsClockWithZone_data()
{
    // The zone offset is written in quarter hours with a sign, and the year with two digits. UTC
    // gives +00, UTC-5 gives -20 (5 × 4), and UTC+5:30 gives +22 (5.5 × 4).
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("UTC") << QDateTime(QDate(2009, 12, 31), QTime(23, 59, 58), QTimeZone::utc())
                         << QByteArray("+CCLK: \"09/12/31,23:59:58+00\"");
    QTest::newRow("behind UTC") << QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone(-5 * 3600))
                                << QByteArray("+CCLK: \"24/01/02,03:04:05-20\"");
    QTest::newRow("half-hour zone") << QDateTime(QDate(2024, 7, 8), QTime(9, 10, 11), QTimeZone(5 * 3600 + 1800))
                                    << QByteArray("+CCLK: \"24/07/08,09:10:11+22\"");
}

void TestSimphone::reportsClockWithZone()
{
    QFETCH(QDateTime, now);
    QFETCH(QByteArray, reply);

    QuietPhone phone;
    // setClock replaces QuietPhone's fixed clock with the row's time.
    phone.engine.setClock([now] { return now; });
    QCOMPARE(phone.say("AT+CCLK?\r"), "\r\n" + reply + "\r\n\r\nOK\r\n");
}

void TestSimphone::storesMessageCentre()
{
    QuietPhone phone;
    // A quoted number starting with + is stored with type 145, and one without + gets type 129. An
    // unquoted number is refused.
    QCOMPARE(phone.say("AT+CSCA=\"+491710760000\",145\r"), QByteArray("\r\nOK\r\n"));
    QCOMPARE(phone.say("AT+CSCA?\r"), QByteArray("\r\n+CSCA: \"+491710760000\",145\r\n\r\nOK\r\n"));
    QCOMPARE(phone.say("AT+CSCA=\"0171\"\r"), QByteArray("\r\nOK\r\n"));
    QCOMPARE(phone.say("AT+CSCA?\r"), QByteArray("\r\n+CSCA: \"0171\",129\r\n\r\nOK\r\n"));
    QCOMPARE(phone.say("AT+CSCA=0171\r"), QByteArray("\r\nERROR\r\n"));
}

void TestSimphone::ignoresLfAfterCrAndNoiseBeforeAt()
{
    // CR ends a line and a following LF is dropped. So two CR LF lines give two echoes and two
    // OKs, with no extra reply for an empty line.
    AtEngine engine;
    QCOMPARE(engine.feed("AT\r\nAT\r\n").joined(), QByteArray("AT\r\r\nOK\r\nAT\r\r\nOK\r\n"));

    // A PDU sent after a refused prompt lands in command state; the next
    // command still works.
    QuietPhone phone;
    QCOMPARE(phone.say(Hello + "\x1A" "AT+GMI\r"), QByteArray("\r\nSimphone Devices\r\n\r\nOK\r\n"));
}

void TestSimphone::submitsPdu_data()
{
    // messages is how many MessageSent events the input must raise. Refusals are answered with a
    // +CMS ERROR code after the prompt, and cancellations with OK.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("messages");

    const QByteArray prompt = "\r\n> ";
    // The prompt is written as soon as the command line ends, before the PDU arrives. The first
    // accepted message gets reference 1.
    QTest::newRow("accepted") << "AT+CMGS=15\r" + Hello + "\x1A" << prompt + "\r\n+CMGS: 1\r\n\r\nOK\r\n" << 1;
    QTest::newRow("CR LF ending the command") << "AT+CMGS=12\r\n" + Hi + "\x1A"
                                              << prompt + "\r\n+CMGS: 1\r\n\r\nOK\r\n" << 1;
    QTest::newRow("count one low") << "AT+CMGS=14\r" + Hello + "\x1A" << prompt + "\r\n+CMS ERROR: 304\r\n" << 0;
    QTest::newRow("count includes the centre") << "AT+CMGS=19\r" + Hello + "\x1A"
                                               << prompt + "\r\n+CMS ERROR: 304\r\n" << 0;
    QTest::newRow("truncated user data") << "AT+CMGS=14\r" + Hello.chopped(2) + "\x1A"
                                         << prompt + "\r\n+CMS ERROR: 304\r\n" << 0;
    QTest::newRow("UDL 161") << "AT+CMGS=152\r" + withUdl(161, Block8.repeated(20) + "41") + "\x1A"
                             << prompt + "\r\n+CMS ERROR: 304\r\n" << 0;
    // UCS-2 data is accepted for sending here even though the decoder on its own refuses that
    // coding scheme, as rejectsMalformedPdu shows. Compressed text gets 303 instead.
    QTest::newRow("UCS-2 sent") << QByteArray("AT+CMGS=12\r03912143B100048165870008FF02E834\x1A")
                                << prompt + "\r\n+CMGS: 1\r\n\r\nOK\r\n" << 1;
    QTest::newRow("compressed text not offered") << QByteArray("AT+CMGS=12\r03912143B100048165870020FF02E834\x1A")
                                                 << prompt + "\r\n+CMS ERROR: 303\r\n" << 0;
    // ESC cancels the message: the reply is a plain OK and nothing is sent.
    QTest::newRow("ESC cancels") << "AT+CMGS=15\r" + Hello + "\x1B" << prompt + "\r\nOK\r\n" << 0;
    // An unusable count is refused at once with 304 and no prompt; zero and anything over 164 are
    // out of range.
    QTest::newRow("count not a number") << QByteArray("AT+CMGS=abc\r") << QByteArray("\r\n+CMS ERROR: 304\r\n") << 0;
    QTest::newRow("count zero") << QByteArray("AT+CMGS=0\r") << QByteArray("\r\n+CMS ERROR: 304\r\n") << 0;
    QTest::newRow("count over 164") << QByteArray("AT+CMGS=165\r") << QByteArray("\r\n+CMS ERROR: 304\r\n") << 0;
    // Text mode takes the bytes as text for the number given: no PDU message.
    QTest::newRow("text mode") << QByteArray("AT+CMGF=1\rAT+CMGS=\"5678\"\rhello\x1A")
                               << "\r\nOK\r\n" + prompt + "\r\n+CMGS: 1\r\n\r\nOK\r\n" << 0;
}

void TestSimphone::submitsPdu()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, reply);
    QFETCH(int, messages);

    QuietPhone phone;
    // The whole input goes in one feed, so the prompt and the result come from a single call.
    const AtOutput out = phone.engine.feed(input);
    QCOMPARE(out.joined(), reply);
    QCOMPARE(eventsOf(out, AtEvent::Kind::MessageSent).size(), messages);
    // After every row, whether the message was sent, refused or cancelled, the engine must no
    // longer be waiting for PDU bytes.
    QVERIFY(!phone.engine.awaitingPdu());
    QCOMPARE(phone.say("AT\r"), QByteArray("\r\nOK\r\n"));  // back in command state
}

void TestSimphone::countsReferencesOverAcceptedMessages()
{
    AtEngine engine;  // echo on: the PDU is echoed after the prompt
    AtOutput first = engine.feed("AT+CMGS=15\r" + Hello + "\x1A");
    QCOMPARE(first.joined(), "AT+CMGS=15\r\r\n> " + Hello + "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    const QList<AtEvent> sent = eventsOf(first, AtEvent::Kind::MessageSent);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].centre, QStringLiteral("+1234"));
    QCOMPARE(sent[0].sms.recipient, QStringLiteral("5678"));
    QCOMPARE(sent[0].sms.text, QStringLiteral("hello"));
    QCOMPARE(sent[0].reference, 1);

    // A count of 11 is refused. The event carries the announced count in its detail and the PDU
    // line exactly as typed.
    const AtOutput refused = engine.feed("AT+CMGS=11\r" + Hi + "\x1A");
    const QList<AtEvent> rejected = eventsOf(refused, AtEvent::Kind::MessageRejected);
    QCOMPARE(rejected.size(), 1);
    QVERIFY(rejected[0].detail.contains("11"));
    QCOMPARE(rejected[0].line, Hi);

    // The refused submission used no reference, so the next accepted one gets 2.
    QVERIFY(engine.feed("AT+CMGS=12\r" + Hi + "\x1A").joined().endsWith("\r\n+CMGS: 2\r\n\r\nOK\r\n"));
}

void TestSimphone::usesStoredCentreWhenPduHasNone()
{
    QuietPhone phone;
    // This PDU has an empty centre, so the sent event names the engine's stored centre, the same
    // +15550100999 that AT+CSCA? reports.
    const AtOutput out = phone.engine.feed("AT+CMGS=11\r00010004816587000002E834\x1A");
    const QList<AtEvent> sent = eventsOf(out, AtEvent::Kind::MessageSent);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].centre, QStringLiteral("+15550100999"));
}

void TestSimphone::sameRepliesWhenFedByteByByte()
{
    // The session mixes echo changes, a CR LF line end, an accepted submission, an ESC-cancelled
    // one and a later accepted one. Feeding it one byte at a time checks that no reply depends on
    // how the input is split.
    const QByteArray session = "AT+GMI\rATE0\r\nAT+CBC\rAT+CMGS=15\r" + Hello + "\x1A" "AT+CMGS=15\r" + Hello
                             + "\x1B" "ATE1\rAT+CMGS=12\r" + Hi + "\x1A";
    AtEngine whole, bytewise;
    const AtOutput all = whole.feed(session);
    QByteArray pieces;
    int sent = 0;
    for (char c : session) {
        const AtOutput out = bytewise.feed(QByteArray(1, c));
        pieces += out.joined();
        sent += int(eventsOf(out, AtEvent::Kind::MessageSent).size());
    }
    QCOMPARE(pieces, all.joined());
    // Only two messages go out, because the ESC-cancelled one is not counted; the last one gets
    // reference 2.
    QCOMPARE(sent, 2);
    QVERIFY(pieces.endsWith("\r\n+CMGS: 2\r\n\r\nOK\r\n"));
}

// ---------------------------------------------------------------- AtEngine manners

namespace {

// The default behaviour with echo off; every other field keeps its default.
AtBehaviour quietBehaviour()
{
    AtBehaviour b;
    b.echo = false;
    return b;
}

// The engine run deferred, as the service runs it: a command's reply comes
// only when finish() is called. Collects everything handed out.
struct DeferredPhone {
    AtEngine engine;
    AtOutput all;
    explicit DeferredPhone(AtBehaviour behaviour = quietBehaviour()) : engine({}, std::move(behaviour))
    {
        // In deferred mode feed() only records the next pending step, and the output of that step
        // comes from finish().
        engine.setDeferred(true);
    }
    // Appends the three parallel lists of an output, so that all.joined() and eventsOf(all, ...)
    // see the whole session in order.
    void take(const AtOutput &out)
    {
        all.writes += out.writes;
        all.kinds += out.kinds;
        all.events += out.events;
    }
    void feed(const QByteArray &bytes) { take(engine.feed(bytes)); }
    // Each finish() releases one held step. The loop stops as soon as no step is pending, so it
    // never waits for input that has not come; a prompt released here leaves nothing pending until
    // the PDU is fed.
    void finishAll()
    {
        while (engine.pendingStep() != AtEngine::Step::None)
            take(engine.finish());
    }
    // A patient host: sends, then waits for everything due.
    QByteArray say(const QByteArray &bytes)
    {
        // Measuring what was joined beforehand lets say() return just the bytes this input caused.
        const QByteArray before = all.joined();
        feed(bytes);
        finishAll();
        return all.joined().mid(before.size());
    }
};

// Prompt and Accepted1 are the exact bytes of the > prompt and of a first accepted submission with
// echo off.
const QByteArray Prompt = "\r\n> ";
const QByteArray Accepted1 = "\r\n+CMGS: 1\r\n\r\nOK\r\n";

}  // namespace

void TestSimphone::holdsCommandUntilFinished_data()
{
    // step is the kind of step the engine must be holding once the input has gone in; reply is the
    // bytes it releases when that step is finished.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<AtEngine::Step>("step");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("ordinary command") << QByteArray("AT+CBC\r") << AtEngine::Step::Reply
                                      << QByteArray("\r\n+CBC: 0,85\r\n\r\nOK\r\n");
    QTest::newRow("AT+CMGS waits for its prompt") << QByteArray("AT+CMGS=15\r") << AtEngine::Step::Prompt << Prompt;
    // Even a count that will be refused waits as a Prompt step; finishing it gives the error
    // instead of the prompt.
    QTest::newRow("AT+CMGS with a bad count waits too") << QByteArray("AT+CMGS=0\r") << AtEngine::Step::Prompt
                                                        << QByteArray("\r\n+CMS ERROR: 304\r\n");
    QTest::newRow("Ctrl-Z waits for the network") << "AT+CMGS=15\r" + Hello + "\x1A" << AtEngine::Step::SubmitResult
                                                  << Accepted1;
    QTest::newRow("line without AT") << QByteArray("hello\r") << AtEngine::Step::Reply << QByteArray("\r\nERROR\r\n");
}

void TestSimphone::holdsCommandUntilFinished()
{
    QFETCH(QByteArray, line);
    QFETCH(AtEngine::Step, step);
    QFETCH(QByteArray, reply);

    DeferredPhone phone;
    // Every step before the last one is let through, the last one is held.
    const int cut = int(line.lastIndexOf('\r'));
    phone.feed(line.left(cut + 1));
    if (step == AtEngine::Step::SubmitResult) {
        phone.finishAll();
        phone.feed(line.mid(cut + 1));
    }
    const QByteArray before = phone.all.joined();
    QCOMPARE(phone.engine.pendingStep(), step);
    QVERIFY(phone.engine.commandRunning());
    // While a step is held, the command counts as running and the engine is not idle.
    QVERIFY(!phone.engine.idle());
    // The step number is read while the step is held, to show that finishing adds none.
    const int number = phone.engine.stepNumber();
    phone.finishAll();
    QCOMPARE(phone.all.joined().mid(before.size()), reply);
    QCOMPARE(phone.engine.pendingStep(), AtEngine::Step::None);
    QVERIFY(phone.engine.stepNumber() == number);  // no new step without new input
}

void TestSimphone::sameRepliesWhenDeferred()
{
    // Compared with the byte-by-byte session, this one adds text mode and a CR LF before a PDU, so
    // deferred handling is checked on every kind of step.
    const QByteArray session = "AT+GMI\rATE0\r\nAT+CBC\rAT+CMGS=15\r\n" + Hello + "\x1A" "AT+CMGS=15\r" + Hello
                             + "\x1B" "ATE1\rAT+CMGF=1\rAT+CMGS=\"5678\"\rhi\x1A" "AT+CMGF=0\rAT+CMGS=12\r" + Hi
                             + "\x1A";
    AtEngine immediate;
    const QByteArray expected = immediate.feed(session).joined();
    // AtBehaviour{} keeps echo on, matching the default engine that produced the expected bytes.
    DeferredPhone deferred(AtBehaviour{});
    for (char c : session) {
        deferred.feed(QByteArray(1, c));
        deferred.finishAll();  // a host that waits for every reply
    }
    QCOMPARE(deferred.all.joined(), expected);
    // Because each byte is finished before the next goes in, nothing can count as early input.
    QVERIFY(eventsOf(deferred.all, AtEvent::Kind::EarlyInput).isEmpty());
    QCOMPARE(eventsOf(deferred.all, AtEvent::Kind::MessageSent).size(), 2);
    QCOMPARE(eventsOf(deferred.all, AtEvent::Kind::TextMessageSent).size(), 1);
}

void TestSimphone::reportsInputWhileCommandRuns_data()
{
    QTest::addColumn<QByteArrayList>("lead");  // each fed and let finish, the last one held
    QTest::addColumn<QByteArray>("early");
    QTest::addColumn<QString>("before");  // empty: nothing counts as early
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("replies");
    QTest::addColumn<int>("messages");

    const QByteArray submit = "AT+CMGS=15\r";
    // Early input is reported with where it came (before the prompt or before the result) and with
    // the held command without its CR. The input itself still runs once the held step ends.
    QTest::newRow("next command before the reply")
        << QByteArrayList{"AT+CBC\r"} << QByteArray("AT\r") << "result" << QByteArray("AT+CBC")
        << QByteArray("\r\n+CBC: 0,85\r\n\r\nOK\r\n\r\nOK\r\n") << 0;
    // A PDU typed before the prompt is still sent once the prompt has gone out, and the Ctrl-Z
    // answer follows it.
    QTest::newRow("PDU before the prompt, sent after it")
        << QByteArrayList{submit} << Hello + "\x1A" << "prompt" << QByteArray("AT+CMGS=15") << Prompt + Accepted1 << 1;
    QTest::newRow("command while the result is pending")
        << QByteArrayList{submit, Hello + "\x1A"} << QByteArray("AT\r") << "result" << QByteArray("AT+CMGS=15")
        << Prompt + Accepted1 + "\r\nOK\r\n" << 1;
    QTest::newRow("ESC after the Ctrl-Z cancels nothing")
        << QByteArrayList{submit, Hello + "\x1A"} << QByteArray("\x1B") << "result" << QByteArray("AT+CMGS=15")
        << Prompt + Accepted1 << 1;
    // The LF after a command's CR is swallowed, so it does not count as early input.
    QTest::newRow("LF ending the command line") << QByteArrayList{"AT+CBC\r"} << QByteArray("\n") << ""
                                                << QByteArray() << QByteArray("\r\n+CBC: 0,85\r\n\r\nOK\r\n") << 0;
}

void TestSimphone::reportsInputWhileCommandRuns()
{
    QFETCH(QByteArrayList, lead);
    QFETCH(QByteArray, early);
    QFETCH(QString, before);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, replies);
    QFETCH(int, messages);

    DeferredPhone phone;
    // Every lead item but the last is allowed to finish before the next is fed; the last one stays
    // held while the early bytes arrive.
    for (qsizetype i = 0; i < lead.size(); ++i) {
        if (i > 0)
            phone.finishAll();
        phone.feed(lead[i]);
    }
    for (char c : early)  // byte by byte, as a slow line delivers it
        phone.feed(QByteArray(1, c));
    phone.finishAll();
    QCOMPARE(phone.all.joined(), replies);
    const QList<AtEvent> found = eventsOf(phone.all, AtEvent::Kind::EarlyInput);
    // An empty before means no EarlyInput event at all. Otherwise the events must together carry
    // exactly the early bytes.
    QCOMPARE(found.isEmpty(), before.isEmpty());
    QByteArray reported;
    for (const AtEvent &e : found) {
        reported += e.line;
        QCOMPARE(e.detail, before);
        QCOMPARE(e.command, command);
    }
    QCOMPARE(reported, before.isEmpty() ? QByteArray() : early);
    QCOMPARE(eventsOf(phone.all, AtEvent::Kind::MessageSent).size(), messages);
}

void TestSimphone::abortsOnInput_data()
{
    QTest::addColumn<QByteArrayList>("lead");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("replies");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QByteArray>("command");

    const QByteArray error = "\r\nERROR\r\n";
    // With abortOnInput set, a PDU typed before the prompt ends the command with ERROR, and the
    // PDU is not sent.
    QTest::newRow("PDU before the prompt") << QByteArrayList{"AT+CMGS=15\r"} << Hello + "\x1A" << error << "prompt"
                                           << QByteArray("AT+CMGS=15");
    // The aborting "A" is dropped; "T" is a line of its own.
    QTest::newRow("command while the result is pending")
        << QByteArrayList{"AT+CMGS=15\r", Hello + "\x1A"} << QByteArray("AT\r") << Prompt + error + error << "result"
        << QByteArray("AT+CMGS=15");
    // Any byte counts, even a blank: it aborts the held AT+CSCA=, so the centre keeps its old
    // value.
    QTest::newRow("a blank while a setting command runs")
        << QByteArrayList{"AT+CSCA=\"+4917\"\r"} << QByteArray(" ") << error << "result"
        << QByteArray("AT+CSCA=\"+4917\"");
}

void TestSimphone::abortsOnInput()
{
    QFETCH(QByteArrayList, lead);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, replies);
    QFETCH(QString, before);
    QFETCH(QByteArray, command);

    AtBehaviour behaviour = quietBehaviour();
    behaviour.abortOnInput = true;
    DeferredPhone phone(behaviour);
    for (qsizetype i = 0; i < lead.size(); ++i) {
        if (i > 0)
            phone.finishAll();
        phone.feed(lead[i]);
    }
    phone.feed(input);
    // Input ending in CR leaves a new line to answer after the abort, so a step is held. Other
    // input leaves nothing pending once the abort is done.
    QCOMPARE(phone.engine.pendingStep() == AtEngine::Step::None, !input.endsWith('\r'));
    phone.finishAll();
    QCOMPARE(phone.all.joined(), replies);
    const QList<AtEvent> aborted = eventsOf(phone.all, AtEvent::Kind::Aborted);
    QCOMPARE(aborted.size(), 1);
    QCOMPARE(aborted[0].command, command);
    QCOMPARE(aborted[0].line, input);
    QCOMPARE(aborted[0].detail, before);
    // The abort is reported with the held command, the aborting input, where that input came, and
    // the ERROR result.
    QCOMPARE(aborted[0].result, QByteArray("ERROR"));

    // The aborted command had no effect: no message, the centre as it was,
    // the next message takes the first reference.
    QVERIFY(eventsOf(phone.all, AtEvent::Kind::MessageSent).isEmpty());
    QCOMPARE(phone.say("AT+CSCA?\r"), QByteArray("\r\n+CSCA: \"+15550100999\",145\r\n\r\nOK\r\n"));
    // The next submission gets its prompt and then reference 1, so the aborted one used no
    // reference.
    QCOMPARE(phone.say("AT+CMGS=15\r"), Prompt);
    QCOMPARE(phone.say(Hello + "\x1A"), Accepted1);
}

void TestSimphone::waitsForEscWithoutPrompt()
{
    AtBehaviour behaviour = quietBehaviour();
    behaviour.prompt = false;
    DeferredPhone phone(behaviour);
    // With the prompt turned off, AT+CMGS writes nothing and keeps running until the host sends
    // ESC.
    QCOMPARE(phone.say("AT+CMGS=15\r"), QByteArray());
    QVERIFY(phone.engine.commandRunning());
    // A sender that does not wait for the prompt: its PDU is not a message,
    // nor is it taken as command text.
    QCOMPARE(phone.say(Hello + "\x1A"), QByteArray());
    QVERIFY(eventsOf(phone.all, AtEvent::Kind::MessageSent).isEmpty());
    const QList<AtEvent> early = eventsOf(phone.all, AtEvent::Kind::EarlyInput);
    QCOMPARE(early.size(), 1);
    QCOMPARE(early[0].line, Hello + "\x1A");
    QCOMPARE(early[0].detail, QStringLiteral("prompt"));

    // ESC ends the waiting submission with OK and a MessageCancelled event whose detail names the
    // prompt that was never given.
    QCOMPARE(phone.say("\x1B"), QByteArray("\r\nOK\r\n"));
    const QList<AtEvent> cancelled = eventsOf(phone.all, AtEvent::Kind::MessageCancelled);
    QCOMPARE(cancelled.size(), 1);
    QCOMPARE(cancelled[0].detail, QStringLiteral("no prompt given"));
    QVERIFY(!phone.engine.commandRunning());
    QCOMPARE(phone.say("AT+GMI\r"), QByteArray("\r\nSimphone Devices\r\n\r\nOK\r\n"));
    QVERIFY(eventsOf(phone.all, AtEvent::Kind::MessageSent).isEmpty());
}

void TestSimphone::submitsInTextMode_data()
{
    // text is typed after the prompt and ended with Ctrl-Z only when recipient is not empty. The
    // three refused rows get 305 at once and no prompt.
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("recipient");  // empty: no message

    // In text mode AT+CMGS=15 names the number 15, and the hex that follows is taken as the
    // message text, so no PDU is decoded.
    QTest::newRow("hex PDU after a forgotten AT+CMGF=0 goes to number 15 as text")
        << QByteArray("AT+CMGS=15\r") << Hello << Prompt + Accepted1 << "15";
    QTest::newRow("quoted number with its type") << QByteArray("AT+CMGS=\"+491710760000\",145\r")
                                                 << QByteArray("hi there") << Prompt + Accepted1 << "+491710760000";
    QTest::newRow("CR LF ending the command") << QByteArray("AT+CMGS=\"5678\"\r\n") << QByteArray("hi")
                                              << Prompt + Accepted1 << "5678";
    // The CR LF inside the text does not end it; only Ctrl-Z does.
    QTest::newRow("line breaks belong to the text") << QByteArray("AT+CMGS=\"5678\"\r") << QByteArray("a\r\nb")
                                                    << Prompt + Accepted1 << "5678";
    QTest::newRow("no number") << QByteArray("AT+CMGS=\"\"\r") << QByteArray()
                               << QByteArray("\r\n+CMS ERROR: 305\r\n") << "";
    QTest::newRow("letters for a number") << QByteArray("AT+CMGS=xyz\r") << QByteArray()
                                          << QByteArray("\r\n+CMS ERROR: 305\r\n") << "";
    QTest::newRow("unclosed quote") << QByteArray("AT+CMGS=\"5678\r") << QByteArray()
                                    << QByteArray("\r\n+CMS ERROR: 305\r\n") << "";
}

void TestSimphone::submitsInTextMode()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, reply);
    QFETCH(QString, recipient);

    AtBehaviour behaviour = quietBehaviour();
    behaviour.textMode = true;
    DeferredPhone phone(behaviour);
    // The behaviour's textMode makes AT+CMGF? report 1 before any AT+CMGF= has been sent.
    QCOMPARE(phone.say("AT+CMGF?\r"), QByteArray("\r\n+CMGF: 1\r\n\r\nOK\r\n"));
    QByteArray got = phone.say(command);
    if (!recipient.isEmpty())
        got += phone.say(text + "\x1A");
    QCOMPARE(got, reply);
    QVERIFY(eventsOf(phone.all, AtEvent::Kind::MessageSent).isEmpty());  // never read as a PDU
    const QList<AtEvent> sent = eventsOf(phone.all, AtEvent::Kind::TextMessageSent);
    QCOMPARE(sent.size(), recipient.isEmpty() ? 0 : 1);
    if (!recipient.isEmpty()) {
        QCOMPARE(sent[0].sms.recipient, recipient);
        // The event's text is the typed bytes read as Latin-1, and the first message takes
        // reference 1.
        QCOMPARE(sent[0].sms.text, QString::fromLatin1(text));
        QCOMPARE(sent[0].reference, 1);
    }
    // AT+CMGF=0 then gives the PDU reading back.
    QCOMPARE(phone.say("AT+CMGF=0\rAT+CMGS=15\r"), "\r\nOK\r\n" + Prompt);
    QVERIFY(phone.say(Hello + "\x1A").startsWith("\r\n+CMGS: "));
    QCOMPARE(eventsOf(phone.all, AtEvent::Kind::MessageSent).size(), 1);
}

void TestSimphone::startsInChosenStates()
{
    // Echo off and text mode are chosen as starting states through AtBehaviour rather than through
    // commands.
    AtBehaviour behaviour;
    behaviour.echo = false;
    behaviour.textMode = true;
    AtEngine engine({}, behaviour);
    QVERIFY(!engine.echo());
    QVERIFY(engine.textMode());
    // ATE1 is not echoed, because echo was off when it arrived; AT+CMGF=0 after it is echoed.
    QCOMPARE(engine.feed("ATE1\rAT+CMGF=0\r").joined(), QByteArray("\r\nOK\r\nAT+CMGF=0\r\r\nOK\r\n"));
    // ATZ goes back to the states the phone started in, not to the usual ones.
    QCOMPARE(engine.feed("ATZ\r").joined(), QByteArray("ATZ\r\r\nOK\r\n"));
    QCOMPARE(engine.feed("AT+CMGF?\r").joined(), QByteArray("\r\n+CMGF: 1\r\n\r\nOK\r\n"));
}

void TestSimphone::refusesChosenSubmissions()
{
    AtBehaviour behaviour = quietBehaviour();
    // Each pair maps a submission number, counted from 1, to the +CMS ERROR code that answers it:
    // the second submission gets 330, the third 21 and the fifth 42.
    behaviour.refusals = {{2, 330}, {3, 21}, {5, 42}};
    DeferredPhone phone(behaviour);
    auto submit = [&phone](const QByteArray &command, const QByteArray &body) {
        const QByteArray prompt = phone.say(command);
        return prompt + phone.say(body);
    };
    const QByteArray cmgs = "AT+CMGS=15\r";
    QCOMPARE(submit(cmgs, Hello + "\x1A"), Prompt + Accepted1);
    QCOMPARE(submit(cmgs, Hello + "\x1A"), Prompt + "\r\n+CMS ERROR: 330\r\n");
    // A malformed PDU still counts as a submission; its own error comes first.
    QCOMPARE(submit("AT+CMGS=14\r", Hello + "\x1A"), Prompt + "\r\n+CMS ERROR: 304\r\n");
    // Cancelled ones do not count.
    QCOMPARE(submit(cmgs, Hello + "\x1B"), Prompt + "\r\nOK\r\n");
    // Accepted after one refusal and one malformed submission, this is the second message sent, so
    // it gets reference 2; refused submissions use no reference.
    QCOMPARE(submit(cmgs, Hello + "\x1A"), Prompt + "\r\n+CMGS: 2\r\n\r\nOK\r\n");
    // The fifth submission is in text mode and is refused with 42 as configured, so no text
    // message is sent.
    QCOMPARE(submit("AT+CMGF=1\rAT+CMGS=15\r", "text\x1A"),
             "\r\nOK\r\n" + Prompt + "\r\n+CMS ERROR: 42\r\n");

    const QList<AtEvent> rejected = eventsOf(phone.all, AtEvent::Kind::MessageRejected);
    // There are three rejections: the 330 and 42 refusals, and the malformed PDU, whose own 304
    // came ahead of the 21 configured for it.
    QCOMPARE(rejected.size(), 3);
    QCOMPARE(rejected[0].result, QByteArray("+CMS ERROR: 330"));
    QCOMPARE(rejected[0].sms.recipient, QStringLiteral("5678"));  // what would have gone out
    QCOMPARE(eventsOf(phone.all, AtEvent::Kind::MessageSent).size(), 2);
    QVERIFY(eventsOf(phone.all, AtEvent::Kind::TextMessageSent).isEmpty());
}

void TestSimphone::shapesReplyLines_data()
{
    QTest::addColumn<AtBehaviour>("behaviour");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("reply");

    // Four variants of the quiet behaviour: OK left out after any information line, OK left out
    // after +CMGS only, a blank before each information line, and lines ending in CR CR LF.
    AtBehaviour noOk = quietBehaviour();
    noOk.missingOk = MissingOk::AfterAnyInfo;
    AtBehaviour noOkCmgs = quietBehaviour();
    noOkCmgs.missingOk = MissingOk::AfterCmgs;
    AtBehaviour blank = quietBehaviour();
    blank.leadingBlank = true;
    AtBehaviour crcr = quietBehaviour();
    crcr.crCrLf = true;
    const QByteArray submit = "AT+CMGS=15\r" + Hello + "\x1A";

    QTest::newRow("no OK after an information line") << noOk << QByteArray("AT+CBC\r")
                                                      << QByteArray("\r\n+CBC: 0,85\r\n");
    QTest::newRow("no OK after +CMGS either") << noOk << submit << Prompt + "\r\n+CMGS: 1\r\n";
    QTest::newRow("OK alone still comes") << noOk << QByteArray("AT\r") << QByteArray("\r\nOK\r\n");
    QTest::newRow("errors still come") << noOk << QByteArray("AT+XYZ\r") << QByteArray("\r\nERROR\r\n");
    QTest::newRow("no OK after +CMGS only") << noOkCmgs << submit << Prompt + "\r\n+CMGS: 1\r\n";
    QTest::newRow("other replies keep their OK") << noOkCmgs << QByteArray("AT+CBC\r")
                                                 << QByteArray("\r\n+CBC: 0,85\r\n\r\nOK\r\n");
    QTest::newRow("leading blank") << blank << QByteArray("AT+GMI\r")
                                   << QByteArray("\r\n Simphone Devices\r\n\r\nOK\r\n");
    QTest::newRow("leading blank before +CMGS") << blank << submit << Prompt + "\r\n +CMGS: 1\r\n\r\nOK\r\n";
    QTest::newRow("CR CR LF") << crcr << QByteArray("AT+CBC\r") << QByteArray("\r\n+CBC: 0,85\r\r\n\r\nOK\r\r\n");
    QTest::newRow("CR CR LF after +CMGS, not after the prompt")
        << crcr << submit << Prompt + "\r\n+CMGS: 1\r\r\n\r\nOK\r\r\n";
}

void TestSimphone::shapesReplyLines()
{
    QFETCH(AtBehaviour, behaviour);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, reply);

    AtEngine engine({}, behaviour);
    const AtOutput out = engine.feed(input);
    QCOMPARE(out.joined(), reply);
    // When the reply ends without OK or ERROR, the last Command event must show an empty result,
    // since none went out; the check is skipped for AT+CMGS input.
    if (behaviour.missingOk != MissingOk::Never && !reply.endsWith("OK\r\n") && !reply.endsWith("ERROR\r\n")) {
        // Reported as it went out: without a result.
        const QList<AtEvent> commands = eventsOf(out, AtEvent::Kind::Command);
        QVERIFY(!commands.isEmpty());
        QVERIFY(input.startsWith("AT+CMGS") || commands.last().result.isEmpty());
    }
}

// ---------------------------------------------------------------- the program

namespace {

// simphone run as a child process; reads its console line by line.
class PhoneProcess {
public:
    explicit PhoneProcess(const QStringList &args = {})
    {
        // Starts the program named by SIMPHONE_BINARY with the given arguments, without waiting
        // here; the first nextLine call does the waiting.
        process_.start(QStringLiteral(SIMPHONE_BINARY), args);
    }
    // A phone still running when the test ends is killed and given up to 3 seconds to exit.
    ~PhoneProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    QProcess &process() { return process_; }

    // The next console line, or an empty text after timeoutMs.
    QString nextLine(int timeoutMs = 5000)
    {
        // Each wait is kept at 1 ms or more so that waitForReadyRead blocks for a while instead of
        // returning at once. trimmed() drops the line end.
        QDeadlineTimer deadline(timeoutMs);
        while (!process_.canReadLine() && !deadline.hasExpired())
            process_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        return process_.canReadLine() ? QString::fromUtf8(process_.readLine()).trimmed() : QString();
    }
    // Skips console lines until one starts with prefix.
    QString lineStartingWith(const QString &prefix, int timeoutMs = 5000)
    {
        // Lines that do not match are read and thrown away. An empty result means no line matched
        // before the deadline.
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            const QString line = nextLine(int(qMax<qint64>(1, deadline.remainingTime())));
            if (line.startsWith(prefix))
                return line;
        }
        return {};
    }

private:
    QProcess process_;
};

}  // namespace

void TestSimphone::programAnswersOnItsPty()
{
    QTemporaryDir dir;
    const QString pathFile = dir.filePath("path");
    // The program must write the same pty path it announces on its console to the file named by
    // --path-file.
    PhoneProcess phone({"--path-file", pathFile, "--seed", "7"});
    const QString first = phone.nextLine();
    QVERIFY2(first.startsWith("simphone: serving /dev/pts/"), qPrintable(first));
    // The path is whatever follows the fixed announcement prefix.
    const QString path = first.mid(int(qstrlen("simphone: serving ")));
    QFile written(pathFile);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLocal8Bit(written.readAll()).trimmed(), path);

    // PtyHostEnd opens the pty from the host side. readUntil returns everything read up to and
    // including the given text, and can also count its reads.
    PtyHostEnd line(path);
    QVERIFY(line.isOpen());
    QVERIFY(line.send("AT+GMI\r"));
    QCOMPARE(line.readUntil("OK\r\n"), QByteArray("AT+GMI\r\r\nSimphone Devices\r\n\r\nOK\r\n"));
    // Each command is reported on the console as CMD, the command without its CR, and its result.
    QCOMPARE(phone.lineStartingWith("CMD"), QStringLiteral("CMD AT+GMI => OK"));

    // Replies come in pieces: over several commands some take more than one read.
    int reads = 0;
    // Eight commands must together take more than eight reads, so at least one reply arrived in
    // more than one piece.
    for (int i = 0; i < 8; ++i) {
        QVERIFY(line.send("AT+CSCA?\r"));
        QVERIFY(line.readUntil("OK\r\n", &reads).endsWith("\r\n+CSCA: \"+15550100999\",145\r\n\r\nOK\r\n"));
    }
    QVERIFY2(reads > 8, qPrintable(QString::number(reads)));

    // terminate() sends SIGTERM; the program must exit normally with code 0 and print that it
    // stopped.
    phone.process().terminate();
    QVERIFY(phone.process().waitForFinished(5000));
    QCOMPARE(phone.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(phone.process().exitCode(), 0);
    QVERIFY(phone.process().readAllStandardOutput().contains("simphone: stopped"));
}

void TestSimphone::programSurvivesReopenAndReportsMessages()
{
    PhoneProcess phone({"--no-chunk"});
    const QString path = phone.nextLine().mid(int(qstrlen("simphone: serving ")));
    QVERIFY(path.startsWith("/dev/pts/"));

    {
        PtyHostEnd line(path);
        QVERIFY(line.send("ATE0\r"));
        // The first host still sees ATE0 echoed, because echo was on when it arrived; echo stays
        // off for the next host.
        QCOMPARE(line.readUntil("OK\r\n"), QByteArray("ATE0\r\r\nOK\r\n"));
    }
    PtyHostEnd again(path);  // the line stays up while nobody holds it
    QVERIFY(again.isOpen());
    QVERIFY(again.send("AT+CMGS=15\r"));
    QCOMPARE(again.readUntil("> "), QByteArray("\r\n> "));
    QVERIFY(again.send(Hello + "\x1A"));
    QCOMPARE(again.readUntil("OK\r\n"), QByteArray("\r\n+CMGS: 1\r\n\r\nOK\r\n"));
    // An accepted PDU message is reported on the console as SMS, with its centre, recipient,
    // quoted text and reference.
    QCOMPARE(phone.lineStartingWith("SMS"), QStringLiteral("SMS from-centre=+1234 to=5678 text=\"hello\" ref=1"));

    ::kill(pid_t(phone.process().processId()), SIGINT);
    // SIGINT must end the program as cleanly as SIGTERM does: a normal exit with code 0.
    QVERIFY(phone.process().waitForFinished(5000));
    QCOMPARE(phone.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(phone.process().exitCode(), 0);
}

void TestSimphone::programTakesOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArrayList>("steps");  // pairs: what the host sends, what it then waits for
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("report");

    // A named profile sets several starting states at once: here echo, text mode and CR CR LF line
    // ends. With --unsolicited 0, the bytes compared hold only the reply.
    QTest::newRow("usb-modem starts in text mode, lines end in CR CR LF")
        << QStringList{"--profile", "usb-modem", "--unsolicited", "0"} << QByteArrayList{"AT+CMGF?\r", "OK\r\r\n"}
        << QByteArray("AT+CMGF?\r\r\n+CMGF: 1\r\r\n\r\nOK\r\r\n") << "CMD AT+CMGF? => OK";
    // Single options given after --profile override it: PDU mode, CR LF and echo off replace the
    // profile's choices.
    QTest::newRow("single options override the profile")
        << QStringList{"--profile", "usb-modem", "--pdu-mode", "--cr-lf", "--echo", "off", "--unsolicited", "0"}
        << QByteArrayList{"AT+CMGF?\r", "OK\r\n"} << QByteArray("\r\n+CMGF: 0\r\n\r\nOK\r\n")
        << "CMD AT+CMGF? => OK";
    QTest::newRow("text mode takes the hex as text")
        << QStringList{"--text-mode", "--echo", "off"}
        << QByteArrayList{"AT+CMGS=15\r", "> ", Hello + "\x1A", "OK\r\n"} << Prompt + Accepted1
        << "SMS text-mode to=15 text=\"" + QString::fromLatin1(Hello) + "\" ref=1";
    // --refuse may be given more than once. Submission 1 is refused with 330, and the refusal
    // listed for submission 2 never comes into play.
    QTest::newRow("refused submission")
        << QStringList{"--refuse", "2=38", "--refuse", "1=330", "--echo", "off"}
        << QByteArrayList{"AT+CMGS=15\r", "> ", Hello + "\x1A", "330\r\n"} << Prompt + "\r\n+CMS ERROR: 330\r\n"
        << "SMS rejected => +CMS ERROR: 330: submission 1 refused as configured pdu=" + QString::fromLatin1(Hello);
    QTest::newRow("no prompt, ESC cancels")
        << QStringList{"--no-prompt", "--echo", "off"} << QByteArrayList{"AT+CMGS=15\r", "", "\x1B", "OK\r\n"}
        << QByteArray("\r\nOK\r\n") << "SMS cancelled by ESC after 0 characters (no prompt given)";
    QTest::newRow("missing OK") << QStringList{"--missing-ok", "--echo", "off"}
                                << QByteArrayList{"AT+CBC\r", "85\r\n"} << QByteArray("\r\n+CBC: 0,85\r\n")
                                << "CMD AT+CBC =>  (OK left out)";
    // A 300 ms prompt delay leaves time for the PDU to arrive before the prompt, which
    // --abort-on-input turns into ERROR.
    QTest::newRow("delays and abort")
        << QStringList{"--prompt-delay", "300", "--abort-on-input", "--echo", "off"}
        << QByteArrayList{"AT+CMGS=15\r", "", Hello + "\x1A", "ERROR\r\n"} << QByteArray("\r\nERROR\r\n")
        << "ABORTED AT+CMGS=15 by input \"" + QString::fromLatin1(Hello) + "\\x1a\" before its prompt => ERROR";
}

void TestSimphone::programTakesOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArrayList, steps);
    QFETCH(QByteArray, written);
    QFETCH(QString, report);

    // --seed 11 is added to the arguments of every row.
    PhoneProcess phone(args + QStringList{"--seed", "11"});
    const QString path = phone.nextLine().mid(int(qstrlen("simphone: serving ")));
    QVERIFY2(path.startsWith("/dev/pts/"), qPrintable(path));
    PtyHostEnd line(path);
    QByteArray got;
    // Steps come in pairs: send the first, then read until the second appears. An empty second
    // sends without reading.
    for (qsizetype i = 0; i + 1 < steps.size(); i += 2) {
        QVERIFY(line.send(steps[i]));
        if (!steps[i + 1].isEmpty())
            got += line.readUntil(steps[i + 1]);
    }
    QCOMPARE(got, written);
    QDeadlineTimer deadline(5000);
    QString seen;
    // Console lines are skipped until the expected report appears or 5 seconds pass, so other
    // lines ahead of it do not matter.
    while (seen != report && !deadline.hasExpired())
        seen = phone.nextLine(int(qMax<qint64>(1, deadline.remainingTime())));
    QCOMPARE(seen, report);
}

void TestSimphone::programRefusesBadOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("complaint");

    QTest::newRow("unknown profile") << QStringList{"--profile", "nokia"} << "no profile named \"nokia\"";
    QTest::newRow("refusal of submission 0") << QStringList{"--refuse", "0=330"} << "--refuse takes N=CODE";
    QTest::newRow("refusal without a code") << QStringList{"--refuse", "2"} << "--refuse takes N=CODE";
    QTest::newRow("range the wrong way") << QStringList{"--prompt-delay", "400-50"} << "--prompt-delay takes";
    QTest::newRow("echo neither on nor off") << QStringList{"--echo", "1"} << "--echo takes on or off";
    QTest::newRow("unknown unsolicited kind") << QStringList{"--unsolicited-kinds", "ring,cring"}
                                              << "no unsolicited line kind \"cring\"";
}

void TestSimphone::programRefusesBadOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, complaint);

    PhoneProcess phone(args);
    QVERIFY(phone.process().waitForFinished(5000));
    // Bad options end the program before it serves anything, with exit code 2 and a complaint on
    // standard error.
    QCOMPARE(phone.process().exitCode(), 2);
    const QString said = QString::fromLocal8Bit(phone.process().readAllStandardError());
    QVERIFY2(said.contains(complaint), qPrintable(said));
}

// ---------------------------------------------------------------- the phone in-process

namespace {

PhoneProfile quietProfile()
{
    // A default profile with the engine's echo off; delays and all other settings keep their
    // defaults.
    PhoneProfile p;
    p.at.echo = false;
    return p;
}

// The phone in this process and the host's end of its line.
struct LivePhone {
    // phone is declared before host, so it is built first and devicePath() already names its pty
    // when host opens it.
    PhoneService phone;
    PtyHostEnd host;
    explicit LivePhone(PhoneProfile profile, quint32 seed = 5) : phone(std::move(profile), seed), host(phone.devicePath()) {}
    const PhoneTimeline &timeline() const { return phone.timeline(); }
    // Milliseconds from the host's `cause` reaching the phone to the phone's
    // `effect` leaving it, both first seen at or after the given stream offsets.
    qint64 gap(const QByteArray &cause, qsizetype causeFrom, const QByteArray &effect, qsizetype effectFrom) const
    {
        // firstSeen(true, ...) searches the bytes that came from the host and firstSeen(false,
        // ...) the bytes sent to it, each giving a time on the phone's clock. A positive gap means
        // the effect left after the cause came in.
        return timeline().firstSeen(false, effect, effectFrom) - timeline().firstSeen(true, cause, causeFrom);
    }
};

constexpr int Slack = 1500;  // a loaded 2-core machine may run a timer late, never early

}  // namespace

void TestSimphone::delaysFollowProfile_data()
{
    // Each delay is a minimum and a maximum in ms. Equal bounds make a fixed delay, and the last
    // row draws each delay from a range.
    QTest::addColumn<int>("promptMin");
    QTest::addColumn<int>("promptMax");
    QTest::addColumn<int>("resultMin");
    QTest::addColumn<int>("resultMax");
    QTest::addColumn<int>("replyMin");
    QTest::addColumn<int>("replyMax");

    QTest::newRow("handset values") << 100 << 100 << 1000 << 1000 << 20 << 20;
    QTest::newRow("short ones") << 40 << 40 << 150 << 150 << 15 << 15;
    QTest::newRow("none") << 0 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("drawn from ranges") << 50 << 400 << 200 << 600 << 10 << 80;
}

void TestSimphone::delaysFollowProfile()
{
    QFETCH(int, promptMin);
    QFETCH(int, promptMax);
    QFETCH(int, resultMin);
    QFETCH(int, resultMax);
    QFETCH(int, replyMin);
    QFETCH(int, replyMax);

    PhoneProfile profile = quietProfile();
    // promptDelay governs the > prompt, resultDelay the answer after Ctrl-Z, and replyDelay the
    // replies to ordinary commands.
    profile.promptDelay = {promptMin, promptMax};
    profile.resultDelay = {resultMin, resultMax};
    profile.replyDelay = {replyMin, replyMax};
    LivePhone live(profile);
    QVERIFY(live.host.isOpen());

    QVERIFY(live.host.send("AT+CBC\r"));
    QVERIFY(live.host.readUntil("OK\r\n").endsWith("+CBC: 0,85\r\n\r\nOK\r\n"));
    const qint64 reply = live.gap("AT+CBC\r", 0, "+CBC", 0);
    // The gap may fall at most 1 ms below the minimum and up to Slack above the maximum.
    QVERIFY2(reply >= replyMin - 1 && reply <= replyMax + Slack, qPrintable(QString::number(reply)));

    // Recording the stream lengths so far lets the prompt gap find the CR of AT+CMGS=15 instead of
    // the earlier CR of AT+CBC.
    const qsizetype sentSoFar = live.timeline().fromHost().size(), gotSoFar = live.timeline().toHost().size();
    QVERIFY(live.host.send("AT+CMGS=15\r"));
    QCOMPARE(live.host.readUntil("> "), Prompt);
    const qint64 prompt = live.gap("\r", sentSoFar, "> ", gotSoFar);
    QVERIFY2(prompt >= promptMin - 1 && prompt <= promptMax + Slack, qPrintable(QString::number(prompt)));

    QVERIFY(live.host.send(Hello + "\x1A"));
    // The read waits 5 seconds beyond the longest result delay.
    QCOMPARE(live.host.readUntil("OK\r\n", nullptr, resultMax + 5000), Accepted1);
    const qint64 result = live.gap("\x1A", 0, "+CMGS: 1", 0);
    QVERIFY2(result >= resultMin - 1 && result <= resultMax + Slack, qPrintable(QString::number(result)));
    QVERIFY(live.timeline().eventsOf(AtEvent::Kind::EarlyInput).isEmpty());  // this host waited
}

void TestSimphone::interleavesUnsolicitedLines()
{
    PhoneProfile profile = quietProfile();
    // A 400 ms result delay leaves room for an unsolicited line halfway through the wait.
    profile.resultDelay = DelayRange::fixed(400);
    profile.unsolicitedInReplies = true;
    LivePhone live(profile);

    // Between an information line and its OK...
    QVERIFY(live.host.send("AT+CBC\r"));
    // RING arrives between +CBC and its OK.
    QCOMPARE(live.host.readUntil("OK\r\n"), QByteArray("\r\n+CBC: 0,85\r\n\r\nRING\r\n\r\nOK\r\n"));
    // ...and while the result of a submission is pending.
    QVERIFY(live.host.send("AT+CMGS=15\r"));
    QCOMPARE(live.host.readUntil("> "), Prompt);
    QVERIFY(live.host.send(Hello + "\x1A"));
    // +CMGS: <mr> is an information line too.
    const QByteArray result = live.host.readUntil("OK\r\n", nullptr, 5000);
    const QRegularExpression expected(
        QStringLiteral("^\\r\\n\\+CMTI: \"SM\",1\\r\\n\\r\\n\\+CMGS: 1\\r\\n\\r\\n\\^RSSI:\\d+\\r\\n\\r\\nOK\\r\\n$"));
    QVERIFY2(expected.match(QString::fromLatin1(result)).hasMatch(), result.constData());
    // Three unsolicited lines were sent: RING in the first reply, then +CMTI during the wait and
    // ^RSSI before the OK in the second.
    const QList<TimedEvent> lines = live.timeline().eventsOf(AtEvent::Kind::Unsolicited);
    QCOMPARE(lines.size(), 3);
    const qint64 ctrlZ = live.timeline().firstSeen(true, "\x1A");
    QVERIFY(lines[1].ms >= ctrlZ + 150);  // half-way, not just ahead of the result
    QVERIFY(lines[1].ms <= live.timeline().firstSeen(false, "+CMGS: 1"));
    QCOMPARE(lines[1].text, QStringLiteral("UNSOLICITED +CMTI: \"SM\",1"));
}

void TestSimphone::sendsUnsolicitedLinesWhileIdle()
{
    PhoneProfile profile = quietProfile();
    // Unsolicited lines come every 30 ms while idle. The 300 ms reply delay keeps AT+CBC running
    // long enough to show that none go out meanwhile.
    profile.unsolicitedEveryMs = 30;
    profile.replyDelay = DelayRange::fixed(300);
    LivePhone live(profile);

    // The first five lines come in a fixed order (RING, +CMTI, ^RSSI, ^BOOT, +CREG), and reading
    // stops at the last of them.
    const QByteArray turn = live.host.readUntil("+CREG: 1\r\n");
    const QRegularExpression rotation(
        QStringLiteral("^\\r\\nRING\\r\\n\\r\\n\\+CMTI: \"SM\",1\\r\\n\\r\\n\\^RSSI:\\d+\\r\\n"
                       "\\r\\n\\^BOOT:[0-9,]+\\r\\n\\r\\n\\+CREG: 1\\r\\n$"));
    QVERIFY2(rotation.match(QString::fromLatin1(turn)).hasMatch(), turn.constData());

    // None while the host types a command, nor while the command runs.
    QVERIFY(live.host.send("AT+C"));
    // A 150 ms pause halfway through typing, five idle periods long, must not let a line slip in.
    QTest::qWait(150);
    QVERIFY(live.host.send("BC\r"));
    const QByteArray reply = live.host.readUntil("OK\r\n");
    QVERIFY2(reply.endsWith("\r\n+CBC: 0,85\r\n\r\nOK\r\n"), reply.constData());
    const qint64 typed = live.timeline().firstSeen(true, "AT+C");
    const qint64 answered = live.timeline().firstSeen(false, "OK\r\n");
    // No unsolicited event may be stamped after the first typed bytes and before the OK left.
    for (const TimedEvent &e : live.timeline().eventsOf(AtEvent::Kind::Unsolicited))
        QVERIFY2(e.ms <= typed || e.ms >= answered, qPrintable(QString::number(e.ms)));
    QTest::qWait(100);
    QVERIFY(live.timeline().eventsOf(AtEvent::Kind::Unsolicited).size() > 5);  // and again once idle
}

void TestSimphone::abortsLiveCommand_data()
{
    QTest::addColumn<QByteArrayList>("steps");  // pairs: what the host sends, what it then waits for
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("report");

    QTest::newRow("PDU before the prompt")
        << QByteArrayList{"AT+CMGS=15\r", "", Hello + "\x1A", "ERROR\r\n"} << QByteArray("\r\nERROR\r\n")
        << "ABORTED AT+CMGS=15 by input \"" + QString::fromLatin1(Hello) + "\\x1a\" before its prompt => ERROR";
    // Here the prompt arrives and the PDU is sent, then AT\r comes while the result is pending:
    // the A aborts the command with ERROR, and the rest, T and CR, gets a second ERROR.
    QTest::newRow("next command while the result is pending")
        << QByteArrayList{"AT+CMGS=15\r", "> ", Hello + "\x1A", "", "AT\r", "ERROR\r\n\r\nERROR\r\n"}
        << Prompt + "\r\nERROR\r\n\r\nERROR\r\n"
        << QStringLiteral("ABORTED AT+CMGS=15 by input \"AT\\r\" before its result => ERROR");
}

void TestSimphone::abortsLiveCommand()
{
    QFETCH(QByteArrayList, steps);
    QFETCH(QByteArray, written);
    QFETCH(QString, report);

    PhoneProfile profile = quietProfile();
    profile.at.abortOnInput = true;
    // A 200 ms prompt delay and a 500 ms result delay give input time to arrive while each step is
    // held.
    profile.promptDelay = DelayRange::fixed(200);
    profile.resultDelay = DelayRange::fixed(500);
    LivePhone live(profile);
    QByteArray got;
    for (qsizetype i = 0; i + 1 < steps.size(); i += 2) {
        QVERIFY(live.host.send(steps[i]));
        if (!steps[i + 1].isEmpty())
            got += live.host.readUntil(steps[i + 1]);
    }
    got += live.host.readUntil("never", nullptr, 800);  // past the prompt and result delays
    QCOMPARE(got, written);
    // toHost() holds every byte the phone wrote, so comparing it shows that nothing else went out.
    QCOMPARE(live.timeline().toHost(), written);
    const QList<TimedEvent> aborted = live.timeline().eventsOf(AtEvent::Kind::Aborted);
    QCOMPARE(aborted.size(), 1);
    QCOMPARE(aborted[0].text, report);
    QVERIFY(live.timeline().eventsOf(AtEvent::Kind::MessageSent).isEmpty());
}

void TestSimphone::reportsEarlyInputLive_data()
{
    QTest::addColumn<QString>("profile");
    QTest::addColumn<int>("promptMs");

    // promptMs is the shortest prompt gap expected with each named profile.
    QTest::newRow("instant") << "instant" << 0;
    QTest::newRow("handset") << "handset" << 100;
}

void TestSimphone::reportsEarlyInputLive()
{
    QFETCH(QString, profile);
    QFETCH(int, promptMs);

    // named() is dereferenced for a known profile name. Echo is then switched off so the bytes can
    // be compared exactly.
    PhoneProfile p = *PhoneProfile::named(profile);
    p.at.echo = false;
    LivePhone live(p);
    // A sender that does not wait for the prompt, in one write.
    QVERIFY(live.host.send("AT+CMGS=15\r" + Hello + "\x1A"));
    QCOMPARE(live.host.readUntil("OK\r\n", nullptr, 5000), Prompt + Accepted1);  // queued, then taken
    const QList<TimedEvent> early = live.timeline().eventsOf(AtEvent::Kind::EarlyInput);
    QCOMPARE(early.size(), 1);
    QCOMPARE(early[0].text, "EARLY INPUT \"" + QString::fromLatin1(Hello) + "\\x1a\" before the prompt of AT+CMGS=15");
    // The gap from the command's CR to the prompt shows that the profile's prompt delay was still
    // kept.
    QVERIFY(live.gap("\r", 0, "> ", 0) >= promptMs - 1);
    QCOMPARE(live.timeline().eventsOf(AtEvent::Kind::MessageSent).size(), 1);
}

void TestSimphone::recordsTimeline()
{
    LivePhone live(PhoneProfile{});  // echo on, chunked
    QList<TimedEvent> signalled;
    // Every event the phone records is also emitted through happened; the events are collected
    // here for comparison.
    connect(&live.phone, &PhoneService::happened, this, [&](const TimedEvent &e) { signalled += e; });
    const qint64 firstSent = live.phone.elapsedMs();
    // The command goes in two writes 50 ms apart, so the timeline gets host pieces stamped at
    // different times.
    QVERIFY(live.host.send("A"));
    QTest::qWait(50);
    const qint64 secondSent = live.phone.elapsedMs();
    QVERIFY(live.host.send("T+GMI\r"));
    const QByteArray got = live.host.readUntil("OK\r\n");
    QCOMPARE(got, QByteArray("AT+GMI\r\r\nSimphone Devices\r\n\r\nOK\r\n"));

    const PhoneTimeline &t = live.timeline();
    QCOMPARE(t.fromHost(), QByteArray("AT+GMI\r"));
    QCOMPARE(t.toHost(), got);
    QVERIFY(t.pieces.front().fromHost);
    QCOMPARE(t.pieces.front().bytes, QByteArray("A"));
    // Pieces must be in time order.
    for (qsizetype i = 1; i < t.pieces.size(); ++i)
        QVERIFY(t.pieces[i].ms >= t.pieces[i - 1].ms);
    // Each piece is stamped on the phone's clock when it is read: never before
    // it was sent (a loaded machine may read it later, never sooner).
    QVERIFY(t.firstSeen(true, "A") >= firstSent);
    QVERIFY(t.firstSeen(true, "T+GMI") >= secondSent);
    // qWait(50) must put at least 49 ms between the two send times on the phone's clock.
    QVERIFY(secondSent - firstSent >= 49);
    // Only the completed command becomes an event; the echo and reply bytes are pieces, not
    // events.
    QCOMPARE(t.events.size(), 1);
    QCOMPARE(t.events[0].text, QStringLiteral("CMD AT+GMI => OK"));
    QCOMPARE(t.events[0].event.kind, AtEvent::Kind::Command);
    // The event is stamped no earlier than the CR that completed the command.
    QVERIFY(t.events[0].ms >= t.firstSeen(true, "\r"));
    QCOMPARE(signalled.size(), 1);
    QCOMPARE(signalled[0].text, t.events[0].text);
}

void TestSimphone::profilesServePatientHost_data()
{
    QTest::addColumn<QString>("profile");
    // One row per profile the phone knows, so every profile is run.
    for (const QString &name : PhoneProfile::names())
        QTest::newRow(qPrintable(name)) << name;
}

void TestSimphone::profilesServePatientHost()
{
    QFETCH(QString, profile);

    // A host that waits for each prompt and result, and looks for lines
    // rather than exact bytes, gets its message through every profile.
    LivePhone live(*PhoneProfile::named(profile), 21);
    // The expected texts end at CR rather than LF, so they match whether a profile ends lines in
    // CR LF or CR CR LF. Each step is sent only after the previous answer was seen.
    const QByteArrayList steps{"AT+CMGF=0\r", "OK\r", "AT+CMGS=15\r", "> ", Hello + "\x1A", "+CMGS: 1\r"};
    for (qsizetype i = 0; i + 1 < steps.size(); i += 2) {
        QVERIFY(live.host.send(steps[i]));
        // readUntilSeen waits up to 8 seconds for the text to appear.
        const QByteArray got = live.host.readUntilSeen(steps[i + 1], 8000);
        QVERIFY2(got.contains(steps[i + 1]), got.constData());
    }
    QCOMPARE(live.timeline().eventsOf(AtEvent::Kind::MessageSent).size(), 1);
    // A patient host never sends early, so there is no early input and nothing aborts.
    QVERIFY(live.timeline().eventsOf(AtEvent::Kind::EarlyInput).isEmpty());
    QVERIFY(live.timeline().eventsOf(AtEvent::Kind::Aborted).isEmpty());
}

// ---------------------------------------------------------------- cross-check

void TestSimphone::agreesWithGammu_data()
{
    // Each PDU is one the decoder accepts. The rows reuse inputs from decodesValidPdu, plus an
    // absolute validity period and a longer text.
    QTest::addColumn<QByteArray>("pdu");

    QTest::newRow("hello") << Hello;
    QTest::newRow("Hi") << Hi;
    QTest::newRow("international recipient") << QByteArray("0791447700091032B1000C914477000910320000FF0178");
    QTest::newRow("extension table escapes")
        << QByteArray("03912143B100048165870000FF13E10D4ABC496D78E38D6FD3DB0037AF0D05");
    QTest::newRow("euro") << QByteArray("03912143B100048165870000FF08B54D19F476B3F3");
    QTest::newRow("Greek capitals") << QByteArray("03912143B100048165870000FF0A10C98452B15C30190D");
    QTest::newRow("accented and symbol codes")
        << QByteArray("03912143B100048165870000FF208080604028180E88C482E178703A9E0F09B8E576BD5FF09EDFF7FF23");
    QTest::newRow("7 septets") << QByteArray("03912143B100048165870000FF0731D98C56B3DD00");
    QTest::newRow("8 septets") << QByteArray("03912143B100048165870000FF0831D98C56B3DD70");
    QTest::newRow("160 septets") << withUdl(160, Block8.repeated(20));
    QTest::newRow("no centre, no validity period") << QByteArray("00010004816587000002E834");
    QTest::newRow("absolute validity period") << QByteArray("0391214319000481658700002130015100000002E834");
    QTest::newRow("user-data header") << Udh;
    QTest::newRow("message with a signature")
        << QByteArray("07915155100099F9B100048165870000FF40E8329BFD064D9B53D0B4ECA683C479107408AACED3EE33285A2FBBF"
                      "5617964DA9C46A66537B92C07BDCDA0FBFDEE2AE3C36D38BBEC1ABFDB");
}

void TestSimphone::agreesWithGammu()
{
    QString why;
    // When python-gammu cannot be used, the reason is put in why and every row is skipped rather
    // than failed.
    if (!gammuAvailable(&why))
        QSKIP(qPrintable("python-gammu not available: " + why));
    QFETCH(QByteArray, pdu);

    const PduDecodeResult ours = PduDecoder::decode(pdu);
    QVERIFY2(ours.ok(), qPrintable(ours.message));
    // gammuDecode takes a list of hex PDUs and returns one result per PDU. The recipient, centre
    // and text must match exactly.
    const QList<GammuSms> theirs = gammuDecode({QString::fromLatin1(pdu)});
    QCOMPARE(theirs.size(), 1);
    QVERIFY2(theirs[0].ok, qPrintable(theirs[0].error));
    QCOMPARE(ours.pdu.recipient, theirs[0].number);
    QCOMPARE(ours.pdu.centre, theirs[0].smsc);
    QCOMPARE(ours.pdu.text, theirs[0].text);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so an event loop exists for the live
// phone, its timers and QProcess.
QTEST_GUILESS_MAIN(TestSimphone)
#include "tst_simphone.moc"
