// The one SMS-SUBMIT writer (sms/submitpdu): every field in its place, as
// octets written out here by hand, and read back by the codec's reader to
// the field it was given as (first-octet flags, TP-MR, TP-DA, TP-PID,
// TP-DCS, TP-VP, TP-UDL, the centre part) with the AT+CMGS length its TPDU.
#include "pdureader.h"
#include "submitpdu.h"

#include <QtTest>

Q_DECLARE_METATYPE(TSubmitFields)

namespace {

// To 5678 with "hello" in the default alphabet: the window's plain message.
TSubmitFields hello()
{
    TSubmitFields f;
    f.recipientDigits = 4;
    f.recipientAddress = {0x65, 0x87};
    f.userDataLength = 5;
    f.userData = {0xE8, 0x32, 0x9B, 0xFD, 0x06};
    return f;
}

}  // namespace

class TestSubmitPdu : public QObject {
    Q_OBJECT
private slots:
    void writes_data();
    void writes();
};

void TestSubmitPdu::writes_data()
{
    QTest::addColumn<TSubmitFields>("fields");
    QTest::addColumn<QString>("pdu");
    QTest::addColumn<QString>("centre");     // as the reader gives it
    QTest::addColumn<QString>("recipient");  // as the reader gives it
    QTest::addColumn<QString>("text");

    QTest::newRow("no centre: a zero length only, then B1 and the phone's TP-MR")
        << hello() << "00B100048165870000FF05E8329BFD06" << "" << "5678" << "hello";

    TSubmitFields centre = hello();
    centre.centreGiven = true;
    centre.centreLength = 3;
    centre.centreAddress = {0x21, 0x43};
    QTest::newRow("centre +1234: length, type 91, swapped digits")
        << centre << "03912143B100048165870000FF05E8329BFD06" << "+1234" << "5678" << "hello";

    // Part 2 of 3 of "Hi" in UCS-2: header 05 00 03 2A 03 02, then 0048 0069.
    TSubmitFields part = hello();
    part.userDataHeader = true;
    part.reference = 0x2A;
    part.codingScheme = 0x08;
    part.userDataLength = 10;
    part.userData = {0x05, 0x00, 0x03, 0x2A, 0x03, 0x02, 0x00, 0x48, 0x00, 0x69};
    QTest::newRow("a UCS-2 part: F1, TP-MR, DCS 08, TP-UDL in octets")
        << part << "00F12A048165870008FF0A0500032A030200480069" << "" << "5678" << "Hi";

    TSubmitFields plain = hello();
    plain.replyPath = false;
    plain.statusReportRequest = false;
    plain.rejectDuplicates = true;
    plain.protocolId = 0x41;
    plain.validity = 0xA7;
    plain.recipientType = 0x91;
    plain.recipientDigits = 3;
    plain.recipientAddress = {0x76, 0xF8};
    QTest::newRow("no report, no reply path, duplicates refused; PID, 24 hours, odd digits")
        << plain << "001500039176F84100A705E8329BFD06" << "" << "+678" << "hello";
}

void TestSubmitPdu::writes()
{
    QFETCH(TSubmitFields, fields);
    QFETCH(QString, pdu);
    QFETCH(QString, centre);
    QFETCH(QString, recipient);
    QFETCH(QString, text);

    const TSubmitPdu written = WriteSubmitPdu(fields);
    QCOMPARE(QString::fromStdString(written.pdu), pdu);

    TReadOptions options;
    options.wanted = TWantedType::Submit;
    options.refuseTrailing = true;
    options.expectedTpduOctets = written.octetCount;
    const TPduReading r = ReadPdu(written.pdu, options);
    QVERIFY2(r.ok(), r.message.c_str());
    const TPdu &p = r.pdu;
    QCOMPARE(QString::fromStdString(p.centre), centre);
    QCOMPARE(p.centreType, fields.centreGiven ? int(fields.centreType) : -1);
    QCOMPARE(p.firstOctet, SubmitFirstOctet(fields));
    QCOMPARE(p.replyPath, fields.replyPath);
    QCOMPARE(p.userDataHeader, fields.userDataHeader);
    QCOMPARE(p.statusReportRequest, fields.statusReportRequest);
    QCOMPARE(p.rejectDuplicates, fields.rejectDuplicates);
    QCOMPARE(p.reference, int(fields.reference));
    QCOMPARE(QString::fromStdString(p.address.text), recipient);
    QCOMPARE(p.address.digits, int(fields.recipientDigits));
    QCOMPARE(p.address.type, fields.recipientType);
    QCOMPARE(p.protocolId, int(fields.protocolId));
    QCOMPARE(p.codingScheme, int(fields.codingScheme));
    QCOMPARE(p.validityFormat, TValidityFormat::Relative);
    QCOMPARE(p.validity, std::vector<unsigned char>{fields.validity});
    QCOMPARE(p.userData.length, int(fields.userDataLength));
    QCOMPARE(QString::fromStdString(p.userData.text), text);
    QCOMPARE(p.tpduOctets, written.octetCount);
}

QTEST_APPLESS_MAIN(TestSubmitPdu)
#include "tst_submitpdu.moc"
