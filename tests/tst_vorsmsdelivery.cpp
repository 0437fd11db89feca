// vorsms send --wait-delivery and watch against the simulated phone as a
// process: the status reports each recipient's message gets (delivered, a
// permanent error, one still trying, none in time), a concatenated message
// delivered only when every part is, a phone that only stores reports
// (+CDSI and SR), AT+CNMA where AT+CSMS says service 1, the JSON lines, and
// a report that comes after send has ended, matched by a later watch, which
// records the messages it reads as well.
#include "simphoneprocess.h"
#include "vorsmsrun.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// A pattern for a timestamp: a date, "T", a time to the second, then a signed hh:mm offset. The
// backslashes are doubled so it can be appended to the expected-line patterns, which are regular
// expressions.
const QString Time = QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d");

// Each plan becomes its own --report option, kept in the given order. For example, {"delivered",
// "failed=0x41"} gives --report delivered --report failed=0x41.
QStringList reportArgs(const QStringList &plans)
{
    QStringList args;
    for (const QString &p : plans)
        args << QStringLiteral("--report") << p;
    return args;
}

// -q, --no-history and --no-signature leave only the per-recipient result lines on stdout and
// write no history file. A wait of 0 or less omits --wait-delivery entirely, which
// withoutTheWaitNothingChanges relies on. For example, ({"111"}, 2, "hi") gives send -q
// --no-history --no-signature --port P --to 111 --wait-delivery 2 hi.
QStringList sendArgs(const QString &port, const QStringList &to, int wait, const QString &text)
{
    QStringList args{"send", "-q", "--no-history", "--no-signature", "--port", port};
    for (const QString &n : to)
        args << "--to" << n;
    if (wait > 0)
        args << "--wait-delivery" << QString::number(wait);
    // The message text goes last, after every --to option.
    return args << text;
}

// Counts non-overlapping occurrences, used on the phone's log to count how often a command was
// answered.
int count(const QString &text, const QString &what) { return text.count(what); }

}  // namespace

class TestVorsmsDelivery : public QObject {
    Q_OBJECT
private slots:
    void linesAndStatus_data();
    void linesAndStatus();
    void acknowledgedUnderServiceOne_data();
    void acknowledgedUnderServiceOne();
    void jsonLines();
    void withoutTheWaitNothingChanges();
    void lateReportMatchedByWatch();
};

void TestVorsmsDelivery::linesAndStatus_data()
{
    QTest::addColumn<QStringList>("phone");
    QTest::addColumn<QStringList>("to");
    QTest::addColumn<QString>("text");
    // Each entry is a regex fragment that linesAndStatus anchors with ^ and $, so literal
    // parentheses and "+" are escaped.
    QTest::addColumn<QStringList>("lines");  // patterns, in order
    QTest::addColumn<int>("code");

    // 400 GSM characters need three concatenated parts (153 + 153 + 94), as the "3 parts
    // ref=1,2,3" lines of the rows below expect.
    const QString three = QString(400, QLatin1Char('a'));
    // Exit code 1 whenever any recipient ends other than delivered. The "2 s" in the lines is the
    // wait that linesAndStatus passes to sendArgs.
    QTest::newRow("one of each: delivered, permanent error, none")
        << reportArgs({"delivered", "failed=0x41", "none"}) << QStringList{"111", "222", "333"} << "hi"
        << QStringList{"111 sent ref=1", "222 sent ref=2", "333 sent ref=3", "111 delivered " + Time,
                       "222 not delivered: incompatible destination \\(status 0x41\\)",
                       "333 no delivery report within 2 s"}
        << 1;
    QTest::newRow("all delivered") << reportArgs({"delivered"}) << QStringList{"111", "222"} << "hi"
                                   << QStringList{"111 sent ref=1", "222 sent ref=2", "111 delivered " + Time,
                                                  "222 delivered " + Time}
                                   << 0;
    // Status 0x20 falls in the TS 23.040 range for temporary errors where the centre is still
    // trying. That status is not final, so the wait runs out just as if no report had come.
    QTest::newRow("still trying is not final") << reportArgs({"failed=0x20"}) << QStringList{"111"} << "hi"
                                               << QStringList{"111 sent ref=1", "111 no delivery report within 2 s"}
                                               << 1;
    QTest::newRow("three parts, all delivered")
        << reportArgs({"delivered"}) << QStringList{"111"} << three
        << QStringList{"111 sent 3 parts ref=1,2,3", "111 delivered " + Time} << 0;
    // Two parts delivered is not enough: the message counts as delivered only when all three parts
    // are, so the one report that misses the 2 s wait makes the whole message "no delivery
    // report".
    QTest::newRow("three parts, the last one's report too late")
        << reportArgs({"delivered", "delivered", "late=6000"}) << QStringList{"111"} << three
        << QStringList{"111 sent 3 parts ref=1,2,3", "111 no delivery report within 2 s"} << 1;
    QTest::newRow("three parts, the second failed")
        << reportArgs({"delivered", "failed=0x46", "delivered"}) << QStringList{"111"} << three
        << QStringList{"111 sent 3 parts ref=1,2,3", "111 not delivered: .* \\(status 0x46\\)"} << 1;
    // The first AT+CMGS is refused, so 222's send is the first accepted and takes ref=1. The
    // refused recipient gets no report line at all.
    QTest::newRow("a refused send has no report line")
        << (reportArgs({"delivered"}) << "--refuse" << "1=330") << QStringList{"111", "222"} << "hi"
        << QStringList{"111 failed: \\+CMS ERROR 330 .*", "222 sent ref=1", "222 delivered " + Time} << 1;
    QTest::newRow("<ds> 2 phone: reports read from SR")
        << (reportArgs({"delivered", "failed=0x41"}) << "--stored-reports-only") << QStringList{"111", "222"}
        << "hi"
        << QStringList{"111 sent ref=1", "222 sent ref=2", "111 delivered " + Time,
                       "222 not delivered: incompatible destination \\(status 0x41\\)"}
        << 1;
}

void TestVorsmsDelivery::linesAndStatus()
{
    QFETCH(QStringList, phone);
    QFETCH(QStringList, to);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(int, code);
    SimphoneProcess sim(phone);
    QVERIFY(!sim.path().isEmpty());
    // The wait is 2 s, matching the "within 2 s" in the expected lines.
    const VorsmsRun r = RunVorsms(sendArgs(sim.path(), to, 2, text));
    // Equal counts mean vorsms printed nothing beyond the expected lines, and the loop below
    // checks each line in order.
    QCOMPARE(r.out.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(QRegularExpression("^" + lines[i] + "$").match(r.out[i]).hasMatch(),
                 qPrintable(r.out[i] + " / " + lines[i] + "\n" + r.err));
    QCOMPARE(r.code, code);
    if (phone.contains("--stored-reports-only")) {
        // The phone logs its last commands as it answers them: vorsms may have
        // exited before the log has them all.
        QTRY_COMPARE_WITH_TIMEOUT(count(sim.log(), "CMD AT+CPMS=\"SM\" => OK"), 2, 3000);
    }
    const QString log = sim.log();
    if (phone.contains("--stored-reports-only")) {
        // <ds> 1 not in its AT+CNMI=? list, so never written; then each
        // +CDSI read and deleted, and SM selected again.
        QVERIFY(!log.contains("AT+CNMI=2,1,0,1,0"));
        QVERIFY(log.contains("CMD AT+CNMI=2,1,0,2,0 => OK"));
        // The second report lands in slot 1 or 2, as the first is deleted
        // before or after it comes.
        QCOMPARE(log.count(QRegularExpression("CMD AT\\+CMGR=[12] => OK")), 2);
        QCOMPARE(log.count(QRegularExpression("CMD AT\\+CMGD=[12] => OK")), 2);
        QCOMPARE(count(log, "CMD AT+CPMS=\"SM\" => OK"), 2);
        QCOMPARE(log.count(QRegularExpression("STORED index=[12] \\(status report\\)")), 2);
    } else {
        // Without the stored-only option, the phone accepts <ds> 1, so reports come unsolicited
        // and are never read from storage.
        QVERIFY(log.contains("CMD AT+CNMI=2,1,0,1,0 => OK"));
    }
    // Every command in turn: nothing was written while another awaited its answer.
    QVERIFY(!log.contains("EARLY INPUT"));
}

void TestVorsmsDelivery::acknowledgedUnderServiceOne_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<int>("acks");
    QTest::newRow("service 1: each +CDS acknowledged") << "1" << 2;
    QTest::newRow("service 0: none") << "0" << 0;
}

// Each recipient gets one delivered report. Under service 1 each +CDS must be acknowledged, giving
// 2 AT+CNMA for the two recipients; under service 0 there are none.
void TestVorsmsDelivery::acknowledgedUnderServiceOne()
{
    QFETCH(QString, service);
    QFETCH(int, acks);
    SimphoneProcess sim(reportArgs({"delivered"}) << "--sms-service" << service);
    const VorsmsRun r = RunVorsms(sendArgs(sim.path(), {"111", "222"}, 5, "hi"));
    QCOMPARE(r.code, 0);
    QVERIFY(sim.log().contains("CMD AT+CSMS? => OK"));
    QCOMPARE(count(sim.log(), "CMD AT+CNMA => OK"), acks);
    // The count received matches the count answered OK, so each AT+CNMA that vorsms wrote
    // succeeded.
    QCOMPARE(count(sim.log(), "rx AT+CNMA"), acks);
}

void TestVorsmsDelivery::jsonLines()
{
    SimphoneProcess sim(reportArgs({"delivered", "failed=0x41", "none"}));
    // Only a 1 s wait: the "none" plan for 333 ends that recipient by time-out.
    const VorsmsRun r = RunVorsms(sendArgs(sim.path(), {"111", "222", "333"}, 1, "hi") << "--json");
    QCOMPARE(r.code, 1);
    QMap<QString, QList<QJsonObject>> byType;
    for (const QString &line : r.out) {
        QJsonParseError error;
        const QJsonDocument d = QJsonDocument::fromJson(line.toUtf8(), &error);
        QVERIFY2(d.isObject(), qPrintable(line));
        byType[d.object().value("type").toString()] << d.object();
    }
    QCOMPARE(byType.value("send").size(), 3);
    QCOMPARE(byType.value("send")[0].value("references").toArray().at(0).toInt(), 1);
    // Two report objects, not three, because 333's message never got one.
    QCOMPARE(byType.value("report").size(), 2);
    // Index 1 relies on the reports being printed in the order 111, then 222.
    const QJsonObject failed = byType.value("report")[1];
    QCOMPARE(failed.value("to").toString(), QStringLiteral("222"));
    QCOMPARE(failed.value("reference").toInt(), 2);
    QCOMPARE(failed.value("status").toInt(), 0x41);
    QCOMPARE(failed.value("delivered").toBool(), false);
    QCOMPARE(failed.value("final").toBool(), true);
    QStringList states;
    for (const QJsonObject &o : byType.value("delivery"))
        states << o.value("to").toString() + " " + o.value("state").toString();
    // One "delivery" summary per recipient, in recipient order, including the one that got no
    // report.
    QCOMPARE(states, (QStringList{"111 delivered", "222 not delivered", "333 no report"}));
}

void TestVorsmsDelivery::withoutTheWaitNothingChanges()
{
    SimphoneProcess sim(reportArgs({"delivered"}));
    // A wait of 0 adds no --wait-delivery, so the planned report is never asked for. Neither
    // AT+CNMI nor AT+CSMS may reach the phone.
    const VorsmsRun r = RunVorsms(sendArgs(sim.path(), {"111"}, 0, "hi"));
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringList{"111 sent ref=1"});
    QVERIFY(!sim.log().contains("AT+CNMI"));
    QVERIFY(!sim.log().contains("AT+CSMS"));
}

void TestVorsmsDelivery::lateReportMatchedByWatch()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("history.sqlite");
    // The report well after send ends, while watch runs; messages arrive meanwhile.
    SimphoneProcess sim(reportArgs({"late=5000"}) << "--arrivals" << INBOX_SAMPLE << "--arrival-every" << "1000");
    // Unlike sendArgs, this run keeps a history file, so the later watch can match the report's
    // reference 1 to this sent message.
    VorsmsRun r = RunVorsms({"send", "-q", "--no-signature", "--history", file, "--port", sim.path(), "--to",
                             "111", "--wait-delivery", "1", "hi"});
    QCOMPARE(r.out, (QStringList{"111 sent ref=1", "111 no delivery report within 1 s"}));
    QCOMPARE(r.code, 1);

    QProcess watch;
    watch.start(QStringLiteral(VORSMS_BINARY), {"watch", "-q", "--history", file, "--port", sim.path()});
    QVERIFY(watch.waitForStarted());
    QString out;
    QDeadlineTimer deadline(15000);
    // Polls stdout in 200 ms steps until a "delivered" line shows up or 15 s pass.
    while (!out.contains("delivered") && !deadline.hasExpired()) {
        watch.waitForReadyRead(200);
        out += QString::fromUtf8(watch.readAllStandardOutput());
    }
    ::kill(pid_t(watch.processId()), SIGTERM);
    QVERIFY(watch.waitForFinished(5000));
    // Picks up whatever watch printed between the last poll and its exit.
    out += QString::fromUtf8(watch.readAllStandardOutput());
    QVERIFY2(QRegularExpression("^111 delivered " + Time + "$", QRegularExpression::MultilineOption)
                 .match(out)
                 .hasMatch(),
             qPrintable(out + watch.readAllStandardError()));

    // The sent message with its late report, and what watch read.
    r = RunVorsms({"history", "--history", file, "--limit", "0"});
    QCOMPARE(r.code, 0);
    const QString shown = r.out.join('\n');
    // The sent entry now shows the delivery that watch matched, so watch wrote the late report
    // into the history that send created.
    QVERIFY2(QRegularExpression("sent to 111 .*: delivered " + Time).match(shown).hasMatch(), qPrintable(shown));
    // Messages that watch read while running are recorded in the same history file.
    QVERIFY2(shown.contains("received from"), qPrintable(shown));
}

QTEST_MAIN(TestVorsmsDelivery)
#include "tst_vorsmsdelivery.moc"
