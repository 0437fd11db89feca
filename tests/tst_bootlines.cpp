// The start-up lines of LTE-era modules in each dialect: which mean a
// restart, which that the family takes commands, which only that a part is
// ready; each kept out of any other command's answer in every dialect, and
// the driver hearing them wherever they fall.
#include <QtTest>

#include "bootlines.h"
#include "commanddriver.h"
#include "dialects.h"

namespace {

// "restart ready", "status", or "-" for no start-up line.
QString shown(const TBootLine &b)
{
    // A line that is no start-up line shows "-" and its restart and ready flags are not looked at.
    if (!b.startup)
        return "-";
    QStringList kinds;
    // Restart is listed before ready, so a line with both shows "restart ready", as in the SIMCom
    // "SMS Ready" row.
    if (b.restart)
        kinds << "restart";
    if (b.ready)
        kinds << "ready";
    // A start-up line with neither flag is "status", e.g. "+CFUN: 1" under the generic dialect.
    return kinds.isEmpty() ? "status" : kinds.join(' ');
}

// Every start-up line the families are known to send, as they write them.
const char *const StartupLines[] = {
    "RDY",          "APP RDY",          "+CFUN: 1",          "+CPIN: READY", "+QUSIM: 1",   "+QIND: SMS DONE",
    "+QIND: PB DONE", "PB DONE",        "SMS DONE",          "SMS Ready",    "Call Ready",  "*ATREADY: 1",
    "^SYSSTART",    "+AT: READY",       "+PBREADY",          "+SIM READY",   "#QSS: 3",     "#QSS:0,3",
    "#QSS: 0, 3",   "+NITZ: 26/12/17,14:34:21+04,0",
};

}  // namespace

// Data-driven QtTest cases: each *_data slot fills rows that QtTest runs through the slot of the
// same name.
class TestBootLines : public QObject {
    Q_OBJECT
private slots:
    void readsTheLine_data();
    void readsTheLine();
    void neverPartOfAnotherAnswer_data();
    void neverPartOfAnotherAnswer();
    void driverHearsThemInsideAnswers();
};

// Each row holds a data tag, a dialect name, the line without its CR LF, and the expected text of
// shown().
void TestBootLines::readsTheLine_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("kind");
    struct Row {
        const char *name, *dialect, *line, *kind;
    };
    const Row rows[] = {
        // Any device: the restarts known whatever the family, no ready line.
        {"Quectel and SIMCom restart", "generic", "RDY", "restart"},
        {"Cinterion restart", "generic", "^SYSSTART", "restart"},
        {"SIMCom A76xx restart", "generic", "*ATREADY: 1", "restart"},
        {"u-blox restart", "generic", "+AT: READY", "restart"},
        {"u-blox restart, no blank", "generic", "+AT:READY", "restart"},
        {"SIMCom SIM800 restart", "generic", "SMS Ready", "restart"},
        {"a restart with blanks", "generic", " RDY\t ", "restart"},
        {"Quectel application up", "generic", "APP RDY", "status"},
        {"radio on", "generic", "+CFUN: 1", "status"},
        {"SIM ready", "generic", "+CPIN: READY", "status"},
        {"SIM wants its PIN", "generic", "+CPIN: SIM PIN", "status"},
        {"Quectel USIM", "generic", "+QUSIM: 1", "status"},
        {"Quectel messages", "generic", "+QIND: SMS DONE", "status"},
        {"Quectel phone book", "generic", "+QIND: PB DONE", "status"},
        {"SIMCom phone book", "generic", "PB DONE", "status"},
        {"SIMCom messages", "generic", "SMS DONE", "status"},
        {"SIMCom calls", "generic", "Call Ready", "status"},
        {"u-blox phone book", "generic", "+PBREADY", "status"},
        {"Fibocom SIM", "generic", "+SIM READY", "status"},
        {"Telit SIM", "generic", "#QSS: 3", "status"},
        {"network time", "generic", "+NITZ: 26/12/17,14:34:21+04,0", "status"},
        // The families' own ready lines.
        {"Quectel: messages ready", "quectel", "+QIND: SMS DONE", "ready"},
        {"Quectel: messages ready, no blank", "quectel", "+QIND:SMS DONE", "ready"},
        {"Quectel: phone book only", "quectel", "+QIND: PB DONE", "status"},
        {"Quectel: restart", "quectel", "RDY", "restart"},
        {"SIMCom: messages ready", "simcom", "SMS DONE", "ready"},
        {"SIMCom: SMS Ready, a restart and ready", "simcom", "SMS Ready", "restart ready"},
        {"SIMCom: phone book only", "simcom", "PB DONE", "status"},
        {"Cinterion: started and ready", "cinterion", "^SYSSTART", "restart ready"},
        {"u-blox: started and ready", "ublox", "+AT: READY", "restart ready"},
        {"u-blox: phone book", "ublox", "+PBREADY", "status"},
        {"Telit: SIM ready", "telit", "#QSS: 3", "ready"},
        {"Telit: SIM ready, after the mode", "telit", "#QSS:0,3", "ready"},
        {"Telit: SIM ready, blanks", "telit", "#QSS: 1, 3", "ready"},
        {"Telit: SIM unlocked, not ready", "telit", "#QSS: 2", "status"},
        {"Telit: removed", "telit", "#QSS: 0,0", "status"},
        {"Fibocom: SIM ready", "fibocom", "+SIM READY", "ready"},
        {"Wavecom: ready", "wavecom", "+WIND: 4", "ready"},
        {"Huawei: restarts as any device", "huawei", "^SYSSTART", "restart"},
        {"Sierra: restarts as any device", "sierra", "RDY", "restart"},
        // No start-up line.
        {"RDY and more", "generic", "RDYX", "-"},
        {"lower case", "generic", "rdy", "-"},
        {"SMS READY is not SIMCom's", "simcom", "SMS READY", "-"},
        {"Huawei ^BOOT", "huawei", "^BOOT:1,0,0,0", "-"},
        {"Wavecom's line in another dialect", "generic", "+WIND: 4", "-"},
        {"a new message", "quectel", "+CMTI: \"ME\",0", "-"},
        {"OK", "generic", "OK", "-"},
        {"empty", "generic", "", "-"},
        {"a Telit line of another name", "telit", "#QSSX: 3", "-"},
    };
    // The row's name is the data tag that QtTest prints when that row fails.
    for (const Row &r : rows)
        QTest::newRow(r.name) << QString(r.dialect) << QByteArray(r.line) << QString(r.kind);
}

void TestBootLines::readsTheLine()
{
    QFETCH(QString, dialect);
    QFETCH(QByteArray, line);
    QFETCH(QString, kind);
    // FindDialect's result is dereferenced without a check, so every row's dialect must be a name
    // it finds.
    QCOMPARE(shown(ReadBootLine(*FindDialect(dialect.toStdString()), line.toStdString())), kind);
}

// Some arrive inside another command's answer (+PBREADY between the lines
// of a firmware answer): in every dialect each is heard, never answered,
// except as the answer of its own command.
void TestBootLines::neverPartOfAnotherAnswer_data()
{
    // One row per name from DialectNames, so every dialect it lists gets these checks without
    // editing this test.
    QTest::addColumn<QString>("dialect");
    for (const std::string &name : DialectNames())
        QTest::newRow(name.c_str()) << QString::fromStdString(name);
}

void TestBootLines::neverPartOfAnotherAnswer()
{
    QFETCH(QString, dialect);
    const TDialect &d = *FindDialect(dialect.toStdString());
    for (const char *line : StartupLines) {
        // Every listed line must be a start-up line in every dialect; the line itself is the
        // failure message.
        QVERIFY2(ReadBootLine(d, line).startup, line);
        // The empty command stands for nothing pending. The others are a firmware query, a message
        // listing and a dial, so the answers are of different kinds.
        for (const char *command : {"", "AT+CGMR", "AT+CMGL=4", "ATD123;"}) {
            const TUnsolicitedCode *code = d.FindUnsolicited(line, command);
            // The line must be found as an unsolicited code with use Route whatever command is
            // pending. The message names both the line and the command.
            QVERIFY2(code && code->use == TUnsolicitedCode::TUse::Route, (std::string(line) + " during " + command).c_str());
        }
    }
    // While a line's own query is pending, the same line is that query's answer, so no unsolicited
    // code may claim it. Telit's comma form is checked here too.
    QVERIFY(!d.FindUnsolicited("+CPIN: READY", "AT+CPIN?"));
    QVERIFY(!d.FindUnsolicited("+CFUN: 1", "AT+CFUN?"));
    QVERIFY(!d.FindUnsolicited("#QSS: 0,3", "AT#QSS?"));
    QVERIFY(!d.FindUnsolicited("*ATREADY: 1", "AT*ATREADY?"));
}

void TestBootLines::driverHearsThemInsideAnswers()
{
    // Writes are dropped and the clock stays at 0: the outcome depends only on the bytes fed, not
    // on timing.
    TCommandDriver driver([](const std::string &) {}, [] { return TMillis(0); });
    QStringList heard, answer;
    // Every routed unsolicited line is recorded in the order it arrives; the subscription is held
    // in all for the whole test.
    const TSubscription all = driver.ListenToAll([&](const TUnsolicited &u) { heard << QString::fromStdString(u.line); });
    // Both commands are queued before any byte is fed, so the driver must match each answer to the
    // command at the head of the queue.
    for (const char *c : {"AT+CGMR", "AT+CPIN?"}) {
        TCommandRequest r;
        r.line = c;
        // Both commands share one list: information lines first, then the final result line.
        r.done = [&](const TCommandAnswer &a) {
            for (const std::string &l : a.information)
                answer << QString::fromStdString(l);
            answer << QString::fromStdString(a.final.line);
        };
        driver.Queue(std::move(r));
    }
    // u-blox TOBY-L4: +PBREADY inside the firmware answer; Cinterion BGS5:
    // +CDSI first in the answer to AT+CPIN?.
    driver.Feed("\r\nREV 1\r\n\r\n+PBREADY\r\nREV 2\r\n\r\nOK\r\n");
    // The second answer starts with +CDSI, before +CPIN: READY, the line that is AT+CPIN?'s own
    // answer.
    driver.Feed("\r\n+CDSI: \"SR\",1\r\n\r\n+CPIN: READY\r\n\r\nOK\r\n");
    // The answers keep REV 1 and REV 2 around the removed +PBREADY, and +CPIN: READY stays in the
    // answer to AT+CPIN?.
    QCOMPARE(answer, (QStringList{"REV 1", "REV 2", "OK", "+CPIN: READY", "OK"}));
    // Only the two foreign lines are heard, in the order they were fed.
    QCOMPARE(heard, (QStringList{"+PBREADY", "+CDSI: \"SR\",1"}));
}

// No application object is created; nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestBootLines)
#include "tst_bootlines.moc"
