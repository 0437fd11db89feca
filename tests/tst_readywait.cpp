// The command driver's wait for a phone that is not ready, over a phone
// played here on a clock moved by hand: a ready phone is asked only the
// commands given; a silent one is tried with AT once a second for the ready
// wait, then its command goes out again; a SIM-busy answer has its command
// asked again after a pause for up to 30 s, and other refusals are answers;
// what is waited for is told each time; a boot line once the phone has
// answered ends the command on the line as a restart, while the boot lines
// of one start are no restart.
#include <QtTest>

#include "commanddriver.h"

namespace {

// The phone: silent until silentUntil (then its boot lines), busy SIM
// answers until busyUntil, a restart at restartAt (silent for 500 ms, then
// its boot line, then busy for busyAfterRestart). Echo off; every answer
// 10 ms after the line.
struct TPlayedPhone {
    TMillis silentUntil = 0;
    QStringList bootLines;  // at silentUntil, and after a restart
    TMillis busyUntil = 0;
    QString busyAnswer = "+CME ERROR: 14";
    TMillis restartAt = -1;
    TMillis busyAfterRestart = 0;
    QStringList laterLines;  // sent on their own at 2000 ms
};

struct TRun {
    QStringList writes;
    QStringList answers;
    QStringList waits;
    int restarts = 0;
};

const char *endName(TCommandAnswer::TEnd end)
{
    using E = TCommandAnswer::TEnd;
    switch (end) {
    case E::Final: return "final";
    case E::TimedOut: return "timed out";
    case E::NoPrompt: return "no prompt";
    case E::WriteFailed: return "write failed";
    case E::LinkLost: return "link lost";
    case E::Restarted: return "restarted";
    }
    return "?";
}

TRun runAgainst(TPlayedPhone phone, const QStringList &commands, TMillis readyWait)
{
    TMillis now = 0;
    TRun run;
    std::vector<std::pair<TMillis, std::string>> due;  // what the phone says, when
    const auto say = [&](TMillis at, const QString &line) {
        due.emplace_back(at, ("\r\n" + line + "\r\n").toStdString());
    };
    for (const QString &l : phone.bootLines)
        say(phone.silentUntil, l);
    for (const QString &l : phone.laterLines)
        say(2000, l);
    TMillis silentUntil = phone.silentUntil;
    TMillis busyUntil = phone.busyUntil;
    TCommandDriver driver(
        [&](const std::string &bytes) {
            std::string line = bytes;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            run.writes << QString::fromStdString(line);
            if (now < silentUntil)
                return;  // still starting: nothing taken
            const QString answer = line == "AT" ? "OK" : now < busyUntil ? phone.busyAnswer : "OK";
            say(now + 10, answer);
        },
        [&] { return now; });
    driver.OnWaiting = [&](TReadyWaitFor what) { run.waits << (what == TReadyWaitFor::Sim ? "SIM" : "answer"); };
    driver.OnRestarted = [&] { ++run.restarts; };
    TReadyTimes times;
    times.silence = readyWait;
    driver.AwaitReady(times);
    int open = int(commands.size());
    for (const QString &c : commands) {
        TCommandRequest r;
        r.line = c.toStdString();
        r.done = [&run, &open, c](const TCommandAnswer &a) {
            run.answers << c + " -> " +
                               (a.end == TCommandAnswer::TEnd::Final ? QString::fromStdString(a.final.line)
                                                                     : QString::fromLatin1(endName(a.end)));
            --open;
        };
        driver.Queue(std::move(r));
    }
    for (; open > 0 && now < 120000; now += 5) {
        if (phone.restartAt >= 0 && now >= phone.restartAt) {
            phone.restartAt = -1;
            due.clear();  // what it was about to say is gone with it
            silentUntil = now + 500;
            busyUntil = silentUntil + phone.busyAfterRestart;
            for (const QString &l : phone.bootLines)
                say(silentUntil, l);
        }
        for (std::size_t i = 0; i < due.size();) {
            if (due[i].first > now) {
                ++i;
                continue;
            }
            const std::string bytes = due[i].second;
            due.erase(due.begin() + std::ptrdiff_t(i));
            driver.Feed(bytes);
        }
        driver.OnTime();
    }
    return run;
}

}  // namespace

class TestReadyWait : public QObject {
    Q_OBJECT
private slots:
    void waitsForThePhone_data();
    void waitsForThePhone();
};

void TestReadyWait::waitsForThePhone_data()
{
    QTest::addColumn<int>("silentMs");
    QTest::addColumn<QStringList>("bootLines");
    QTest::addColumn<int>("busyMs");
    QTest::addColumn<QString>("busyAnswer");
    QTest::addColumn<int>("restartAt");  // -1: none
    QTest::addColumn<QStringList>("laterLines");
    QTest::addColumn<int>("readyWaitMs");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("waits");
    QTest::addColumn<int>("restarts");

    const QStringList none;
    const QString busy = "+CME ERROR: 14";
    const QStringList mode{"AT+CMGF=0"};
    QTest::newRow("a ready phone: its commands and nothing else")
        << 0 << none << 0 << busy << -1 << none << 20000 << QStringList{"AT+CMGF=0", "AT+CPMS?"}
        << QStringList{"AT+CMGF=0", "AT+CPMS?"} << QStringList{"AT+CMGF=0 -> OK", "AT+CPMS? -> OK"} << none << 0;
    // The first command has 5 s, for a phone busy with another program's
    // command; then AT each second.
    QTest::newRow("silent 7.5 s: AT once a second, then the command again")
        << 7500 << QStringList{"RDY"} << 0 << busy << -1 << none << 20000 << mode
        << QStringList{"AT+CMGF=0", "AT", "AT", "AT", "AT+CMGF=0"} << QStringList{"AT+CMGF=0 -> OK"}
        << QStringList{"answer", "answer", "answer"} << 0;
    QTest::newRow("silent 2.5 s: the command again a second after the boot lines")
        << 2500 << QStringList{"RDY"} << 0 << busy << -1 << none << 20000 << mode
        << QStringList{"AT+CMGF=0", "AT+CMGF=0"} << QStringList{"AT+CMGF=0 -> OK"} << none << 0;
    QTest::newRow("silent, then boot lines: the command again at once")
        << 300 << QStringList{"RDY", "+CFUN: 1"} << 0 << busy << -1 << none << 20000 << mode
        << QStringList{"AT+CMGF=0", "AT+CMGF=0"} << QStringList{"AT+CMGF=0 -> OK"} << none << 0;
    QTest::newRow("never a word: given up once the ready wait is over")
        << 1000000 << none << 0 << busy << -1 << none << 8000 << mode
        << QStringList{"AT+CMGF=0", "AT", "AT", "AT", "AT+CMGF=0"} << QStringList{"AT+CMGF=0 -> timed out"}
        << QStringList{"answer", "answer", "answer"} << 0;
    QTest::newRow("a ready wait shorter than the first command's")
        << 1000000 << none << 0 << busy << -1 << none << 2000 << mode << mode
        << QStringList{"AT+CMGF=0 -> timed out"} << none << 0;
    QTest::newRow("SIM busy 2.5 s: the command again after each pause")
        << 0 << none << 2500 << busy << -1 << none << 20000 << mode
        << QStringList{"AT+CMGF=0", "AT+CMGF=0", "AT+CMGF=0", "AT+CMGF=0"} << QStringList{"AT+CMGF=0 -> OK"}
        << QStringList{"SIM", "SIM", "SIM"} << 0;
    QTest::newRow("SIM busy as +CMS ERROR: 314")
        << 0 << none << 1500 << "+CMS ERROR: 314" << -1 << none << 20000 << mode
        << QStringList{"AT+CMGF=0", "AT+CMGF=0", "AT+CMGF=0"} << QStringList{"AT+CMGF=0 -> OK"}
        << QStringList{"SIM", "SIM"} << 0;
    QTest::newRow("SIM busy in words (AT+CMEE=2)")
        << 0 << none << 500 << "+CME ERROR: SIM busy" << -1 << none << 20000 << mode
        << QStringList{"AT+CMGF=0", "AT+CMGF=0"} << QStringList{"AT+CMGF=0 -> OK"} << QStringList{"SIM"} << 0;
    QTest::newRow("SIM busy past 30 s: the busy answer is the answer")
        << 0 << none << 100000 << busy << -1 << none << 20000 << mode << QStringList(31, "AT+CMGF=0")
        << QStringList{"AT+CMGF=0 -> +CME ERROR: 14"} << QStringList(30, "SIM") << 0;
    QTest::newRow("another refusal is no busy SIM")
        << 0 << none << 5000 << "+CME ERROR: 10" << -1 << none << 20000 << mode << mode
        << QStringList{"AT+CMGF=0 -> +CME ERROR: 10"} << none << 0;
    QTest::newRow("a plain ERROR is an answer")
        << 0 << none << 5000 << "ERROR" << -1 << none << 20000 << mode << mode
        << QStringList{"AT+CMGF=0 -> ERROR"} << none << 0;
    // The second command goes out as the phone restarts, which takes it not.
    QTest::newRow("a restart: the command on the line ends, the next goes on")
        << 0 << QStringList{"RDY"} << 0 << busy << 15 << none << 20000
        << QStringList{"AT+CMGF=0", "AT+CMGL=4", "AT+CPMS?"}
        << QStringList{"AT+CMGF=0", "AT+CMGL=4", "AT+CPMS?"}
        << QStringList{"AT+CMGF=0 -> OK", "AT+CMGL=4 -> restarted", "AT+CPMS? -> OK"} << none << 1;
    QTest::newRow("a restart, then its SIM busy: waited for again")
        << 0 << QStringList{"^SYSSTART"} << 0 << busy << 15 << none << 20000
        << QStringList{"AT+CMGF=0", "AT+CMGL=4", "AT+CMGF=0"}
        << QStringList{"AT+CMGF=0", "AT+CMGL=4", "AT+CMGF=0"}
        << QStringList{"AT+CMGF=0 -> OK", "AT+CMGL=4 -> restarted", "AT+CMGF=0 -> OK"} << none << 1;
    QTest::newRow("boot lines of the start before any answer: no restart")
        << 200 << QStringList{"RDY", "SMS Ready"} << 0 << busy << -1 << none << 20000 << mode
        << QStringList{"AT+CMGF=0", "AT+CMGF=0"} << QStringList{"AT+CMGF=0 -> OK"} << none << 0;
    QTest::newRow("a later boot line of the same start: no restart")
        << 200 << QStringList{"RDY"} << 3000 << busy << -1 << QStringList{"SMS Ready"} << 20000 << mode
        << QStringList{"AT+CMGF=0", "AT+CMGF=0", "AT+CMGF=0", "AT+CMGF=0"}
        << QStringList{"AT+CMGF=0 -> OK"} << QStringList{"SIM", "SIM"} << 0;
    QTest::newRow("a status line is no restart")
        << 0 << none << 0 << busy << -1 << QStringList{"+QIND: SMS DONE", "+CPIN: READY"} << 20000
        << QStringList{"AT+CMGF=0"} << mode << QStringList{"AT+CMGF=0 -> OK"} << none << 0;
}

void TestReadyWait::waitsForThePhone()
{
    QFETCH(int, silentMs);
    QFETCH(QStringList, bootLines);
    QFETCH(int, busyMs);
    QFETCH(QString, busyAnswer);
    QFETCH(int, restartAt);
    QFETCH(QStringList, laterLines);
    QFETCH(int, readyWaitMs);
    QFETCH(QStringList, commands);
    TPlayedPhone phone;
    phone.silentUntil = silentMs;
    phone.bootLines = bootLines;
    phone.busyUntil = busyMs;
    phone.busyAnswer = busyAnswer;
    phone.restartAt = restartAt;
    phone.laterLines = laterLines;
    const TRun run = runAgainst(phone, commands, readyWaitMs);
    QTEST(run.writes, "writes");
    QTEST(run.answers, "answers");
    QTEST(run.waits, "waits");
    QTEST(run.restarts, "restarts");
}

QTEST_APPLESS_MAIN(TestReadyWait)
#include "tst_readywait.moc"
