// vorsms against phones that say what they take, as processes on the
// simulated phone: the AT+CNMI line chosen from the phone's AT+CNMI=? list
// (a Cinterion MC75i takes 2,1,0,2,1 only), AT+CPMS in its three-memory
// form where the shorter one is refused (a Huawei E3372), and status
// reports read from SR with FF filler after them (a slot of 176 octets).
#include <QtTest>

#include "simphoneprocess.h"
#include "vorsmsrun.h"

#include <functional>

namespace {

const QString Time = QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d");

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

// A Cinterion is silent until its ^SYSSTART: vorsms is started after it.
void waitForBoot(const SimphoneProcess &sim, const QStringList &args)
{
    if (args.contains("cinterion-mc75i"))
        waitUntil([&] { return sim.log().contains("UNSOLICITED ^SYSSTART"); }, 5000);
}

// The AT+CNMI settings written, in order ("AT+CNMI=?" left out), each with
// the phone's answer: "AT+CNMI=2,1,0,2,1 => OK".
QStringList cnmiWritten(const QString &log)
{
    QStringList out;
    static const QRegularExpression cmd("CMD (AT\\+CNMI=[0-9,]+ => \\S+)");
    for (auto it = cmd.globalMatch(log); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// The lines of the phone's log with each select of a memory.
QStringList selects(const QString &log)
{
    QStringList out;
    static const QRegularExpression cmd("CMD (AT\\+CPMS=\"[^\\n]*?=> \\S+)");
    for (auto it = cmd.globalMatch(log); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// A user's folders of their own: the watch's socket and the history.
class Folders {
public:
    Folders()
    {
        QDir(dir_.path()).mkdir(QStringLiteral("run"));
        QDir(dir_.path()).mkdir(QStringLiteral("data"));
    }
    QStringList env() const
    {
        return {"XDG_RUNTIME_DIR=" + dir_.filePath(QStringLiteral("run")),
                "XDG_DATA_HOME=" + dir_.filePath(QStringLiteral("data"))};
    }

private:
    QTemporaryDir dir_;
};

// vorsms watch as a process, until this goes (SIGTERM).
class Watch {
public:
    Watch(const QString &port, const QStringList &env)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString &kv : env)
            e.insert(kv.section('=', 0, 0), kv.section('=', 1));
        process_.setProcessEnvironment(e);
        process_.start(QStringLiteral(VORSMS_BINARY), {"watch", "--port", port});
    }
    ~Watch()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    QString out() { return out_ += QString::fromUtf8(process_.readAllStandardOutput()); }
    QString err() { return err_ += QString::fromUtf8(process_.readAllStandardError()); }
    // Its "watching ..." line, once set up.
    QString watching()
    {
        waitUntil([&] { return err().contains("watching") || process_.state() == QProcess::NotRunning; }, 20000);
        static const QRegularExpression line("vorsms: (watching [^\\n]*)");
        return line.match(err()).captured(1);
    }

private:
    QProcess process_;
    QString out_, err_;
};

}  // namespace

class TestVorsmsPhoneModes : public QObject {
    Q_OBJECT

private slots:
    void sendWritesOnlyListedLines_data();
    void sendWritesOnlyListedLines();
    void watchWritesOnlyListedLines_data();
    void watchWritesOnlyListedLines();
    void threeMemoryList();
    void watchReadsReportsInTheLongerForm();
    void paddedReportListedAndMatched();
    void decodeLeavesFillerOut_data();
    void decodeLeavesFillerOut();
};

void TestVorsmsPhoneModes::sendWritesOnlyListedLines_data()
{
    QTest::addColumn<QStringList>("phone");
    QTest::addColumn<QStringList>("written");  // the AT+CNMI settings, with the phone's answers
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");  // on standard error; empty: nothing to look for

    QTest::newRow("Cinterion MC75i: stored reports, <bfr> 1")
        << QStringList{"--profile", "cinterion-mc75i", "--report", "delivered"}
        << QStringList{"AT+CNMI=2,1,0,2,1 => OK"} << 0 << "";
    QTest::newRow("listed, yet refused: the next listed line")
        << QStringList{"--cnmi-modes", "(2),(1),(0),(1,2),(0)", "--stored-reports-only", "--report", "delivered"}
        << QStringList{"AT+CNMI=2,1,0,1,0 => +CMS", "AT+CNMI=2,1,0,2,0 => OK"} << 0 << "";
    QTest::newRow("no <ds> 1 or 2 listed: nothing sent")
        << QStringList{"--cnmi-modes", "(0,1,2),(0,1),(0,2),(0),(1)", "--report", "delivered"} << QStringList{} << 2
        << "the phone routes no status reports: its AT+CNMI=? list (+CNMI: (0,1,2),(0,1),(0,2),(0),(1)) offers no "
           "<ds> 1 or 2";
}

// send --wait-delivery writes only lines the phone lists, and hears its report.
void TestVorsmsPhoneModes::sendWritesOnlyListedLines()
{
    QFETCH(QStringList, phone);
    QFETCH(QStringList, written);
    QFETCH(int, code);
    QFETCH(QString, said);
    SimphoneProcess sim(phone);
    QVERIFY(!sim.path().isEmpty());
    waitForBoot(sim, phone);
    const VorsmsRun r = RunVorsms(
        {"send", "-q", "--no-history", "--no-signature", "--port", sim.path(), "--to", "111", "--wait-delivery", "5", "hi"});
    QVERIFY2(r.code == code, qPrintable(r.err));
    if (code == 0) {
        QCOMPARE(r.out.size(), 2);
        QVERIFY2(QRegularExpression("^111 delivered " + Time + "$").match(r.out[1]).hasMatch(), qPrintable(r.out[1]));
    } else {
        QCOMPARE(r.out, QStringList{});
        QVERIFY(!sim.log().contains("AT+CMGS"));
    }
    if (!said.isEmpty())
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QTRY_COMPARE_WITH_TIMEOUT(cnmiWritten(sim.log()).size(), written.size(), 3000);
    const QStringList got = cnmiWritten(sim.log());
    for (int i = 0; i < written.size(); ++i)
        QVERIFY2(got[i].startsWith(written[i]), qPrintable(got.join('\n')));
    QVERIFY(sim.log().contains("CMD AT+CNMI=? => OK"));
}

void TestVorsmsPhoneModes::watchWritesOnlyListedLines_data()
{
    QTest::addColumn<QStringList>("phone");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("watching");

    QTest::newRow("Cinterion MC75i") << QStringList{"--profile", "cinterion-mc75i"}
                                     << QStringList{"AT+CNMI=2,1,0,2,1 => OK"}
                                     << "watching %1 for new messages and status reports (Ctrl-C ends)";
    QTest::newRow("no reports listed: new messages with the line listed")
        << QStringList{"--cnmi-modes", "(0,1,2),(0,1),(0,2),(0),(1)"} << QStringList{"AT+CNMI=2,1,0,0,1 => OK"}
        << "watching %1 for new messages (Ctrl-C ends)";
    QTest::newRow("no <mode> 2 listed: nothing written, and said")
        << QStringList{"--cnmi-modes", "(0,1),(0,1),(0),(0-2),(0)"} << QStringList{}
        << "watching %1 for other vorsms commands' work only (Ctrl-C ends)";
}

void TestVorsmsPhoneModes::watchWritesOnlyListedLines()
{
    QFETCH(QStringList, phone);
    QFETCH(QStringList, written);
    QFETCH(QString, watching);
    SimphoneProcess sim(phone);
    QVERIFY(!sim.path().isEmpty());
    waitForBoot(sim, phone);
    Folders folders;
    Watch watch(sim.path(), folders.env());
    QCOMPARE(watch.watching(), watching.arg(sim.path()));
    if (written.isEmpty())
        QVERIFY2(watch.err().contains("the phone announces no new messages: its AT+CNMI=? list (+CNMI: "
                                      "(0,1),(0,1),(0),(0-2),(0)) offers no <mode> 2 with <mt> 1"),
                 qPrintable(watch.err()));
    const QStringList got = cnmiWritten(sim.log());
    QCOMPARE(got.size(), written.size());
    for (int i = 0; i < written.size(); ++i)
        QVERIFY2(got[i].startsWith(written[i]), qPrintable(got.join('\n')));
}

// A Huawei E3372 refuses AT+CPMS="SM": list selects SM in the three-memory
// form, the other two as they were (new messages go to ME), and lists it.
void TestVorsmsPhoneModes::threeMemoryList()
{
    SimphoneProcess sim({"--profile", "huawei-e3372", "--new-message-memory", "ME", "--inbox", INBOX_SAMPLE});
    QVERIFY(!sim.path().isEmpty());
    const VorsmsRun r = RunVorsms({"list", "--no-history", "--json", "--port", sim.path(), "--memory", "SM"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(selects(sim.log()),
             (QStringList{"AT+CPMS=\"SM\" => +CMS", "AT+CPMS=\"SM\",\"SM\",\"ME\" => OK"}));
    QCOMPARE(r.out.size(), 7);
}

// The watch reads each stored report from SR in the form the phone takes,
// its filler cut, and selects SM again: the report reaches the send that
// waits for it through the watch.
void TestVorsmsPhoneModes::watchReadsReportsInTheLongerForm()
{
    SimphoneProcess sim({"--profile", "huawei-e3372", "--stored-reports-only", "--sr-filler", "--report", "delivered"});
    QVERIFY(!sim.path().isEmpty());
    Folders folders;
    Watch watch(sim.path(), folders.env());
    QCOMPARE(watch.watching(), "watching " + sim.path() + " for new messages and status reports (Ctrl-C ends)");
    const VorsmsRun r = RunVorsms(
        {"send", "-q", "--no-history", "--no-signature", "--port", sim.path(), "--to", "111", "--wait-delivery", "10", "hi"},
        {}, folders.env());
    QVERIFY2(r.code == 0, qPrintable(r.err + watch.err()));
    QCOMPARE(r.out.size(), 2);
    QVERIFY2(QRegularExpression("^111 delivered " + Time + "$").match(r.out[1]).hasMatch(), qPrintable(r.out[1]));
    QVERIFY2(waitUntil([&] { return watch.out().contains("111 delivered"); }, 5000), qPrintable(watch.out()));
    QTRY_VERIFY_WITH_TIMEOUT(selects(sim.log()).size() >= 3, 3000);
    const QStringList s = selects(sim.log());
    QVERIFY2(s[0].startsWith("AT+CPMS=\"SR\" => +CMS"), qPrintable(s.join('\n')));
    QCOMPARE(s.mid(1, 2), (QStringList{"AT+CPMS=\"SR\",\"SM\",\"SM\" => OK", "AT+CPMS=\"SM\",\"SM\",\"SM\" => OK"}));
    QVERIFY(!watch.err().contains("cannot read"));
}

// A report in SR padded to 176 octets, listed by list: read by the
// header's length and matched to the message sent in the history.
void TestVorsmsPhoneModes::paddedReportListedAndMatched()
{
    SimphoneProcess sim({"--profile", "instant", "--cnmi", "2,1,0,2,0", "--sr-filler", "--report", "delivered"});
    QVERIFY(!sim.path().isEmpty());
    Folders folders;
    const VorsmsRun sent =
        RunVorsms({"send", "-q", "--no-signature", "--port", sim.path(), "--to", "111", "hi"}, {}, folders.env());
    QVERIFY2(sent.code == 0, qPrintable(sent.err));
    QTRY_VERIFY_WITH_TIMEOUT(sim.log().contains("STORED index=1 (status report)"), 5000);
    const VorsmsRun listed =
        RunVorsms({"list", "--json", "--port", sim.path(), "--memory", "SR"}, {}, folders.env());
    QVERIFY2(listed.code == 0, qPrintable(listed.err));
    QCOMPARE(listed.out.size(), 1);
    QVERIFY2(!listed.out[0].contains("cannot"), qPrintable(listed.out[0]));
    QVERIFY2(sim.log().contains("+CMGL: 1,0,,21") && sim.log().contains("0000FFFFFFFFFFFFFFFF"),
             "the phone sent no filler");
    const VorsmsRun history = RunVorsms({"history", "--json"}, {}, folders.env());
    QCOMPARE(history.out.size(), 1);
    QVERIFY2(history.out[0].contains("\"state\":\"delivered "), qPrintable(history.out[0]));
}

void TestVorsmsPhoneModes::decodeLeavesFillerOut_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("line");  // a line of standard output, or of standard error when refused

    const QString report = "07915155100099F90601038111F1622171025035006221710250450000";
    QTest::newRow("a report padded to 176 octets: read, the filler a note")
        << report + QString("FF").repeated(155) << 0 << "note: 155 octets of FF filler after the TPDU, left out";
    QTest::newRow("in lower case") << report + "ffff" << 0 << "note: 2 octets of FF filler after the TPDU, left out";
    QTest::newRow("no filler: no note") << report << 0 << "status: 00 (delivered: received by the recipient)";
    QTest::newRow("filler alone: refused") << QString("FF").repeated(20) << 1 << "vorsms: malformed PDU at octet";
}

void TestVorsmsPhoneModes::decodeLeavesFillerOut()
{
    QFETCH(QString, hex);
    QFETCH(int, code);
    QFETCH(QString, line);
    const VorsmsRun r = RunVorsms({"decode", hex});
    QVERIFY2(r.code == code, qPrintable(r.err));
    if (code == 0) {
        QVERIFY2(r.out.contains(line), qPrintable(r.out.join('\n')));
        QVERIFY(r.out.contains("status: 00 (delivered: received by the recipient)"));
        QCOMPARE(r.out.filter("note:").size(), line.startsWith("note:") ? 1 : 0);
    } else {
        QVERIFY2(r.err.startsWith(line), qPrintable(r.err));
    }
}

QTEST_GUILESS_MAIN(TestVorsmsPhoneModes)
#include "tst_vorsmsphonemodes.moc"
