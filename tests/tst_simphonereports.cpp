// The simulated phone's status reports, in-process over a real pty: each
// accepted submission's report as AT+CNMI <ds> routes it (+CDS with its PDU,
// or stored in SR behind a +CDSI), read back by the codec's reader with the
// reference the +CMGS gave; AT+CSMS and AT+CNMA of a phase 2+ phone; a phone
// that only stores reports; the report options of the program.
#include "pdureader.h"
#include "phoneservice.h"
#include "ptyhostend.h"
#include "simphoneprocess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// A SUBMIT to 5678 of 15 octets with TP-SRR set, and the same without it.
const QByteArray Hello = "03912143B100048165870000FF05E8329BFD06";
const QByteArray HelloNoReport = "039121439100048165870000FF05E8329BFD06";

struct LivePhone {
    PhoneService phone;
    PtyHostEnd host;
    // Members are initialised in declaration order, so phone exists before host is built from
    // phone.devicePath(); swapping the two fields would open the pty path of a phone not yet
    // constructed.
    explicit LivePhone(PhoneProfile profile) : phone(std::move(profile), 7), host(phone.devicePath()) {}
    QByteArray ask(const QByteArray &command, const QByteArray &until = "OK\r\n")
    {
        // Sends the command with a CR, then reads up to the given tail. A failed send returns an
        // empty array, which fails every caller's endsWith or contains check. Callers that expect
        // an error pass its tail, such as "340\r\n", so the read stops at the error instead of
        // waiting for an OK that will not come.
        return host.send(command + "\r") ? host.readUntil(until) : QByteArray();
    }
    // Submits one PDU; the reference the phone gave, -1 when none.
    int submit(const QByteArray &pdu = Hello)
    {
        // The steps short-circuit in order: the command, the "> " prompt, then the PDU closed by
        // Ctrl-Z (0x1A). The length 15 is the TPDU size of both Hello constants, so any other PDU
        // passed here must have 15 TPDU octets too. Any failed step gives -1 without reading
        // further.
        if (!host.send("AT+CMGS=15\r") || !host.readUntil("> ").endsWith("> ") || !host.send(pdu + "\x1A"))
            return -1;
        // Static, so the pattern is compiled once and shared by every submit.
        static const QRegularExpression ref(QStringLiteral("\\+CMGS: (\\d+)"));
        // Reads through the final OK and takes the first number after "+CMGS: "; for example
        // "+CMGS: 2" gives 2, and a reply without that line gives -1.
        const QRegularExpressionMatch m = ref.match(QString::fromLatin1(host.readUntil("OK\r\n")));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
};

PhoneProfile profileWith(const QStringList &reports)
{
    // Echo is off, so replies hold no copy of the command, and the checks on reply ends and
    // pduAfter's line search see only the phone's answer.
    PhoneProfile p;
    p.at.echo = false;
    p.chunked = false;
    // Each string goes through ReportPlan::set and is appended in the given order;
    // reportsFollowTheSubmissionsInOrder depends on that order.
    for (const QString &r : reports) {
        ReportPlan plan;
        plan.set(r);
        p.at.reports += plan;
    }
    return p;
}

// The PDU line after "+CDS: <length>", or after the +CMGR header.
QByteArray pduAfter(const QByteArray &text, const QByteArray &header)
{
    // Splitting on '\n' leaves each line's '\r', and trimmed() removes it. The bound i + 1 < size
    // makes sure a line follows the header, so a header on the last line gives an empty result.
    // Only the first matching header counts.
    const QByteArrayList lines = text.split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].trimmed().startsWith(header))
            return lines[i + 1].trimmed();
    return {};
}

}  // namespace

class TestSimphoneReports : public QObject {
    Q_OBJECT
private slots:
    void reportOfEachKind_data();
    void reportOfEachKind();
    void storedReportIsReadAndDeleted();
    void routedFromTheStart();
    void noRouteNoReport();
    void reportsFollowTheSubmissionsInOrder();
    void lateReportComesAfterItsWait();
    void acknowledgementOfPhase2Plus_data();
    void acknowledgementOfPhase2Plus();
    void phoneThatOnlyStoresReports();
    void programRefusesBadReportOptions_data();
    void programRefusesBadReportOptions();
};

void TestSimphoneReports::reportOfEachKind_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<int>("status");
    // The status each report must carry, passed to the phone as a --report style plan.
    QTest::newRow("delivered") << "delivered" << 0x00;
    QTest::newRow("permanent error 0x41") << "failed=0x41" << 0x41;
    QTest::newRow("still trying 0x20") << "failed=0x20" << 0x20;
}

void TestSimphoneReports::reportOfEachKind()
{
    QFETCH(QString, plan);
    QFETCH(int, status);
    LivePhone live(profileWith({plan}));
    QVERIFY(live.ask("AT+CMGF=0").endsWith("OK\r\n"));
    // Field four, <ds>, is 1: reports come unsolicited as +CDS with their PDU.
    QVERIFY(live.ask("AT+CNMI=2,1,0,1,0").endsWith("OK\r\n"));
    // Throwaway submission, so the checked report has reference 2 and a phone that simply numbered
    // reports from 1 would not pass.
    live.submit();  // the first takes reference 1
    const int reference = live.submit();
    QCOMPARE(reference, 2);
    // Each readUntilSeen ends at a "+CDS:" marker. The two readUntil calls then take the rest of
    // the second header line and the line holding its PDU.
    QByteArray text = live.host.readUntilSeen("+CDS:", 3000);
    text += live.host.readUntilSeen("+CDS:", 3000);
    text += live.host.readUntil("\r\n");
    text += live.host.readUntil("\r\n");
    // Both reports, the second one the second submission's.
    const QByteArray second = pduAfter(text.mid(text.lastIndexOf("+CDS:")), "+CDS:");
    const TPduReading r = ReadPdu(second.toStdString());
    QVERIFY2(r.ok(), r.message.c_str());
    QCOMPARE(r.pdu.type, TTpduType::StatusReport);
    QCOMPARE(r.pdu.reference, reference);
    QCOMPARE(r.pdu.address.text, std::string("5678"));
    QCOMPARE(r.pdu.status, status);
    QCOMPARE(r.pdu.centre, std::string("+1234"));  // the SUBMIT's centre
    QVERIFY(!SmsTimeIso(r.pdu.dischargeTime).empty());
    // The length in the +CDS header must equal the TPDU octets the reader counted.
    QVERIFY(text.contains("+CDS: " + QByteArray::number(r.pdu.tpduOctets) + "\r\n"));
}

void TestSimphoneReports::storedReportIsReadAndDeleted()
{
    LivePhone live(profileWith({"delivered"}));
    // <ds> 2: the report is stored in SR and only announced by +CDSI with its index.
    QVERIFY(live.ask("AT+CNMI=2,1,0,2,0").endsWith("OK\r\n"));
    const int reference = live.submit();
    QByteArray cdsi = live.host.readUntilSeen("+CDSI:", 3000);
    cdsi += live.host.readUntil("\r\n", nullptr, 1000);
    QCOMPARE(cdsi.trimmed(), QByteArray("+CDSI: \"SR\",1"));
    // Selecting SR for reading reports its one stored report out of 30; the SM figures stay at 0.
    QVERIFY(live.ask("AT+CPMS=\"SR\"").contains("+CPMS: 1,30,0,30,0,30"));
    QVERIFY(live.ask("AT+CPMS?").contains("+CPMS: \"SR\",1,30,\"SM\",0,30"));
    const QByteArray read = live.ask("AT+CMGR=1");
    const TPduReading r = ReadPdu(pduAfter(read, "+CMGR:").toStdString());
    QVERIFY2(r.ok(), read.constData());
    QCOMPARE(r.pdu.type, TTpduType::StatusReport);
    QCOMPARE(r.pdu.reference, reference);
    QVERIFY(live.ask("AT+CMGD=1").endsWith("OK\r\n"));
    // After AT+CMGD the same index is empty, and the read ends in +CMS ERROR 321.
    QVERIFY(live.ask("AT+CMGR=1", "\r\n+CMS ERROR: 321\r\n").endsWith("+CMS ERROR: 321\r\n"));
    // Back to SM, where received messages are; SR stays for reading only.
    QVERIFY(live.ask("AT+CPMS=\"SM\"").endsWith("OK\r\n"));
    // SR can be the read storage only; naming it as the second (write) storage is refused with
    // 302.
    QVERIFY(live.ask("AT+CPMS=\"SM\",\"SR\"", "302\r\n").endsWith("+CMS ERROR: 302\r\n"));
}

void TestSimphoneReports::routedFromTheStart()
{
    // A phone another program left with <ds> 1: reports come without an AT+CNMI.
    PhoneProfile profile = profileWith({"delivered"});
    // Sets the phone's starting AT+CNMI value, with <ds> 1, so no AT+CNMI is sent before
    // submitting.
    profile.at.cnmi = "2,1,0,1,0";
    LivePhone live(profile);
    QVERIFY(live.ask("AT+CNMI?").contains("+CNMI: 2,1,0,1,0"));
    QVERIFY(live.submit() > 0);
    QVERIFY(live.host.readUntilSeen("+CDS:", 3000).contains("+CDS:"));
}

void TestSimphoneReports::noRouteNoReport()
{
    // <ds> 0, or a SUBMIT that asks for no report: nothing comes.
    LivePhone live(profileWith({"delivered"}));
    QVERIFY(live.submit() > 0);
    // The first submission asked for a report, but <ds> is still 0 when it falls due, so the
    // report must be kept as a stored message and not sent.
    QTest::qWait(800);  // its report falls due while <ds> is still 0
    QVERIFY(live.ask("AT+CNMI=2,1,0,1,0").endsWith("OK\r\n"));
    // Routed now, but this PDU does not set TP-SRR, so no report is made for it.
    QVERIFY(live.submit(HelloNoReport) > 0);
    // "+CD" matches both +CDS and +CDSI; an empty read within 1000 ms means neither came.
    QCOMPARE(live.host.readUntilSeen("+CD", 1000), QByteArray());
    // Exactly one stored-message event: the first report, whose text names <ds> 0. The second
    // submission adds none.
    QCOMPARE(live.phone.timeline().eventsOf(AtEvent::Kind::MessageStored).size(), 1);
    QVERIFY(live.phone.timeline().eventsOf(AtEvent::Kind::MessageStored)[0].text.contains("<ds> is 0"));
}

void TestSimphoneReports::reportsFollowTheSubmissionsInOrder()
{
    // The n-th --report for the n-th submission, the last for the rest.
    LivePhone live(profileWith({"none", "failed=0x41", "delivered"}));
    QVERIFY(live.ask("AT+CNMI=2,1,0,1,0").endsWith("OK\r\n"));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(live.submit(), i + 1);
    QByteArray text;
    // Three reports are expected, because reference 1 asked for none.
    for (int i = 0; i < 3; ++i)
        text += live.host.readUntilSeen("+CDS:", 2000) + live.host.readUntil("\r\n", nullptr, 500) +
                live.host.readUntil("\r\n", nullptr, 500);
    QList<int> seen;
    // Every line is tried as a PDU; header lines and empty lines fail to read and are skipped.
    for (const QByteArray &line : text.split('\n')) {
        const TPduReading r = ReadPdu(line.trimmed().toStdString());
        if (r.ok() && r.pdu.type == TTpduType::StatusReport)
            seen << (r.pdu.reference * 1000 + r.pdu.status);
    }
    // Sorting removes any dependence on the order in which the reports arrived.
    std::sort(seen.begin(), seen.end());
    QCOMPARE(seen, (QList<int>{2 * 1000 + 0x41, 3 * 1000, 4 * 1000}));
}

void TestSimphoneReports::lateReportComesAfterItsWait()
{
    // A late plan holds the report back by the given milliseconds, here 1500.
    LivePhone live(profileWith({"late=1500"}));
    QVERIFY(live.ask("AT+CNMI=2,1,0,1,0").endsWith("OK\r\n"));
    QVERIFY(live.submit() > 0);
    QElapsedTimer clock;
    clock.start();
    // The first second after the submit must pass with no report.
    QCOMPARE(live.host.readUntilSeen("+CDS:", 1000), QByteArray());
    QVERIFY(live.host.readUntilSeen("+CDS:", 3000).contains("+CDS:"));
    // The clock starts only after submit returns, so part of the 1500 ms may already have passed;
    // 1400 leaves room for that.
    QVERIFY2(clock.elapsed() >= 1400, QByteArray::number(clock.elapsed()).constData());
}

void TestSimphoneReports::acknowledgementOfPhase2Plus_data()
{
    QTest::addColumn<int>("service");
    QTest::addColumn<QByteArray>("csms");
    QTest::addColumn<QByteArray>("ackAfterReport");
    // Service 1 is phase 2+: each +CDS waits for an AT+CNMA. Service 0 has nothing to acknowledge,
    // and AT+CNMA fails with 340.
    QTest::newRow("service 1: each +CDS acknowledged") << 1 << QByteArray("+CSMS: 1,1,1,1") << QByteArray("OK");
    QTest::newRow("service 0: nothing to acknowledge") << 0 << QByteArray("+CSMS: 0,1,1,1")
                                                       << QByteArray("+CMS ERROR: 340");
}

void TestSimphoneReports::acknowledgementOfPhase2Plus()
{
    QFETCH(int, service);
    QFETCH(QByteArray, csms);
    QFETCH(QByteArray, ackAfterReport);
    PhoneProfile profile = profileWith({"delivered"});
    profile.at.smsService = service;
    LivePhone live(profile);
    QVERIFY(live.ask("AT+CSMS?").contains(csms));
    QVERIFY(live.ask("AT+CSMS=?").contains("+CSMS: (0,1)"));
    // Before any report has come there is nothing to acknowledge under either service.
    QVERIFY(live.ask("AT+CNMA", "340\r\n").contains("+CMS ERROR: 340"));
    QVERIFY(live.ask("AT+CNMI=2,1,0,1,0").endsWith("OK\r\n"));
    QVERIFY(live.submit() > 0);
    QVERIFY(live.host.readUntilSeen("+CDS:", 3000).contains("+CDS:"));
    // Drains the rest of the +CDS header and its PDU line, so the next ask reads only the AT+CNMA
    // reply.
    live.host.readUntil("\r\n", nullptr, 300);
    live.host.readUntil("\r\n", nullptr, 300);
    // The read tail is chosen from the expected answer: an OK, or the 340 error.
    const QByteArray end = ackAfterReport == "OK" ? QByteArray("OK\r\n") : QByteArray("340\r\n");
    QVERIFY(live.ask("AT+CNMA", end).contains(ackAfterReport));
    // One acknowledgement for one report.
    QVERIFY(live.ask("AT+CNMA", "340\r\n").contains("+CMS ERROR: 340"));
    // Setting the service answers with three fields, while the query at the next line also shows
    // the service first, giving four.
    QVERIFY(live.ask("AT+CSMS=1").contains("+CSMS: 1,1,1"));
    QVERIFY(live.ask("AT+CSMS?").contains("+CSMS: 1,1,1,1"));
}

void TestSimphoneReports::phoneThatOnlyStoresReports()
{
    PhoneProfile profile = profileWith({"delivered"});
    // A phone without direct reports refuses <ds> 1 with 303 and keeps its AT+CNMI at all zeros,
    // but accepts <ds> 2, which stores reports in SR.
    profile.at.directReports = false;
    LivePhone live(profile);
    QVERIFY(live.ask("AT+CNMI=2,1,0,1,0", "303\r\n").endsWith("+CMS ERROR: 303\r\n"));
    QVERIFY(live.ask("AT+CNMI?").contains("+CNMI: 0,0,0,0,0"));
    QVERIFY(live.ask("AT+CNMI=2,1,0,2,0").endsWith("OK\r\n"));
    QVERIFY(live.submit() > 0);
    QVERIFY(live.host.readUntilSeen("+CDSI: \"SR\",1", 3000).contains("+CDSI: \"SR\",1"));
}

void TestSimphoneReports::programRefusesBadReportOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("unknown kind") << QStringList{"--report", "sometimes"} << "--report takes delivered, failed=0xNN";
    QTest::newRow("status not in hex") << QStringList{"--report", "failed=65"} << "--report takes delivered, failed=0xNN";
    // "late=" without a number gets the same complaint as any other bad --report value.
    QTest::newRow("late without a wait") << QStringList{"--report", "late="} << "--report takes delivered, failed=0xNN";
    QTest::newRow("service 2") << QStringList{"--sms-service", "2"} << "--sms-service takes 0 or 1";
    QTest::newRow("six AT+CNMI fields") << QStringList{"--cnmi", "2,1,0,1,0,0"} << "--cnmi takes up to five";
}

void TestSimphoneReports::programRefusesBadReportOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, complaint);
    const SimphoneProcess::Ended p = SimphoneProcess::RunToEnd(args);
    // Exit code 2 for a refused option, with the complaint on stderr.
    QCOMPARE(p.code, 2);
    QVERIFY2(p.err.contains(complaint), qPrintable(complaint));
}

QTEST_MAIN(TestSimphoneReports)
#include "tst_simphonereports.moc"
