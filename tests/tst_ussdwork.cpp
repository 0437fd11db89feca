// vorsms ussd's work in this process over a scripted phone and a clock
// moved on by hand, for the manners the simulated phone has none of: the
// +CUSD inside the command's own answer, the states TS 27.007 gives beyond
// the usual ones, a malformed or odd +CUSD, a stray OK before the answer, a
// refusal of the command itself, a SIM that wants its PIN, and the default
// wait running out to the millisecond.
#include <QtTest>

#include "scriptedmodem.h"
#include "ussdcommand.h"
#include "workrequest.h"

namespace {

TWorkRequest ussdRequest()
{
    TWorkRequest r;
    r.kind = TWorkRequest::TKind::Ussd;
    r.ussd.code = "*100#";
    r.quiet = true;  // no "waiting up to" line
    return r;
}

const std::string Command = "AT+CUSD=1,\"*100#\",15";

}  // namespace

class TestUssdWork : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void defaultWaitRunsOut();
};

void TestUssdWork::answers_data()
{
    QTest::addColumn<QByteArray>("answer");  // the phone's answer to the command
    QTest::addColumn<QByteArray>("later");   // said 500 ms after it; empty: nothing
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<int>("status");

    QTest::newRow("+CUSD before the OK, in the command's answer")
        << QByteArray("\r\n+CUSD: 0,\"Your balance is 5.00\",15\r\n\r\nOK\r\n") << QByteArray()
        << QStringList{"out: Your balance is 5.00"} << 0;
    QTest::newRow("a stray OK before the answer changes nothing")
        << QByteArray(Ok.c_str()) << QByteArray("\r\nOK\r\n\r\n+CUSD: 0,\"Hi\",15\r\n")
        << QStringList{"out: Hi"} << 0;
    QTest::newRow("ended with its last text: the text is the answer")
        << QByteArray(Ok.c_str()) << QByteArray("\r\n+CUSD: 2,\"Your balance is 5.00\",15\r\n")
        << QStringList{"out: Your balance is 5.00"} << 0;
    QTest::newRow("another client took it")
        << QByteArray(Ok.c_str()) << QByteArray("\r\n+CUSD: 3\r\n")
        << QStringList{"err: vorsms: another client of the phone took the answer to '*100#'"} << 1;
    QTest::newRow("the network timed out")
        << QByteArray(Ok.c_str()) << QByteArray("\r\n+CUSD: 5\r\n")
        << QStringList{"err: vorsms: the network took too long with '*100#' (+CUSD: 5)"} << 1;
    QTest::newRow("an <m> TS 27.007 lacks")
        << QByteArray(Ok.c_str()) << QByteArray("\r\n+CUSD: 7,\"x\",15\r\n")
        << QStringList{"err: vorsms: the phone's answer to '*100#' is not one TS 27.007 knows: +CUSD: 7"} << 1;
    QTest::newRow("a +CUSD that cannot be read")
        << QByteArray(Ok.c_str()) << QByteArray("\r\n+CUSD: x,\"Hi\"\r\n")
        << QStringList{"err: vorsms: the phone's answer to '*100#' cannot be read: +CUSD: x,\"Hi\""} << 1;
    QTest::newRow("a quote left open: the text and a note")
        << QByteArray(Ok.c_str()) << QByteArray("\r\n+CUSD: 0,\"Your balance\r\n")
        << QStringList{"out: Your balance"} << 0;
    QTest::newRow("control characters in the answer shown escaped")
        << QByteArray(Ok.c_str()) << QByteArray("\r\n+CUSD: 0,\"001B005B0032004A0048\",72\r\n")
        << QStringList{"out: \\x1b[2JH"} << 0;
    QTest::newRow("the command refused")
        << QByteArray("\r\nERROR\r\n") << QByteArray()
        << QStringList{"err: vorsms: the phone refused '*100#': ERROR"} << 1;
    QTest::newRow("a SIM that wants its PIN")
        << QByteArray("\r\n+CME ERROR: 11\r\n") << QByteArray()
        << QStringList{"err: vorsms: the SIM wants its PIN: vorsms pin --port /dev/ttyTEST"} << 2;
}

void TestUssdWork::answers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, later);
    QFETCH(QStringList, printed);
    QFETCH(int, status);
    TScriptedModem modem;
    modem.phone.Script({{Command, answer.toStdString()}});
    TWorkShared shared;
    shared.port = "/dev/ttyTEST";
    const std::unique_ptr<TWork> work = UssdEntry.start(ussdRequest(), modem.work, shared);
    modem.clock.Advance(100);
    if (!later.isEmpty())
        modem.phone.Say(later.toStdString(), 500);
    modem.clock.Advance(1000);
    QCOMPARE(modem.console.lines, printed);
    QCOMPARE(modem.status.value_or(-1), status);
    QCOMPARE(modem.Written(), QStringList{QString::fromStdString(Command) + "<CR>"});
}

// Nothing after the OK: the work waits 30 s and not a moment less, then
// says so; an answer after that is taken for nothing.
void TestUssdWork::defaultWaitRunsOut()
{
    TScriptedModem modem;
    modem.phone.Script({{Command, Ok}});
    TWorkShared shared;
    shared.port = "/dev/ttyTEST";
    const std::unique_ptr<TWork> work = UssdEntry.start(ussdRequest(), modem.work, shared);
    modem.clock.Advance(29999);
    QVERIFY(!modem.status);
    modem.clock.Advance(1);
    QCOMPARE(modem.status.value_or(-1), 1);
    modem.phone.Say("\r\n+CUSD: 0,\"late\",15\r\n");
    modem.clock.Advance(100);
    QCOMPARE(modem.console.lines, QStringList{"err: vorsms: no answer from the network to '*100#' within 30 s"});
}

QTEST_GUILESS_MAIN(TestUssdWork)
#include "tst_ussdwork.moc"
