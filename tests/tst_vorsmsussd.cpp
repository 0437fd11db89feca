// vorsms ussd against the simulated phone: the network's answer in each
// form phones give it (text, GSM 7-bit hex, a Huawei stick's bare packed hex
// to a packed code, UCS-2), a session that waits for a reply answered and
// ended over several runs, the failures said in words with exit 1, in text
// and in JSON; a Ctrl-C that ends the network's session; input refused
// before the port is touched; and the same work through a running watch.
#include "simphoneprocess.h"
#include "vorsmsrun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>

namespace {

// The answer the tests expect when the phone is given no --ussd-answer: the plain, GSM 7-bit and
// Huawei rows, and the last step of the session test.
const QString Balance = QStringLiteral("Your balance is 5.00");

// Checks done() first and gives up only after a failed check once ms have passed. QTest::qWait
// runs the event loop for 10 ms between checks, so a QProcess's output keeps arriving while this
// waits.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// A --json run must print exactly one line. Any other count gives {"lines": n}, which never equals
// an expected object, so the QCOMPARE fails and shows the count. A line that is not JSON gives an
// empty object.
QJsonObject jsonOf(const VorsmsRun &r)
{
    if (r.out.size() != 1)
        return QJsonObject{{"lines", r.out.size()}};
    return QJsonDocument::fromJson(r.out[0].toUtf8()).object();
}

// A null QString, meaning no answer printed, becomes JSON null to match vorsms's null. An empty
// but non-null string stays "".
QJsonValue textOrNull(const QString &text) { return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text); }

// A watch of the port in a runtime folder of its own.
class TWatch {
public:
    // env_ keeps the two variables so that clients run with the same folders and find this watch's
    // socket. They are also merged into the system environment for the watch itself. Started()
    // holds only if "vorsms: watching" reached standard error within 15 s.
    explicit TWatch(const QString &port)
    {
        QDir(dir_.path()).mkdir("run");
        QDir(dir_.path()).mkdir("data");
        env_ = QStringList{"XDG_RUNTIME_DIR=" + dir_.filePath("run"), "XDG_DATA_HOME=" + dir_.filePath("data")};
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString &kv : env_)
            e.insert(kv.section('=', 0, 0), kv.section('=', 1));
        process_.setProcessEnvironment(e);
        process_.start(QStringLiteral(VORSMS_BINARY), {"watch", "--port", port});
        QByteArray err;
        started_ = waitUntil(
            [&] {
                // Accumulated, because each read returns only the bytes that came since the last
                // one; the marker could be split across two reads.
                err += process_.readAllStandardError();
                return err.contains("vorsms: watching");
            },
            15000);
    }
    bool Started() const { return started_; }
    const QStringList &Env() const { return env_; }
    // Sends SIGTERM and returns the watch's exit code, or -1 when it has not finished within 10 s.
    int Stop()
    {
        process_.terminate();
        return process_.waitForFinished(10000) ? process_.exitCode() : -1;
    }

private:
    // Declared before process_, so it is destroyed after it: the watch process is gone before its
    // folders are removed.
    QTemporaryDir dir_;
    QStringList env_;
    QProcess process_;
    bool started_ = false;
};

}  // namespace

class TestVorsmsUssd : public QObject {
    Q_OBJECT
private slots:
    void eachForm_data();
    void eachForm();
    void aSessionAnsweredAndEnded();
    void interruptedWhileWaiting();
    void refusedBeforeThePort_data();
    void refusedBeforeThePort();
    void throughAWatch();
};

void TestVorsmsUssd::eachForm_data()
{
    QTest::addColumn<QStringList>("phone");
    // The phone column holds the simulated phone's options. eachForm puts "--profile instant" in
    // front unless the row names a profile itself.
    QTest::addColumn<QStringList>("extra");    // vorsms's own options
    QTest::addColumn<QString>("answer");       // null: none printed
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");         // in standard error; empty: no complaint
    QTest::addColumn<QString>("written");      // the command in the phone's log

    const QString none;
    // How a code sent as text with scheme 15 appears in the phone's log; every row but the Huawei
    // one expects it.
    const QString asText = QStringLiteral("AT+CUSD=1,\"*100#\",15");
    QTest::newRow("text") << QStringList{} << QStringList{} << Balance << "done" << 0 << "" << asText;
    QTest::newRow("GSM 7-bit packed hex, scheme 15") << QStringList{"--ussd-form", "gsm7hex"} << QStringList{}
                                                     << Balance << "done" << 0 << "" << asText;
    // With the huawei dialect the code itself goes out packed as hex, so this row expects its own
    // written command instead of asText.
    QTest::newRow("Huawei E3372: the code packed, the answer bare hex without a scheme")
        << QStringList{"--profile", "huawei-e3372"} << QStringList{"--dialect", "huawei"} << Balance << "done" << 0
        << "" << QStringLiteral("AT+CUSD=1,\"AA180C3602\",15");
    QTest::newRow("UCS-2, scheme 72")
        << QStringList{"--ussd-form", "ucs2", "--ussd-answer", QString::fromUtf8("Баланс: 5 руб, Grüße")}
        << QStringList{} << QString::fromUtf8("Баланс: 5 руб, Grüße") << "done" << 0 << "" << asText;
    QTest::newRow("a menu: a reply wanted, how to give it said")
        << QStringList{"--ussd-form", "reply-wanted"} << QStringList{} << "1 Balance 2 Bonus" << "reply wanted" << 0
        << "--reply TEXT, or --cancel" << asText;
    QTest::newRow("a refusal after the OK")
        << QStringList{"--ussd-form", "error-after-ok"} << QStringList{} << none << "error" << 1
        << "the network refused '*100#': +CME ERROR: 132 (service option not supported)" << asText;
    QTest::newRow("not supported") << QStringList{"--ussd-form", "not-supported"} << QStringList{} << none
                                   << "not supported" << 1 << "the network does not support '*100#' (+CUSD: 4)"
                                   << asText;
    QTest::newRow("ended by the network") << QStringList{"--ussd-form", "ended"} << QStringList{} << none << "ended"
                                          << 1 << "the USSD session for '*100#' was ended by the network" << asText;
    QTest::newRow("no answer within --wait") << QStringList{"--ussd-form", "none"} << QStringList{"--wait", "1"}
                                             << none << "no answer" << 1
                                             << "no answer from the network to '*100#' within 1 s" << asText;
}

void TestVorsmsUssd::eachForm()
{
    QFETCH(QStringList, phone);
    QFETCH(QStringList, extra);
    QFETCH(QString, answer);
    QFETCH(QString, state);
    QFETCH(int, status);
    QFETCH(QString, said);
    QFETCH(QString, written);
    // Each row runs twice, once as text and once with --json, each on a fresh simulated phone so
    // no session carries over from the first run.
    for (const bool json : {false, true}) {
        SimphoneProcess p(phone.contains("--profile") ? phone : QStringList{"--profile", "instant"} + phone);
        QVERIFY(!p.path().isEmpty());
        QStringList args = QStringList{"ussd", "--port", p.path()} + extra;
        if (json)
            args << "--json";
        args << "*100#";
        const VorsmsRun r = RunVorsms(args);
        QVERIFY2(r.code == status, qPrintable(r.err));
        // When no complaint is expected, standard error may still hold other lines, such as hints.
        // Only lines of the failure forms ("vorsms: the…", "no answer") are ruled out.
        if (!said.isEmpty())
            QVERIFY2(r.err.contains(said), qPrintable(r.err));
        else
            QVERIFY2(!r.err.contains("vorsms: the") && !r.err.contains("no answer"), qPrintable(r.err));
        QVERIFY2(p.log().contains(written), qPrintable(p.log()));
        if (!json) {
            QCOMPARE(r.out, answer.isNull() ? QStringList{} : QStringList{answer});
            continue;
        }
        // "error" must be present exactly when the status is nonzero. Its text is checked, then
        // removed, so the rest must equal code, answer and state alone.
        QJsonObject expected{{"code", "*100#"}, {"answer", textOrNull(answer)}, {"state", state}};
        QJsonObject got = jsonOf(r);
        QCOMPARE(got.contains("error"), status != 0);
        if (status != 0)
            QVERIFY(said.isEmpty() || got.value("error").toString().contains(said));
        got.remove("error");
        QCOMPARE(got, expected);
    }
}

// The network keeps the session between runs: each reply gets the next
// menu, the last the answer; a new session is ended with --cancel.
void TestVorsmsUssd::aSessionAnsweredAndEnded()
{
    // Two menus in turn: the code gets the first, reply "1" gets the second, and reply "2" gets
    // the final answer in the done state.
    SimphoneProcess p({"--profile", "instant", "--ussd-form", "reply-wanted", "--ussd-menu", "1 Balance 2 Bonus",
                       "--ussd-menu", "1 Today 2 This month"});
    QVERIFY(!p.path().isEmpty());
    const VorsmsRun first = RunVorsms({"ussd", "--port", p.path(), "*100#"});
    QVERIFY2(first.code == 0, qPrintable(first.err));
    QCOMPARE(first.out, QStringList{"1 Balance 2 Bonus"});
    // Only --reply is given, with no code; the JSON's "code" is then the reply's text.
    const VorsmsRun second = RunVorsms({"ussd", "--port", p.path(), "--json", "--reply", "1"});
    QVERIFY2(second.code == 0, qPrintable(second.err));
    QCOMPARE(jsonOf(second), (QJsonObject{{"code", "1"}, {"answer", "1 Today 2 This month"}, {"state", "reply wanted"}}));
    const VorsmsRun third = RunVorsms({"ussd", "--port", p.path(), "--reply", "2"});
    QVERIFY2(third.code == 0, qPrintable(third.err));
    QCOMPARE(third.out, QStringList{Balance});
    // Once the session is done, no hint about giving a reply is printed.
    QVERIFY(!third.err.contains("--reply"));

    // A new code after the end starts a new session at the first menu.
    const VorsmsRun again = RunVorsms({"ussd", "--port", p.path(), "*100#"});
    QCOMPARE(again.out, QStringList{"1 Balance 2 Bonus"});
    const VorsmsRun cancel = RunVorsms({"ussd", "--port", p.path(), "--cancel"});
    QVERIFY2(cancel.code == 0, qPrintable(cancel.err));
    QCOMPARE(cancel.out, QStringList{"the USSD session is ended"});
    const QString log = p.log();
    // Replies go to the phone as text with scheme 15, like a code.
    QVERIFY(log.contains("AT+CUSD=1,\"1\",15"));
    QVERIFY(log.contains("AT+CUSD=1,\"2\",15"));
    QVERIFY2(log.contains("USSD session ended"), qPrintable(log));
    // A second --cancel, with the session already ended, still exits 0: code and answer are null
    // and the state is "ended".
    const VorsmsRun cancelJson = RunVorsms({"ussd", "--port", p.path(), "--cancel", "--json"});
    QCOMPARE(cancelJson.code, 0);
    QCOMPARE(jsonOf(cancelJson), (QJsonObject{{"code", QJsonValue::Null}, {"answer", QJsonValue::Null},
                                              {"state", "ended"}}));
}

// Ctrl-C while the network's answer is awaited: the session the network
// may still hold is ended with AT+CUSD=2, and the exit is 130.
void TestVorsmsUssd::interruptedWhileWaiting()
{
    SimphoneProcess p({"--profile", "instant", "--ussd-form", "none"});
    QVERIFY(!p.path().isEmpty());
    QProcess v;
    // Started as a QProcess instead of through RunVorsms, so a signal can reach it while it waits.
    v.start(QStringLiteral(VORSMS_BINARY), {"ussd", "--port", p.path(), "*100#"});
    QByteArray err;
    QVERIFY(waitUntil(
        [&] {
            err += v.readAllStandardError();
            // With no --wait given, the wait it announces is 30 s.
            return err.contains("waiting up to 30 s");
        },
        10000));
    ::kill(pid_t(v.processId()), SIGINT);
    QVERIFY(v.waitForFinished(10000));
    QCOMPARE(v.exitCode(), 130);
    QVERIFY(v.readAllStandardOutput().isEmpty());
    const QString log = p.log();
    // indexOf gives -1 for a missing command, so a missing AT+CUSD=2 fails this check, as does a
    // cancel written before the code.
    QVERIFY2(log.indexOf("AT+CUSD=2") > log.indexOf("AT+CUSD=1,"), qPrintable(log));
}

void TestVorsmsUssd::refusedBeforeThePort_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    const QString oneOf = "ussd takes one of a CODE (*100#), --reply TEXT or --cancel";
    QTest::newRow("nothing to send") << QStringList{} << oneOf;
    QTest::newRow("a code and a reply") << QStringList{"--reply", "1", "*100#"} << oneOf;
    QTest::newRow("a reply and --cancel") << QStringList{"--reply", "1", "--cancel"} << oneOf;
    QTest::newRow("a code and --cancel") << QStringList{"--cancel", "*100#"} << oneOf;
    // Two positional arguments, as when the shell splits "*100 #" at the space.
    QTest::newRow("two codes: the shell split one") << QStringList{"*100", "#"} << "ussd takes one CODE";
    QTest::newRow("an empty code") << QStringList{""} << "the CODE is empty";
    QTest::newRow("an empty reply") << QStringList{"--reply", ""} << "--reply needs a TEXT";
    QTest::newRow("a letter the GSM alphabet lacks") << QStringList{QString::fromUtf8("*100#ж")}
                                                     << "the USSD code has U+0436, which it cannot carry";
    // The CR is the first character the code cannot carry, so the AT command behind it never
    // reaches the phone.
    QTest::newRow("a line end and a command") << QStringList{"*100#\r\nAT+CMGD=1,4"}
                                              << "the USSD code has U+000D, which it cannot carry";
    // 183 digits, one over the limit; a reply is held to the same limit and is named "the USSD
    // code" in the message.
    QTest::newRow("a reply too long") << QStringList{"--reply", QString(183, '1')}
                                      << "the USSD code is longer than 182 characters";
}

void TestVorsmsUssd::refusedBeforeThePort()
{
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    // A phone is started so that its log can show the refusal came before anything was written:
    // exit 2, no output, and no "AT" in the log.
    SimphoneProcess p({"--profile", "instant"});
    QVERIFY(!p.path().isEmpty());
    const VorsmsRun r = RunVorsms(QStringList{"ussd", "--port", p.path()} + args);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY2(!p.log().contains("AT"), qPrintable(p.log()));  // the port never written
}

// A watch holds the port: the code, a reply and the refusal after the OK
// go through it and come back as a direct run prints them.
void TestVorsmsUssd::throughAWatch()
{
    // reply-wanted with no --ussd-menu: the code gets "1 Balance 2 Bonus" and reply "1" gets
    // Balance.
    SimphoneProcess phone({"--profile", "instant", "--ussd-form", "reply-wanted"});
    QVERIFY(!phone.path().isEmpty());
    TWatch watch(phone.path());
    QVERIFY(watch.Started());

    // The watch's environment lets each client find the watch's socket, so the work goes through
    // the watch instead of the port.
    const VorsmsRun menu = RunVorsms({"ussd", "--port", phone.path(), "*100#"}, {}, watch.Env());
    QVERIFY2(menu.code == 0, qPrintable(menu.err));
    QCOMPARE(menu.out, QStringList{"1 Balance 2 Bonus"});
    // The hint on how to reply still reaches the client's standard error through the watch.
    QVERIFY2(menu.err.contains("--reply TEXT"), qPrintable(menu.err));
    const VorsmsRun answer = RunVorsms({"ussd", "--json", "--port", phone.path(), "--reply", "1"}, {}, watch.Env());
    QVERIFY2(answer.code == 0, qPrintable(answer.err));
    QCOMPARE(jsonOf(answer), (QJsonObject{{"code", "1"}, {"answer", Balance}, {"state", "done"}}));
    // The letter is refused with status 2 through the watch too, as in refusedBeforeThePort.
    const VorsmsRun refused = RunVorsms({"ussd", "--port", phone.path(), QString::fromUtf8("*100#ж")}, {}, watch.Env());
    QCOMPARE(refused.code, 2);
    const VorsmsRun cancel = RunVorsms({"ussd", "--port", phone.path(), "--cancel"}, {}, watch.Env());
    QVERIFY2(cancel.code == 0, qPrintable(cancel.err));
    QCOMPARE(cancel.out, QStringList{"the USSD session is ended"});
    // A zero status shows the watch ended normally after serving all of this.
    QCOMPARE(watch.Stop(), 0);
}

QTEST_GUILESS_MAIN(TestVorsmsUssd)
#include "tst_vorsmsussd.moc"
