// vorsms against a simulated phone that is not ready when the port opens
// (silent for seconds, then its boot lines, then its SIM busy) and that
// restarts in the middle: send, list and query wait for it and say once what
// they wait for; one that never becomes ready is exit 2 with the reason; a
// restart ends the command on the line with "the phone restarted" (a message
// whose PDU went out as not known to be sent, never as sent or refused; a
// listing that showed nothing yet asked again);
// a watch sets the phone up again after each restart (with --pin-file, the
// PIN entered again) and reads the messages announced after it.
#include "simphoneprocess.h"
#include "vorsmsrun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <functional>

namespace {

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

// An SMS-DELIVER of text in UCS-2 from +15550100123, centre +15550100999.
QByteArray deliverPdu(const QString &text)
{
    QByteArray ud;
    for (const QChar c : text) {
        ud += char(c.unicode() >> 8);
        ud += char(c.unicode() & 0xFF);
    }
    return "07915155100099F9" "04" "0B915155100021F3" "00" "08" "42305041709080" +
           QByteArray::number(ud.size(), 16).rightJustified(2, '0').toUpper() + ud.toHex().toUpper();
}

// One vorsms process, what it prints gathered as it comes; killed when it goes.
class Running {
public:
    Running(const QStringList &args, const QStringList &env)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString &kv : env)
            e.insert(kv.section('=', 0, 0), kv.section('=', 1));
        process_.setProcessEnvironment(e);
        process_.start(QStringLiteral(VORSMS_BINARY), args);
    }
    ~Running()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    QString Out()
    {
        out_ += process_.readAllStandardOutput();
        return QString::fromUtf8(out_);
    }
    QString Err()
    {
        err_ += process_.readAllStandardError();
        return QString::fromUtf8(err_);
    }
    bool Ended(int ms) { return process_.state() == QProcess::NotRunning || process_.waitForFinished(ms); }
    int Code() const { return process_.exitCode(); }
    void Signal(int number) { ::kill(pid_t(process_.processId()), number); }

private:
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
};

// The manners of a module just plugged in: 7 s of silence (past the first
// command's 5 s), a Quectel's boot lines, then its SIM busy for 2.5 s.
const QStringList Starting{"--boot", "quectel", "--boot-silence", "7000", "--sim-busy", "2500"};

const QString WaitingSilent = "waiting for the phone to be ready (silent so far)";
const QString WaitingBusy = "waiting for the phone to be ready (SIM busy)";

}  // namespace

class TestVorsmsReady : public QObject {
    Q_OBJECT
private slots:
    void waitsForThePhone_data();
    void waitsForThePhone();
    void neverReady_data();
    void neverReady();
    void restartEndsTheCommand_data();
    void restartEndsTheCommand();
    void restartAfterThePdu();
    void watchSurvivesRestarts_data();
    void watchSurvivesRestarts();
    void restartWithANoticeUnread_data();
    void restartWithANoticeUnread();
    void watchUnlocksAfterEachRestart();
    void watchRefusesAnOpenPinFile();
    void watchEndsOnAWrongPin();
};

void TestVorsmsReady::waitsForThePhone_data()
{
    QTest::addColumn<QStringList>("args");  // the port goes after the command
    QTest::addColumn<QString>("out");       // a line of the output

    QTest::newRow("send") << QStringList{"send", "--no-history", "--to", "333", "--no-signature", "hi"}
                          << "333 sent";
    QTest::newRow("list") << QStringList{"list", "--no-history"} << "";
    QTest::newRow("query") << QStringList{"query", "centre"} << "";
}

void TestVorsmsReady::waitsForThePhone()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    SimphoneProcess phone(Starting);
    QVERIFY(!phone.path().isEmpty());
    args.insert(1, "--port");
    args.insert(2, phone.path());
    const VorsmsRun r = RunVorsms(args);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(r.err.count(WaitingSilent), 1);
    QCOMPARE(r.err.count(WaitingBusy), 1);
    if (!out.isEmpty())
        QVERIFY2(r.out.join('\n').contains(out), qPrintable(r.out.join('\n')));
    QVERIFY2(!r.err.contains("restarted"), qPrintable(r.err));
    // AT while silent; no SMS command answered busy was given up on
    QVERIFY(phone.log().contains("rx AT<CR>"));
    QVERIFY(phone.log().contains("SIM busy)"));
}

void TestVorsmsReady::neverReady_data()
{
    QTest::addColumn<QStringList>("phoneArgs");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err");

    QTest::newRow("silent: no phone there")
        << QStringList{"--boot-silence", "600000"} << QStringList{"list", "--ready-wait", "2", "--no-history"}
        << "is it on, and is this its port?";
    QTest::newRow("its SIM busy for good")
        << QStringList{"--sim-busy", "600000"} << QStringList{"query", "centre"}
        << "the phone is not ready: its SIM stayed busy for 30 s (AT+CSCA? was answered +CME ERROR: 14";
}

void TestVorsmsReady::neverReady()
{
    QFETCH(QStringList, phoneArgs);
    QFETCH(QStringList, args);
    QFETCH(QString, err);
    SimphoneProcess phone(phoneArgs);
    QVERIFY(!phone.path().isEmpty());
    args.insert(1, "--port");
    args.insert(2, phone.path());
    QElapsedTimer clock;
    clock.start();
    const VorsmsRun r = RunVorsms(args, {}, {}, false, 60000);
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    QVERIFY2(clock.elapsed() < 45000, qPrintable(QString::number(clock.elapsed())));
}

void TestVorsmsReady::restartEndsTheCommand_data()
{
    QTest::addColumn<QStringList>("phoneArgs");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QString>("err");

    const QStringList restartAfter2{"--boot", "quectel", "--restart-after", "2"};
    // After the phone's second answer: AT+CMGF=0, then the first message.
    QTest::newRow("send: the message after the restart not sent")
        << restartAfter2 << QStringList{"send", "--no-history", "--to", "333", "--to", "444", "--no-signature", "hi"}
        << 1 << QStringList{"333 sent ref=1", "444 not sent: the phone restarted"} << "The send stopped there.";
    // AT+CMGF=0, AT+CPMS?, then AT+CMGL goes to the restarted phone: the
    // listing is asked again.
    QTest::newRow("list: asked again of the restarted phone, shown once")
        << restartAfter2 << QStringList{"list", "--no-history"} << 0
        << QStringList{"index: 1", "status: read", "from: +15550100123 (international)", "centre: +15550100999",
                       "time: 2024-03-05T14:07:09+02:00", "encoding: ucs2", "parts: 1/1", "text: stored"}
        << "the phone restarted; asking again";
    QTest::newRow("list: a phone that keeps restarting")
        << QStringList{"--boot", "quectel", "--restart-after", "2", "--restart-after", "4", "--restart-after", "6",
                       "--restart-after", "8"}
        << QStringList{"list", "--no-history"} << 1 << QStringList{} << "the phone restarted again";
}

void TestVorsmsReady::restartEndsTheCommand()
{
    QFETCH(QStringList, phoneArgs);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QStringList, out);
    QFETCH(QString, err);
    QTemporaryDir dir;
    QFile inbox(dir.filePath("inbox"));
    QVERIFY(inbox.open(QIODevice::WriteOnly));
    inbox.write("1," + deliverPdu("stored") + "\n");
    inbox.close();
    SimphoneProcess phone(phoneArgs << "--inbox" << inbox.fileName());
    QVERIFY(!phone.path().isEmpty());
    args.insert(1, "--port");
    args.insert(2, phone.path());
    const VorsmsRun r = RunVorsms(args);
    QCOMPARE(r.code, code);
    QCOMPARE(r.out, out);
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
}

// The phone restarts while the network's answer to a message is awaited.
void TestVorsmsReady::restartAfterThePdu()
{
    SimphoneProcess phone({"--boot", "quectel", "--result-delay", "3000"});
    QVERIFY(!phone.path().isEmpty());
    Running send({"send", "--no-history", "--port", phone.path(), "--to", "333", "--to", "444", "--no-signature",
                  "hi"},
                 {});
    QVERIFY2(waitUntil([&] { return send.Err().contains("waiting for the network"); }, 10000), qPrintable(send.Err()));
    phone.restart();
    QVERIFY(send.Ended(15000));
    QCOMPARE(send.Code(), 1);
    const QString out = send.Out();
    QVERIFY2(out.contains("333 ") && out.contains("the phone restarted before the phone answered "
                                                  "(it may or may not have been sent)"),
             qPrintable(out));
    QVERIFY2(out.contains("444 not sent: the phone restarted"), qPrintable(out));
    QVERIFY2(!out.contains("333 sent") && !out.contains("refused"), qPrintable(out));
    QCOMPARE(phone.log().count("rx AT+CMGS="), 1);
}

void TestVorsmsReady::watchSurvivesRestarts_data()
{
    QTest::addColumn<QString>("restartAfter");  // the watch's line after which the phone restarts
    QTest::addColumn<int>("watching");          // "watching" lines then
    QTest::addColumn<int>("setUps");            // AT+CNMI lines the phone gets

    QTest::newRow("once it watches") << "watching " << 2 << 2;
    QTest::newRow("while it waits for the SIM") << WaitingBusy << 1 << 1;
}

void TestVorsmsReady::watchSurvivesRestarts()
{
    QFETCH(QString, restartAfter);
    QFETCH(int, watching);
    QFETCH(int, setUps);
    QTemporaryDir dir;
    QFile arrivals(dir.filePath("arrivals"));
    QVERIFY(arrivals.open(QIODevice::WriteOnly));
    arrivals.write(deliverPdu("after the restart") + "\n");
    arrivals.close();
    SimphoneProcess phone({"--boot", "quectel", "--boot-silence", "1000", "--sim-busy", "2000", "--arrivals",
                           arrivals.fileName(), "--first-arrival", "10000"});
    QVERIFY(!phone.path().isEmpty());
    QDir(dir.path()).mkdir("run");
    const QStringList env{"XDG_RUNTIME_DIR=" + dir.filePath("run")};
    Running watch({"watch", "--no-history", "--port", phone.path()}, env);
    QVERIFY2(waitUntil([&] { return watch.Err().contains(restartAfter); }, 15000), qPrintable(watch.Err()));
    phone.restart();
    QVERIFY2(waitUntil([&] { return watch.Err().count("watching ") == watching; }, 15000), qPrintable(watch.Err()));
    QVERIFY(watch.Err().contains("the phone restarted; setting it up again"));
    // Another command's work is still taken
    const VorsmsRun query = RunVorsms({"query", "--port", phone.path(), "model"}, {}, env);
    QVERIFY2(query.code == 0, qPrintable(query.err));
    QVERIFY2(waitUntil([&] { return watch.Out().contains("text: after the restart"); }, 15000),
             qPrintable(watch.Out() + watch.Err() + phone.log()));
    watch.Signal(SIGTERM);
    QVERIFY(watch.Ended(5000));
    QCOMPARE(phone.log().count("rx AT+CNMI=2,1,0,1,0<CR>"), setUps);
    QCOMPARE(phone.log().count("rx AT+GMM<CR>"), 1);  // the query ran through the watch, once
}

void TestVorsmsReady::restartWithANoticeUnread_data()
{
    QTest::addColumn<int>("count");  // messages announced together

    QTest::newRow("its read on the line") << 1;
    QTest::newRow("a second read waiting behind it") << 2;
}

// The phone restarts while the AT+CMGR of a +CMTI waits for its answer (and
// the read of a second notice waits its turn): the clients' work is not
// held by the lost read, the messages are read after the restart, each
// printed and recorded once, and SIGTERM ends the watch at once.
void TestVorsmsReady::restartWithANoticeUnread()
{
    QFETCH(int, count);
    QTemporaryDir dir;
    QFile arrivals(dir.filePath("arrivals"));
    QVERIFY(arrivals.open(QIODevice::WriteOnly));
    QStringList texts;
    for (int i = 1; i <= count; ++i) {
        texts << QStringLiteral("unread at the restart %1").arg(i);
        arrivals.write(deliverPdu(texts.back()) + "\n");
    }
    arrivals.close();
    // Each answer 400 ms late: the read is on the line long enough.
    SimphoneProcess phone({"--boot", "quectel", "--reply-delay", "400", "--arrivals", arrivals.fileName(),
                           "--first-arrival", "9000", "--arrival-every", "1"});
    QVERIFY(!phone.path().isEmpty());
    QDir(dir.path()).mkdir("run");
    const QStringList env{"XDG_RUNTIME_DIR=" + dir.filePath("run")};
    const QString history = dir.filePath("history.sqlite");
    Running watch({"watch", "--history", history, "--port", phone.path()}, env);
    QVERIFY2(waitUntil([&] { return watch.Err().contains("watching "); }, 15000), qPrintable(watch.Err()));
    QVERIFY2(!phone.log().contains("+CMTI"), qPrintable(phone.log()));  // announced once it watches
    const QRegularExpression readOnTheLine(R"(\+CMTI: "SM",\d+[\s\S]*rx AT\+CMGR=\d+<CR>)");
    QVERIFY2(waitUntil([&] { return readOnTheLine.match(phone.log()).hasMatch(); }, 15000), qPrintable(phone.log()));
    phone.restart();
    QVERIFY2(waitUntil([&] { return watch.Err().count("watching ") == 2; }, 20000),
             qPrintable(watch.Err() + phone.log()));
    // A client's work through the watch is not held by the read lost
    const VorsmsRun query = RunVorsms({"query", "--port", phone.path(), "model"}, {}, env, false, 20000);
    QVERIFY2(query.code == 0, qPrintable(query.err + watch.Err()));
    QVERIFY2(waitUntil([&] { return texts.count() == int(std::count_if(texts.begin(), texts.end(), [&](const QString &t) {
                                        return watch.Out().contains("text: " + t);
                                    })); },
                       15000),
             qPrintable(watch.Out() + watch.Err() + phone.log()));
    // Read after the restart, by the listing that follows it.
    const QString log = phone.log();
    const int restarted = log.indexOf("restart (");
    QVERIFY(restarted > 0);
    QVERIFY2(log.indexOf("rx AT+CMGL=4<CR>", restarted) > restarted, qPrintable(log.mid(restarted)));
    QElapsedTimer clock;
    clock.start();
    watch.Signal(SIGTERM);
    QVERIFY(watch.Ended(5000));
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(watch.Code() == 0, qPrintable(watch.Err()));
    for (const QString &t : texts)
        QCOMPARE(watch.Out().count("text: " + t), 1);
    // Each recorded once: a list of the history shows it once
    const VorsmsRun recorded = RunVorsms({"history", "--history", history});
    for (const QString &t : texts)
        QVERIFY2(recorded.out.join('\n').count(t) == 1, qPrintable(recorded.out.join('\n') + recorded.err));
}

void TestVorsmsReady::watchUnlocksAfterEachRestart()
{
    QTemporaryDir dir;
    QFile pin(dir.filePath("pin"));
    QVERIFY(pin.open(QIODevice::WriteOnly));
    pin.write("4711\n");
    pin.close();
    QVERIFY(pin.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    QFile arrivals(dir.filePath("arrivals"));
    QVERIFY(arrivals.open(QIODevice::WriteOnly));
    arrivals.write(deliverPdu("unlocked again") + "\n");
    arrivals.close();
    SimphoneProcess phone({"--boot", "quectel", "--pin", "4711", "--arrivals", arrivals.fileName(),
                           "--first-arrival", "6000"});
    QVERIFY(!phone.path().isEmpty());
    QDir(dir.path()).mkdir("run");
    Running watch({"watch", "--no-history", "--port", phone.path(), "--pin-file", pin.fileName()},
                  {"XDG_RUNTIME_DIR=" + dir.filePath("run")});
    QVERIFY2(waitUntil([&] { return watch.Err().contains("watching "); }, 15000), qPrintable(watch.Err()));
    phone.restart();
    QVERIFY2(waitUntil([&] { return watch.Out().contains("text: unlocked again"); }, 15000),
             qPrintable(watch.Out() + watch.Err()));
    watch.Signal(SIGTERM);
    QVERIFY(watch.Ended(5000));
    const QString log = phone.log();
    QCOMPARE(log.count("rx AT+CPIN=\"****\"<CR>"), 2);
    QVERIFY(!watch.Out().contains("4711") && !watch.Err().contains("4711"));
    QVERIFY(!log.contains("4711"));
}

void TestVorsmsReady::watchRefusesAnOpenPinFile()
{
    QTemporaryDir dir;
    QFile pin(dir.filePath("pin"));
    QVERIFY(pin.open(QIODevice::WriteOnly));
    pin.write("4711\n");
    pin.close();
    QVERIFY(pin.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    SimphoneProcess phone({"--pin", "4711"});
    QVERIFY(!phone.path().isEmpty());
    const VorsmsRun r = RunVorsms({"watch", "--no-history", "--port", phone.path(), "--pin-file", pin.fileName()});
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("may be read by others (mode 0604): make it 0600"), qPrintable(r.err));
    QVERIFY(!phone.log().contains("rx AT"));  // the port untouched
}

// A wrong PIN is entered once, never again: the watch ends with the tries left.
void TestVorsmsReady::watchEndsOnAWrongPin()
{
    QTemporaryDir dir;
    QFile pin(dir.filePath("pin"));
    QVERIFY(pin.open(QIODevice::WriteOnly));
    pin.write("1111\n");
    pin.close();
    QVERIFY(pin.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    SimphoneProcess phone({"--pin", "4711"});
    QVERIFY(!phone.path().isEmpty());
    QDir(dir.path()).mkdir("run");
    const VorsmsRun r = RunVorsms({"watch", "--no-history", "--port", phone.path(), "--pin-file", pin.fileName()},
                                  {}, {"XDG_RUNTIME_DIR=" + dir.filePath("run")}, false, 20000);
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QStringList{"wrong PIN: 2 tries left"});
    QVERIFY2(!r.err.contains("watching "), qPrintable(r.err));
    QCOMPARE(phone.log().count("rx AT+CPIN=\"****\"<CR>"), 1);
    QVERIFY(!r.err.contains("1111") && !phone.log().contains("1111"));
}

QTEST_GUILESS_MAIN(TestVorsmsReady)
#include "tst_vorsmsready.moc"
