// FF filler after a stored TPDU: cut where the header's length says the
// TPDU ends (a phone's SR memory pads a report to its slot's size), and,
// where no header gives a length, left out of the reading with a note.
#include <QtTest>

#include "deliveryreport.h"
#include "pdufiller.h"
#include "storedlisting.h"

namespace {

// A status report for reference 1 to 111, delivered, behind a centre part;
// 21 TPDU octets, no TP-PI.
const std::string Centre = "07915155100099F9";
const std::string Report = "0601038111F1622171025035006221710250450000";

// Gives `octets` octets of filler, at two 'F' characters per octet, so ff(155) is 310 characters.
std::string ff(int octets) { return std::string(std::size_t(octets) * 2, 'F'); }

// An SMS-DELIVER from 111, no centre part, whose 8-bit user data ends with FF.
const std::string DeliverEndingFF = "00040381 11F1000462217102503500 0241FF";

// Strips the blanks that group the DELIVER's hex for reading.
std::string bare(std::string hex)
{
    hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
    return hex;
}

}  // namespace

class TestPduFiller : public QObject {
    Q_OBJECT

private slots:
    void trailingFiller_data();
    void trailingFiller();
    void storedCutByLength_data();
    void storedCutByLength();
    void readWithoutHeader_data();
    void readWithoutHeader();
};

void TestPduFiller::trailingFiller_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<int>("octets");
    // Only whole FF octets at the end count, in any letter case, with octets taken in pairs from
    // the start. So "0FFF" splits into 0F and FF and gives 1, and a string of odd length gives 0.
    QTest::newRow("none") << "0600" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("one") << "00FF" << 1;
    QTest::newRow("lower case") << "00ffFf" << 2;
    QTest::newRow("an F nibble before it is no octet of it") << "0FFF" << 1;
    QTest::newRow("odd length: none") << "0FFFF" << 0;
    QTest::newRow("all of it") << "FFFF" << 2;
}

void TestPduFiller::trailingFiller()
{
    QFETCH(QString, hex);
    QFETCH(int, octets);
    QCOMPARE(int(TrailingFillerOctets(hex.toStdString())), octets);
}

void TestPduFiller::storedCutByLength_data()
{
    QTest::addColumn<QStringList>("information");
    QTest::addColumn<QString>("pdu");   // as read
    QTest::addColumn<QString>("note");  // empty: none
    QTest::addColumn<bool>("report");   // reads as the report for reference 1

    // The centre part is 16 hex characters (8 octets) and the report is 42 (21 octets). With 155
    // FF octets appended, the TPDU fills 176 octets.
    const QString report = QString::fromStdString(Centre + Report);
    const QString padded = report + QString::fromStdString(ff(176 - 21));
    QTest::newRow("+CMGR: padded to 176 octets")
        << QStringList{"+CMGR: 0,,21", padded} << report << "" << true;
    QTest::newRow("+CMGL: padded to 176 octets")
        << QStringList{"+CMGL: 4,0,,21", padded} << report << "" << true;
    QTest::newRow("filler in lower case") << QStringList{"+CMGR: 0,,21", report + "ffff"} << report << "" << true;
    QTest::newRow("no filler") << QStringList{"+CMGR: 0,,21", report} << report << "" << true;
    // The two extra octets are not both FF, so nothing is cut, and the note gives the header's 21
    // against the 23 octets held.
    QTest::newRow("more than the length, not filler: kept, and said")
        << QStringList{"+CMGR: 0,,21", report + "00FF"} << report + "00FF"
        << "the header says 21 octets, the PDU holds 23" << true;
    QTest::newRow("less than the length: said")
        << QStringList{"+CMGR: 0,,22", report} << report << "the header says 22 octets, the PDU holds 21" << true;
    // A length of 20 ends one octet inside the report, so the FF after it is kept, the note counts
    // 22 octets, and the PDU is expected not to read as the report for reference 1.
    QTest::newRow("a length that ends inside the report: filler after it is not cut")
        << QStringList{"+CMGR: 0,,20", report + "FF"} << report + "FF"
        << "the header says 20 octets, the PDU holds 22" << false;
}

void TestPduFiller::storedCutByLength()
{
    QFETCH(QStringList, information);
    QFETCH(QString, pdu);
    QFETCH(QString, note);
    QFETCH(bool, report);
    std::vector<std::string> lines;
    for (const QString &l : information)
        lines.push_back(l.toStdString());
    // Each listing must give exactly one entry with no error. Its PDU is then read as a report and
    // checked for reference 1 and recipient "111".
    const std::vector<TStoredPdu> read = ReadStoredListing(lines);
    QCOMPARE(read.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(read[0].error), QString());
    QCOMPARE(QString::fromStdString(read[0].pdu), pdu);
    QCOMPARE(QString::fromStdString(read[0].note), note);
    TDeliveryReport r;
    QCOMPARE(ReadDeliveryReport(read[0].pdu, &r) && r.reference == 1 && r.recipient == "111", report);
}

void TestPduFiller::readWithoutHeader_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<bool>("centre");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("tpduOctets");
    QTest::addColumn<QString>("note");  // the last note; empty: none

    // With no header, the TPDU's own end is found, and the 155 FF octets after its 21 octets are
    // counted in the note.
    QTest::newRow("a report padded to 176 octets")
        << QString::fromStdString(Centre + Report + ff(155)) << true << true << 21
        << "155 octets of FF filler after the TPDU, left out";
    QTest::newRow("a report without the centre part, padded")
        << QString::fromStdString(Report + ff(3)) << false << true << 21
        << "3 octets of FF filler after the TPDU, left out";
    QTest::newRow("a report with none") << QString::fromStdString(Centre + Report) << true << true << 21 << "";
    // All 18 octets are read with the centre part marked present, and 17 of them are TPDU. Its
    // closing FF belongs to the user data and is kept without a note.
    QTest::newRow("a DELIVER whose own last octet is FF: read whole")
        << QString::fromStdString(bare(DeliverEndingFF)) << true << true << 17 << "";
    QTest::newRow("that DELIVER with filler after it")
        << QString::fromStdString(bare(DeliverEndingFF) + ff(4)) << true << true << 17
        << "4 octets of FF filler after the TPDU, left out";
    // Input made only of filler is refused. So is a report cut to its first 10 octets and followed
    // by filler: it is not read as far as it goes.
    QTest::newRow("nothing but filler: refused") << QString::fromStdString(ff(8)) << true << false << 0 << "";
    QTest::newRow("a report cut short, then filler: refused")
        << QString::fromStdString(Centre + Report.substr(0, 20) + ff(10)) << true << false << 0 << "";
}

void TestPduFiller::readWithoutHeader()
{
    QFETCH(QString, hex);
    QFETCH(bool, centre);
    QFETCH(bool, ok);
    QFETCH(int, tpduOctets);
    QFETCH(QString, note);
    TReadOptions options;
    options.centre = centre ? TCentrePart::Present : TCentrePart::Absent;
    const TPduReading r = ReadPduBeforeFiller(hex.toStdString(), options);
    // On a mismatch the reader's message is printed. A refusal expected by the row ends the check
    // here.
    QVERIFY2(r.ok() == ok, r.message.c_str());
    if (!ok)
        return;
    QCOMPARE(r.pdu.tpduOctets, tpduOctets);
    // Only the last note is compared, and an absent note compares as an empty string.
    QCOMPARE(r.pdu.notes.empty() ? QString() : QString::fromStdString(r.pdu.notes.back()), note);
}

QTEST_APPLESS_MAIN(TestPduFiller)
#include "tst_pdufiller.moc"
