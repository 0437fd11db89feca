// The PDUs of the encoder, read back by an independent decoder (python3-gammu).
#include <QtTest>

#include "Unit3.h"
#include "gammupeer.h"
#include "pdureader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Windows-1252 to Unicode; the five unassigned codes of 0x80-0x9F map to the
// C1 control of the same value, as Windows does.
QString fromWindows1252(const QByteArray &text)
{
    // Holds one entry per byte from 0x80 to 0x9F, indexed by byte minus 0x80. Bytes outside that
    // range need no table, because their Windows-1252 value equals their Unicode code point.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    // Each input byte yields exactly one UTF-16 unit, so reserving the input size covers the whole
    // output.
    QString out;
    out.reserve(text.size());
    for (const char ch : text) {
        // The cast keeps bytes from 0x80 up positive where char is signed, so the range test and
        // the index both work; for example, byte 0x85 gives index 5.
        const unsigned char c = static_cast<unsigned char>(ch);
        out += (c >= 0x80 && c < 0xA0) ? QChar(high[c - 0x80]) : QChar(c);
    }
    return out;
}

// Every character the default alphabet maps, in GSM code order.
QByteArray wholeAlphabet()
{
    // The tables are built here before GsmToAnsi is read, so the row data does not depend on an
    // earlier call having filled them.
    BuildGsmTables();
    QByteArray all;
    // Codes whose entry is -1 have no single-byte mapping and are left out, so the result is
    // shorter than 128 bytes.
    for (int c = 0; c < 128; ++c)
        if (GsmToAnsi[c] != -1)
            all += char(GsmToAnsi[c]);
    return all;
}

// n characters of plain text, cycling through letters, digits and accents.
QByteArray plainText(int n)
{
    const QByteArray pattern("Quenzar 0123456789 \xE9\xE8\xE0\xFC\xF1\xC5\xDF?!");
    QByteArray out;
    // Whole copies of the pattern are appended until n is reached, then cut. The pattern is 28
    // bytes, so n = 30 takes it twice and keeps 30 bytes; n of 0 or less gives an empty array.
    while (out.size() < n)
        out += pattern;
    return out.left(n);
}

// fromStdString reads the string as UTF-8, which leaves hex digits unchanged.
QString hexOf(const std::string &pdu) { return QString::fromStdString(pdu); }

// A PDU of any type as python3-gammu reads it (gammu_reports.py).
QJsonObject gammuReads(const QByteArray &hex)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(GAMMU_REPORTS_SCRIPT)});
    // A failed start comes back under the same error key the caller checks.
    if (!p.waitForStarted(10000))
        return {{QStringLiteral("error"), p.errorString()}};
    // One PDU goes on one line, and closing the write channel gives the script end of input so it
    // can finish.
    p.write(hex + '\n');
    p.closeWriteChannel();
    // The wait result is not checked. Output that is not a JSON object gives an empty object,
    // which the caller rejects as well.
    p.waitForFinished(30000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// TS 23.040 9.2.3.11 seven octets: swapped digits, zone in quarters of an hour.
QByteArray stamp(int y, int mo, int d, int h, int mi, int s, int quarters)
{
    QByteArray out;
    // Each value becomes two digits, units first. stamp(24, 3, 5, ...) starts 42 30 50, and a zone
    // of 8 quarters gives 80; values above 99 would give more than two digits.
    for (int v : {y, mo, d, h, mi, s, quarters})
        out += QByteArray::number(v % 10) + QByteArray::number(v / 10);
    return out;
}

} // namespace

// Checks the encoder and the PDU reader against python3-gammu, and every test needs that decoder,
// so its presence is checked once in initTestCase.
class TestGammuPeer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void decodesToSameMessage_data();
    void decodesToSameMessage();
    void batchKeepsOrderAndReportsErrors();
    void readerAgreesOnReportsAndStoredSubmits_data();
    void readerAgreesOnReportsAndStoredSubmits();
};

// A skip in initTestCase skips every test function of the class, so a machine without the decoder
// reports skips, not failures.
void TestGammuPeer::initTestCase()
{
    QString why;
    if (!gammuAvailable(&why))
        QSKIP(qPrintable(QStringLiteral("python3-gammu not usable, no peer check: ") + why));
}

void TestGammuPeer::decodesToSameMessage_data()
{
    QTest::addColumn<QByteArray>("centre");
    QTest::addColumn<QByteArray>("recipient");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");  // null: the text itself

    // A default QString is null, which the test replaces with the Windows-1252 reading of the
    // row's text.
    const QString same;
    QTest::newRow("plain, 4 and 4 digits") << QByteArray("1234") << QByteArray("5678")
                                           << QByteArray("hello") << same;
    QTest::newRow("plain, 5 and 3 digits") << QByteArray("12345") << QByteArray("678")
                                           << QByteArray("Hi") << same;
    QTest::newRow("1-digit numbers, 1 septet") << QByteArray("7") << QByteArray("1")
                                               << QByteArray("x") << same;
    QTest::newRow("2 and 15 digits") << QByteArray("12") << QByteArray("123456789012345")
                                     << QByteArray("Call me") << same;
    QTest::newRow("15 and 2 digits") << QByteArray("123456789012345") << QByteArray("12")
                                     << QByteArray("Call me") << same;
    QTest::newRow("message with signature")
        << QByteArray("447785016005") << QByteArray("07700900123")
        << QByteArray("Meeting at 5") + QByteArray::fromStdString(MessageSignature) << same;
    QTest::newRow("all nine escapes") << QByteArray("4915") << QByteArray("49151234567")
                                      << QByteArray("\f^{}\\[~]|") << same;
    QTest::newRow("escapes in words") << QByteArray("861380010") << QByteArray("1380013800")
                                      << QByteArray("a[1]={x|y}~z^2\\n") << same;
    QTest::newRow("@ around an escape") << QByteArray("3361") << QByteArray("336123")
                                        << QByteArray("@{@") << same;
    QTest::newRow("euro alone") << QByteArray("1234") << QByteArray("5678")
                                << QByteArray("\x80") << same;
    QTest::newRow("euro in text") << QByteArray("123") << QByteArray("45678")
                                  << QByteArray("Price 5\x80, or 4\x80 each") << same;
    QTest::newRow("accented letters")
        << QByteArray("31653") << QByteArray("316531")
        << QByteArray("\xA3\xA5\xE8\xE9\xF9\xEC\xF2\xC7\xD8\xF8\xC5\xE5\xC6\xE6\xDF\xC9\xA4\xA1"
                      "\xC4\xD6\xD1\xDC\xA7\xBF\xE4\xF6\xF1\xFC\xE0")
        << same;
    QTest::newRow("whole alphabet, 117 characters") << QByteArray("46701") << QByteArray("4670123")
                                                    << wholeAlphabet() << same;
    // These lengths sit around the septet packing boundaries and the 160 maximum, and each row is
    // named by its length.
    for (int n : {7, 8, 9, 153, 160})
        QTest::newRow(qPrintable(QStringLiteral("%1 septets").arg(n)))
            << QByteArray("123456") << QByteArray("1234567") << plainText(n) << same;
    QTest::newRow("escape pair across septets 8 and 9")
        << QByteArray("1234") << QByteArray("5678") << QByteArray("abcdefg{") << same;
    QTest::newRow("160 septets ending in the euro")
        << QByteArray("12345678") << QByteArray("123456789") << plainText(158) + "\x80" << same;
    QTest::newRow("no centre: the phone's own")
        << QByteArray("") << QByteArray("5678") << QByteArray("hello") << same;
    QTest::newRow("outside the alphabet sent as @")
        << QByteArray("1234") << QByteArray("5678") << QByteArray("a`b\x86") << QStringLiteral("a@b@");
}

void TestGammuPeer::decodesToSameMessage()
{
    QFETCH(QByteArray, centre);
    QFETCH(QByteArray, recipient);
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    if (expected.isNull())
        expected = fromWindows1252(text);

    const TSubmitPdu p = BuildSubmitPdu(centre.toStdString(), recipient.toStdString(), text.toStdString());
    // One PDU goes in and one result comes out; the size check guards the first() below.
    const QList<GammuSms> decoded = gammuDecode({hexOf(p.pdu)});
    QCOMPARE(decoded.size(), 1);
    const GammuSms &sms = decoded.first();
    QVERIFY2(sms.ok, qPrintable(sms.error + QStringLiteral(" for ") + hexOf(p.pdu)));
    // gammu reports the centre with a leading plus, and an empty centre must come back as a null
    // string.
    QCOMPARE(sms.smsc, centre.isEmpty() ? QString() : QStringLiteral("+") + QString::fromLatin1(centre));
    QCOMPARE(sms.number, QString::fromLatin1(recipient));
    QCOMPARE(sms.text, expected);
}

void TestGammuPeer::batchKeepsOrderAndReportsErrors()
{
    // Valid PDUs sit at both ends with bad ones between, so a failure must not shift or drop the
    // results that follow it.
    const QStringList pdus{
        hexOf(BuildSubmitPdu("1234", "5678", "first").pdu),
        QStringLiteral("0011"),  // cut short: gammu refuses it
        QStringLiteral("not hex"),
        hexOf(BuildSubmitPdu("12345", "678", "last").pdu),
    };
    const QList<GammuSms> decoded = gammuDecode(pdus);
    // Results are matched to inputs by index, so the counts must agree before any element is read.
    QCOMPARE(decoded.size(), pdus.size());
    QVERIFY2(decoded[0].ok, qPrintable(decoded[0].error));
    QCOMPARE(decoded[0].text, QStringLiteral("first"));
    QVERIFY(!decoded[1].ok);
    QVERIFY(!decoded[1].error.isEmpty());
    QVERIFY(!decoded[2].ok);
    QVERIFY(!decoded[2].error.isEmpty());
    QVERIFY2(decoded[3].ok, qPrintable(decoded[3].error));
    QCOMPARE(decoded[3].text, QStringLiteral("last"));
    QCOMPARE(decoded[3].number, QStringLiteral("678"));
    // An empty batch gives an empty list, not an error entry.
    QVERIFY(gammuDecode({}).isEmpty());
}

void TestGammuPeer::readerAgreesOnReportsAndStoredSubmits_data()
{
    QTest::addColumn<QByteArray>("pdu");
    const QByteArray centre = "07914477581006500";  // +447785016005, then the first octet's high digit
    const QByteArray to = "0C91447700091032";       // +447700900123
    const QByteArray taken = stamp(24, 3, 5, 14, 7, 9, 8), done = stamp(24, 3, 5, 23, 59, 1, 0);
    // Each status code yields two rows with different prefixes, ten rows in all. Adjacent string
    // literals are joined by the compiler before the QByteArray additions.
    for (const char *status : {"00", "01", "21", "46", "63"}) {
        QTest::addRow("report %s, no TP-PI", status) << "0006" "2A" + to + taken + done + status;
        QTest::addRow("report %s, centre part", status) << centre + "6" "FF" + to + taken + done + status;
    }
    QTest::newRow("report with TP-PI and text")
        << "0006" "07" + to + taken + done + "40" "07" "00" "00" "05E8329BFD06";
    QTest::newRow("report with TP-PI, UCS-2 text")
        << "0006" "07" + to + taken + done + "00" "06" "08" "0404140435";
    QTest::newRow("stored SUBMIT, no validity period") << "0001" "00" + to + "0000" "05E8329BFD06";
    QTest::newRow("stored SUBMIT, relative") << "0011" "05" + to + "0000" "A7" "05E8329BFD06";
    QTest::newRow("stored SUBMIT, absolute") << "0019" "00" + to + "0000" + stamp(24, 3, 6, 14, 7, 9, 8)
                                                     + "05E8329BFD06";
    // chopped(1) drops the last hex digit of centre, which the report rows take as part of the
    // next octet.
    QTest::newRow("stored SUBMIT, centre part, UCS-2") << centre.chopped(1) + "11" "00" + to + "0008" "AA" "0404140435";
}

void TestGammuPeer::readerAgreesOnReportsAndStoredSubmits()
{
    QFETCH(QByteArray, pdu);
    // The local reader must accept the PDU first; its message explains any refusal.
    const TPduReading mine = ReadPdu(pdu.toStdString());
    QVERIFY2(mine.ok(), mine.message.c_str());
    const QJsonObject peer = gammuReads(pdu);
    // An empty object means the script gave no JSON object, so a missing result and a reported
    // error both fail here.
    QVERIFY2(!peer.contains("error") && !peer.isEmpty(), qPrintable(peer.value("error").toString()));
    const TPdu &p = mine.pdu;
    const bool report = p.type == TTpduType::StatusReport;
    QCOMPARE(peer.value("type").toString(), report ? QStringLiteral("Status_Report") : QStringLiteral("Submit"));
    QCOMPARE(peer.value("number").toString(), QString::fromStdString(p.address.text));
    QCOMPARE(peer.value("reference").toInt(), p.reference);
    if (p.userData.present && p.userData.length > 0)  // gammu words a report without text itself
        QCOMPARE(peer.value("text").toString(), QString::fromStdString(p.userData.text));
    // Only status reports carry a status and the two times, so a stored submit is finished at this
    // point.
    if (!report)
        return;
    QCOMPARE(peer.value("status").toInt(), p.status);
    // gammu leaves the zone out of its times.
    const auto local = [](const TSmsTime &t) {
        // The ISO text is cut to date and time, 19 characters, and its T becomes a space, so
        // YYYY-MM-DDThh:mm:ss plus any zone becomes YYYY-MM-DD hh:mm:ss.
        return QString::fromStdString(SmsTimeIso(t)).left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
    };
    const QJsonArray times = peer.value("times").toArray();
    // The first time is compared with the centre time stamp and the second with the discharge
    // time, so gammu's order must match.
    QCOMPARE(times.at(0).toString(), local(p.centreTime));
    QCOMPARE(times.at(1).toString(), local(p.dischargeTime));
}

// Runs without a GUI application, since these tests use only QProcess, JSON and the codec
// functions.
QTEST_GUILESS_MAIN(TestGammuPeer)
#include "tst_gammu_peer.moc"
