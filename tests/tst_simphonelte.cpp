// The simulated phone's manners of LTE-era modules and sticks: silent at the
// start and then its boot lines, the SIM busy for a while, restarts (after N
// commands, on AT+CFUN=1,1, on SIGUSR1), new messages stored in ME while SM
// is read, a restricted AT+CNMI=? list, AT+CPMS in its three-memory form
// only, stored reports padded with FF, the PIN with its tries and the PUK
// (and the log that never shows it), USSD answers in each form, and the
// status answers; the engine alone where the answer is the point, the phone
// in-process over a real pty where time is, the program where signals and
// its log are.
#include "atengine.h"
#include "phonecommandline.h"
#include "phoneservice.h"
#include "ptyhostend.h"
#include "simphoneprocess.h"
#include "ussdpacking.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// A SUBMIT to 5678 of 15 octets with TP-SRR set, and a 7-bit DELIVER of 34
// TPDU octets.
const QByteArray Hello = "03912143B100048165870000FF05E8329BFD06";
const QByteArray Deliver = "07915155100099F9040B915155100021F300004230504170908011C8329BFD0699E5EF36689A6EBBCB74";
const QByteArray Other = "07915155100099F9040781551532F40004423050417090800601027F80FEFF";

const QByteArray Ok = "\r\nOK\r\n";

// Wraps one response line the way the phone frames each line, e.g. Framed("RDY") gives
// "\r\nRDY\r\n"; whole answers are built by joining such pieces with Ok.
QByteArray Framed(const QByteArray &line) { return "\r\n" + line + "\r\n"; }

// The engine with echo off, for answers.
struct QuietEngine {
    AtEngine engine;
    // The ATE0 sent on construction turns echo off and its answer is thrown away, so each later
    // say() returns only response lines and the final result; the identity is left empty and the
    // behaviour moved into the engine.
    explicit QuietEngine(AtBehaviour behaviour = {}) : engine({}, std::move(behaviour)) { engine.feed("ATE0\r"); }
    // feed() takes the bytes as a host sends them, so the CR is what ends the command; joined()
    // concatenates every output line into one byte string that compares directly with Framed
    // pieces.
    QByteArray say(const QByteArray &line) { return engine.feed(line + "\r").joined(); }
};

// Echo off and unchunked output make each answer arrive as whole lines that compare exactly; tests
// start from this profile and change only what they exercise.
PhoneProfile Quiet()
{
    PhoneProfile p;
    p.at.echo = false;
    // Chunking off keeps an answer from being split across reads, which the exact comparisons and
    // line-by-line reads below rely on.
    p.chunked = false;
    return p;
}

// The profile simphone's options describe; empty, with the complaint in
// `error`, when they are refused.
std::optional<PhoneProfile> FromOptions(const QStringList &options, QString *error)
{
    // The parser gets the same options as the program through addPhoneOptions, so these tests see
    // the same parsing and checks the program applies.
    QCommandLineParser parser;
    addPhoneOptions(parser);
    PhoneProfile profile;
    // QCommandLineParser::parse treats the first element as the program name, hence the leading
    // "simphone"; an unknown option or missing value fails here with the parser's text in error.
    if (!parser.parse(QStringList{QStringLiteral("simphone")} + options)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // Options that parse but carry values the profile cannot take are refused here, with
    // phoneProfileFromOptions writing the complaint into error.
    if (!phoneProfileFromOptions(parser, &profile, error))
        return std::nullopt;
    return profile;
}

bool IsFinal(const QByteArray &line)
{
    // A line counts as final when it is OK, ERROR or a CME or CMS error; any other line, such as
    // "+CMGS: 1", a boot line or an empty one, lets reading go on.
    return line == "OK" || line == "ERROR" || line.startsWith("+CME ERROR:") || line.startsWith("+CMS ERROR:");
}

// The phone in this process and the host's end of its line.
struct LivePhone {
    PhoneService phone;
    PtyHostEnd host;
    // phone is declared first and so built first, which means devicePath() already names its pty
    // when the host end opens it.
    explicit LivePhone(PhoneProfile profile) : phone(std::move(profile), 3), host(phone.devicePath()) {}
    // Everything up to and including the next final result line.
    QByteArray answer(int timeoutMs = 3000)
    {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            // Each read is given only the time left, so the whole answer() stays within timeoutMs
            // however many lines arrive.
            const QByteArray piece = host.readUntilSeen("\r\n", int(timeoutMs - clock.elapsed()));
            got += piece;
            // A piece without CR LF at its end means the read timed out; what came so far is
            // returned and the caller's comparison then fails instead of waiting on.
            if (!piece.endsWith("\r\n"))
                break;
            // A framed line arrives as two pieces: the bare leading CR LF, which trims to empty
            // and is not final, then the text; reading stops after the first final line, leaving
            // later unsolicited lines for the next read.
            if (IsFinal(piece.trimmed()))
                break;
        }
        return got;
    }
    // A failed send gives an empty answer, which no expected answer equals.
    QByteArray ask(const QByteArray &command) { return host.send(command + "\r") ? answer() : QByteArray(); }
    // Submits Hello; the answer to it.
    QByteArray submit()
    {
        // "> ", or a bare ">" line.
        if (!host.send("AT+CMGS=15\r") || !host.readUntilSeen(">", 3000).endsWith(">") || !host.send(Hello + "\x1A"))
            return {};
        // Reached only when AT+CMGS=15 went out, a prompt ending in ">" came within 3 s and Hello
        // went after it with Ctrl-Z (0x1A), which ends the PDU input; any failure above returns an
        // empty result.
        return answer();
    }
    // Sends AT until it is answered, as a host waits for a phone that starts.
    qint64 waitUntilAnswered(int tries = 20)
    {
        QElapsedTimer clock;
        clock.start();
        // Each try waits up to 250 ms for OK, so the default 20 tries give a phone about five
        // seconds to leave its silence and boot; ATs sent into the silence are ignored by the
        // phone, not queued.
        for (int i = 0; i < tries; ++i) {
            host.send("AT\r");
            if (host.readUntilSeen("OK\r\n", 250).endsWith("OK\r\n"))
                return clock.elapsed();
        }
        // -1 when no try got an OK; otherwise the milliseconds until the first answered AT, so
        // callers check for 0 or more.
        return -1;
    }
    // The next unsolicited line, "\r\n" and all.
    QByteArray line(int timeoutMs = 2000)
    {
        QByteArray got = host.readUntilSeen("\r\n", timeoutMs);
        // When the first read returns only the CR LF that opens a framed line, the text and its
        // closing CR LF are read too, so a normal result equals Framed(text).
        if (got == "\r\n")
            got += host.readUntilSeen("\r\n", timeoutMs);
        return got;
    }
    QStringList events() const
    {
        QStringList texts;
        // The texts of the phone's timeline in order, for checks with contains() against the exact
        // wording of one event.
        for (const TimedEvent &e : phone.timeline().events)
            texts += e.text;
        return texts;
    }
};

// Lower bounds of timing checks stay near the configured delay while upper bounds add Slack, e.g.
// a 600 ms silence must end between 590 and 2100 ms after the clock started.
constexpr int Slack = 1500;  // a loaded machine runs a timer late, never early

}  // namespace

// Each slot ending in _data fills a table whose rows the slot of the same name runs once each;
// slots use the engine alone, a LivePhone over a pty, or the simphone program.
class TestSimphoneLte : public QObject {
    Q_OBJECT
private slots:
    // starting and restarting
    void startsSilentThenSendsBootLines_data();
    void startsSilentThenSendsBootLines();
    void busySimRefusesSimCommands_data();
    void busySimRefusesSimCommands();
    void simBusyThenReady_data();
    void simBusyThenReady();
    void bootLinesInsideAnswers();
    void restartsAfterItsCommands();
    void restartsOnRequest_data();
    void restartsOnRequest();
    void modulesServeAWaitingHost_data();
    void modulesServeAWaitingHost();

    // memories and notification modes
    void storesNewMessagesWhereConfigured_data();
    void storesNewMessagesWhereConfigured();
    void readsOnlyTheSelectedMemory();
    void refusesCnmiOutsideItsList_data();
    void refusesCnmiOutsideItsList();
    void takesOnlyThreeMemories_data();
    void takesOnlyThreeMemories();
    void padsStoredReports();
    void refusesToStorePastItsSize();

    // the PIN
    void locksWithPin_data();
    void locksWithPin();
    void tellsTriesInEachForm_data();
    void tellsTriesInEachForm();
    void lockedSimRefusesCommands_data();
    void lockedSimRefusesCommands();

    // USSD
    void packsUssd_data();
    void packsUssd();
    void answersUssdInEachForm_data();
    void answersUssdInEachForm();
    void ussdMenuWantsReplies();
    void takesUssdCodeAsConfigured_data();
    void takesUssdCodeAsConfigured();

    // status
    void answersStatus_data();
    void answersStatus();
    void registrationFollowsTheSim_data();
    void registrationFollowsTheSim();

    // the program
    void programRestartsOnSignal();
    void programLogNeverShowsPin();
    void programTakesLteOptions_data();
    void programTakesLteOptions();
    void programRefusesBadLteOptions_data();
    void programRefusesBadLteOptions();
    void helpDescribesLteManners();
};

// ---------------------------------------------------------------- starting

void TestSimphoneLte::startsSilentThenSendsBootLines_data()
{
    // An empty list with a family name takes that family's lines through --boot; a list with an
    // empty family sets the lines on the profile directly.
    QTest::addColumn<QByteArrayList>("lines");  // at.bootLines; empty: the family's
    QTest::addColumn<QString>("family");
    QTest::addColumn<QByteArray>("sent");  // the boot lines on the line

    QTest::newRow("quectel") << QByteArrayList{} << "quectel"
                             << Framed("RDY") + Framed("+CFUN: 1") + Framed("+CPIN: READY") + Framed("+QUSIM: 1") +
                                    Framed("+QIND: SMS DONE") + Framed("+QIND: PB DONE");
    QTest::newRow("simcom") << QByteArrayList{} << "simcom"
                            << Framed("RDY") + Framed("+CPIN: READY") + Framed("SMS DONE") + Framed("PB DONE");
    QTest::newRow("a76xx") << QByteArrayList{} << "a76xx"
                           << Framed("*ATREADY: 1") + Framed("+CPIN: READY") + Framed("SMS DONE") + Framed("PB DONE");
    QTest::newRow("cinterion") << QByteArrayList{} << "cinterion" << Framed("^SYSSTART");
    QTest::newRow("telit") << QByteArrayList{} << "telit" << Framed("#QSS: 3");
    QTest::newRow("ublox") << QByteArrayList{} << "ublox" << Framed("+AT: READY");
    QTest::newRow("fibocom") << QByteArrayList{} << "fibocom" << Framed("+SIM READY");
    QTest::newRow("lines of its own, a comma in one") << QByteArrayList{"SMS Ready", "#QSS: 0, 3"} << ""
                                                      << Framed("SMS Ready") + Framed("#QSS: 0, 3");
}

void TestSimphoneLte::startsSilentThenSendsBootLines()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(QString, family);
    QFETCH(QByteArray, sent);

    PhoneProfile profile = Quiet();
    // Echo is turned back on so the first answer after the silence shows that even the echo was
    // held back while the phone started.
    profile.at.echo = true;
    profile.bootSilenceMs = 600;
    // An empty family sets the lines on the Quiet profile; otherwise the whole profile comes from
    // options, which repeat echo on, no chunking and the 600 ms silence so both paths start alike.
    if (family.isEmpty()) {
        profile.at.bootLines = lines;
    } else {
        QString error;
        const std::optional<PhoneProfile> p =
            FromOptions({"--boot", family, "--echo", "on", "--no-chunk", "--boot-silence", "600"}, &error);
        // On refusal the failure message is the complaint the options produced.
        QVERIFY2(p, qPrintable(error));
        profile = *p;
    }
    LivePhone live(profile);
    // The clock starts right after the phone is made, so it measures the silence from about the
    // moment the phone began.
    QElapsedTimer clock;
    clock.start();
    // Nothing comes back while it starts, not even the echo.
    QVERIFY(live.host.send("AT\r"));
    // 400 ms is well inside the 600 ms silence, and an empty read shows not even the echo of AT
    // came back.
    QCOMPARE(live.host.readUntilSeen("\n", 400), QByteArray());
    // The AT sent into the silence is logged as ignored, with its CR shown escaped and the reason
    // in brackets.
    QVERIFY(live.events().contains(QStringLiteral("IGNORED \"AT\\r\" (starting)")));
    // readUntil returns everything up to the whole expected text, so the exact match also proves
    // the order of the lines and that nothing came between them.
    const QByteArray boot = live.host.readUntil(sent, nullptr, 3000);
    QCOMPARE(boot, sent);
    // The 590 lower bound leaves 10 ms for the clock having started a little after the phone.
    QVERIFY2(clock.elapsed() >= 590 && clock.elapsed() <= 600 + Slack, qPrintable(QString::number(clock.elapsed())));
    // Then it answers, echo and all.
    QCOMPARE(live.ask("AT"), QByteArray("AT\r" + Ok));
}

void TestSimphoneLte::busySimRefusesSimCommands_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("refused");

    // Commands that need the SIM; while it is busy each gets +CME ERROR: 14 as its whole answer.
    for (const char *c : {"AT+CMGF=0", "AT+CMGF?", "AT+CPMS?", "AT+CPMS=\"SM\"", "AT+CMGL=4", "AT+CMGR=1", "AT+CMGD=1",
                          "AT+CMGS=15", "AT+CMGW=15", "AT+CSCA?", "AT+CNMI=2,1,0,0,0", "AT+CNMI=?", "AT+CSMS?",
                          "AT+CPIN?", "AT+CPIN=\"1234\"", "AT+CPINR", "AT+CNUM", "AT+CUSD=1,\"*100#\",15", "AT+CIMI"})
        QTest::newRow(c) << QByteArray(c) << true;
    // Commands that do not need the SIM; they are answered as usual and end in OK while it is
    // busy.
    for (const char *c : {"AT", "ATE0", "ATI", "AT+CGMI", "AT+CGSN", "AT+CSQ", "AT+CREG?", "AT+CBC", "AT+CCLK?", "AT+CFUN?"})
        QTest::newRow(c) << QByteArray(c) << false;
}

void TestSimphoneLte::busySimRefusesSimCommands()
{
    QFETCH(QByteArray, command);
    QFETCH(bool, refused);

    QuietEngine phone;
    // setSimBusy sets the engine's state directly, with no timer, so busy and ready answers to the
    // same command can be compared.
    phone.engine.setSimBusy(true);
    const QByteArray busy = phone.say(command);
    // For a SIM command the busy error must be the whole answer; for any other it must not be.
    QCOMPARE(busy == Framed("+CME ERROR: 14"), refused);
    // Either way the answer is never empty: a command is refused or answered, never dropped.
    QVERIFY(!busy.isEmpty());
    if (!refused)
        QVERIFY2(busy.endsWith(Ok), busy.constData());
    phone.engine.setSimBusy(false);
    // Once ready, AT+CMGS and AT+CMGW answer only with the prompt and wait for a PDU, so the
    // prompt is their whole answer; other commands need only not give the busy error, whatever
    // else they answer.
    if (command.startsWith("AT+CMGS") || command.startsWith("AT+CMGW"))
        QCOMPARE(phone.say(command), QByteArray("\r\n> "));
    else
        QVERIFY(phone.say(command) != Framed("+CME ERROR: 14"));
}

void TestSimphoneLte::simBusyThenReady_data()
{
    // The value given to --sim-busy-answer; busy is the whole answer a SIM command then gets.
    QTest::addColumn<QString>("answer");  // --sim-busy-answer
    QTest::addColumn<QByteArray>("busy");

    QTest::newRow("CME ERROR 14") << "cme" << Framed("+CME ERROR: 14");
    QTest::newRow("CMS ERROR 314") << "cms" << Framed("+CMS ERROR: 314");
    QTest::newRow("plain ERROR") << "error" << Framed("ERROR");
}

void TestSimphoneLte::simBusyThenReady()
{
    QFETCH(QString, answer);
    QFETCH(QByteArray, busy);

    QString error;
    // The simcom family's boot lines end in PB DONE, which the test waits for; the SIM then stays
    // busy for 800 ms, answering SIM commands in the chosen form.
    const std::optional<PhoneProfile> profile =
        FromOptions({"--echo", "off", "--no-chunk", "--boot", "simcom", "--boot-silence", "300", "--sim-busy", "800",
                     "--sim-busy-answer", answer},
                    &error);
    QVERIFY2(profile, qPrintable(error));
    LivePhone live(*profile);
    // The timer below starts once the last boot line is read, so the busy time is measured from
    // there.
    QVERIFY(live.host.readUntilSeen("PB DONE\r\n", 3000).endsWith("PB DONE\r\n"));
    QElapsedTimer sinceLines;
    sinceLines.start();
    // AT+CMGF needs the SIM, so the first try is refused in the configured form.
    QCOMPARE(live.ask("AT+CMGF=0"), busy);
    // Commands that do not touch the SIM still get OK during the busy time; ATE0 gets OK though
    // echo is already off.
    QCOMPARE(live.ask("AT"), Ok);
    QCOMPARE(live.ask("ATE0"), Ok);
    QCOMPARE(live.ask("AT+CPIN?"), busy);
    QByteArray last;
    // Polls every 50 ms until AT+CMGF=0 stops being refused or 2300 ms (800 plus Slack) pass; the
    // assignment keeps the last answer, so running out of time fails the check below with the busy
    // answer.
    while (sinceLines.elapsed() < 800 + Slack && (last = live.ask("AT+CMGF=0")) == busy)
        QTest::qWait(50);
    QCOMPARE(last, Ok);
    // Ready may not come much before the configured time: at least 700 of the 800 ms.
    QVERIFY2(sinceLines.elapsed() >= 700, qPrintable(QString::number(sinceLines.elapsed())));
    // Ready, AT+CPIN? reports READY, since no PIN is set in these options.
    QCOMPARE(live.ask("AT+CPIN?"), Framed("+CPIN: READY") + Ok);
    // The log records both the start of the busy time with its length and its end.
    QVERIFY(live.events().contains(QStringLiteral("PHONE SIM busy for 800 ms")));
    QVERIFY(live.events().contains(QStringLiteral("PHONE SIM ready")));
}

void TestSimphoneLte::bootLinesInsideAnswers()
{
    // A u-blox's +PBREADY between the lines of an answer, a SIMCom's +CPIN:
    // line where the answer to AT+CPIN? would be.
    PhoneProfile profile = Quiet();
    // With chatter at 100 the configured kinds of unsolicited lines appear at fixed places in the
    // answer, so the whole of ATI's answer can be compared exactly.
    profile.unsolicitedKinds = {QStringLiteral("cpin"), QStringLiteral("pbready")};
    profile.chatterPercent = 100;
    LivePhone live(profile);
    QCOMPARE(live.ask("ATI"), Framed("+CPIN: READY") + Framed("Simphone Devices SP-100") + Framed("+PBREADY") +
                                  Framed("Revision 1.0") + Framed("+CPIN: READY") + Ok);
}

void TestSimphoneLte::restartsAfterItsCommands()
{
    // Echo is left as a fresh profile has it and the PIN lock is on, so the test can show the
    // restart brings both back.
    PhoneProfile profile;
    profile.chunked = false;
    profile.at.bootLines = {"RDY"};
    profile.at.simLock.pin = "1234";
    profile.bootSilenceMs = 300;
    // The phone restarts once it has answered six commands; the seventh meets the silence.
    profile.restartAfter = {6};
    LivePhone live(profile);
    QVERIFY(live.host.readUntilSeen("RDY\r\n", 3000).endsWith("RDY\r\n"));

    // Settings a host makes, then the restart after the sixth answer.
    QCOMPARE(live.ask("ATE0"), "ATE0\r" + Ok);
    // After ATE0 the answers carry no echo; the first answer above still had it.
    QCOMPARE(live.ask("AT+CPIN=\"1234\""), Ok);
    QCOMPARE(live.ask("AT+CMGF=1"), Ok);
    QCOMPARE(live.ask("AT+CNMI=2,1,0,2,0"), Ok);
    // SR becomes the read memory; all three memories are empty, with 30 places each.
    QCOMPARE(live.ask("AT+CPMS=\"SR\""), Framed("+CPMS: 0,30,0,30,0,30") + Ok);
    QCOMPARE(live.ask("AT+CMGF?"), Framed("+CMGF: 1") + Ok);
    QVERIFY(live.host.send("AT\r"));
    // The seventh command meets the 300 ms silence: nothing within 200 ms.
    QCOMPARE(live.host.readUntilSeen("\n", 200), QByteArray());  // silent again
    // readUntil returns all bytes up to the boot line, so the exact match proves nothing came
    // before it, not even the echo of the ignored AT.
    QCOMPARE(live.host.readUntil("RDY\r\n", nullptr, 3000), Framed("RDY"));
    // Echo on again; mode, notifications and memory as at power-on; the PIN asked again.
    QCOMPARE(live.ask("AT+CPIN?"), "AT+CPIN?\r" + Framed("+CPIN: SIM PIN") + Ok);
    QCOMPARE(live.ask("AT+CPIN=\"1234\""), "AT+CPIN=\"1234\"\r" + Ok);
    // The text mode set before the restart is gone: PDU mode 0 again.
    QCOMPARE(live.ask("AT+CMGF?"), "AT+CMGF?\r" + Framed("+CMGF: 0") + Ok);
    QCOMPARE(live.ask("AT+CNMI?"), "AT+CNMI?\r" + Framed("+CNMI: 0,0,0,0,0") + Ok);
    // All three memories are SM again, though SR was chosen as read memory before.
    QCOMPARE(live.ask("AT+CPMS?"), "AT+CPMS?\r" + Framed("+CPMS: \"SM\",0,30,\"SM\",0,30,\"SM\",0,30") + Ok);
    QVERIFY(live.events().contains(QStringLiteral("PHONE restart (after command 6): silent for 300 ms")));
    // Only the one AT sent into the silence was ignored; no command answered before the restart
    // was dropped.
    QCOMPARE(live.phone.timeline().eventsOf(AtEvent::Kind::Ignored).size(), 1);
}

void TestSimphoneLte::restartsOnRequest_data()
{
    QTest::addColumn<bool>("byCommand");  // AT+CFUN=1,1; else PhoneService::restart()
    QTest::newRow("AT+CFUN=1,1") << true;
    QTest::newRow("asked in-process") << false;
}

void TestSimphoneLte::restartsOnRequest()
{
    QFETCH(bool, byCommand);

    PhoneProfile profile = Quiet();
    profile.at.bootLines = {"^SYSSTART"};
    profile.bootSilenceMs = 500;
    // A reply-wanted answer after 400 ms means a +CUSD line is still owed when the restart comes.
    profile.at.ussd.form = simphone::TUssdForm::ReplyWanted;
    profile.at.ussd.delayMs = 400;
    LivePhone live(profile);
    QVERIFY(live.host.readUntilSeen("^SYSSTART\r\n", 3000).endsWith("^SYSSTART\r\n"));
    // A USSD answer owed when it restarts is lost with it.
    QCOMPARE(live.ask("AT+CUSD=1,\"*100#\",15"), Ok);
    // Both ways must reach the same state; AT+CFUN=1,1 still gets its OK before the phone goes
    // silent.
    if (byCommand)
        QCOMPARE(live.ask("AT+CFUN=1,1"), Ok);
    else
        live.phone.restart();
    // silent() is true right after the restart, before any boot line, whichever way it came.
    QVERIFY(live.phone.silent());
    // The exact match shows nothing came before the boot line, not even the owed +CUSD.
    QCOMPARE(live.host.readUntil("^SYSSTART\r\n", nullptr, 3000), Framed("^SYSSTART"));
    // 600 ms more is past the 400 ms the owed answer would have taken, so none of it survived.
    QCOMPARE(live.host.readUntilSeen("+CUSD", 600), QByteArray());
    QCOMPARE(live.ask("AT+CUSD=1,\"1\""), Ok);  // no session waits any more: a new request
    // Reads up to the DCS 15 that ends the line; the new request gets the reply-wanted menu.
    QCOMPARE(live.host.readUntilSeen("15\r\n", 2000), Framed("+CUSD: 1,\"1 Balance 2 Bonus\",15"));
    QVERIFY(live.events().contains(byCommand ? QStringLiteral("PHONE restart (AT+CFUN reset): silent for 500 ms")
                                             : QStringLiteral("PHONE restart (asked): silent for 500 ms")));
}

void TestSimphoneLte::modulesServeAWaitingHost_data()
{
    QTest::addColumn<QString>("profile");
    // One row for each name moduleNames() returns, so each listed module is tested without
    // changing this table.
    for (const QString &name : PhoneProfile::moduleNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestSimphoneLte::modulesServeAWaitingHost()
{
    QFETCH(QString, profile);

    // A host that waits for an answer to AT and retries while the SIM is
    // busy gets its message through every module.
    LivePhone live(*PhoneProfile::named(profile));
    // waitUntilAnswered() returns -1 only when none of its tries got an OK.
    QVERIFY(live.waitUntilAnswered() >= 0);
    QByteArray mode;
    // AT+CMGF=0 is retried every 100 ms, up to 40 times, since a module may still give its busy
    // answer; the last answer is kept to show on failure.
    for (int i = 0; i < 40 && !(mode = live.ask("AT+CMGF=0")).endsWith(Ok); ++i)
        QTest::qWait(100);
    QVERIFY2(mode.endsWith(Ok), mode.constData());
    // The first message sent gets reference 1.
    QVERIFY(live.submit().contains("+CMGS: 1\r\n"));
    // Exactly one MessageSent event: the submit was neither lost nor counted twice.
    QCOMPARE(live.phone.timeline().eventsOf(AtEvent::Kind::MessageSent).size(), 1);
}

// ---------------------------------------------------------------- memories

void TestSimphoneLte::storesNewMessagesWhereConfigured_data()
{
    QTest::addColumn<QByteArray>("memory");  // --new-message-memory
    QTest::addColumn<int>("firstIndex");
    QTest::addColumn<QByteArray>("reportMemory");
    QTest::addColumn<QByteArray>("cmti");
    QTest::addColumn<QByteArray>("cdsi");

    QTest::newRow("SM, as before") << QByteArray("SM") << 1 << QByteArray("SR") << QByteArray("+CMTI: \"SM\",1")
                                   << QByteArray("+CDSI: \"SR\",1");
    QTest::newRow("ME") << QByteArray("ME") << 1 << QByteArray("SR") << QByteArray("+CMTI: \"ME\",1")
                        << QByteArray("+CDSI: \"SR\",1");
    // With first index 0 in ME the message takes 0 and the report, stored in the same memory, the
    // next place 1; with reports in SM the report follows the message at 1 and takes 2.
    QTest::newRow("ME from 0, reports in ME") << QByteArray("ME") << 0 << QByteArray("ME")
                                              << QByteArray("+CMTI: \"ME\",0") << QByteArray("+CDSI: \"ME\",1");
    QTest::newRow("reports in SM") << QByteArray("SM") << 1 << QByteArray("SM") << QByteArray("+CMTI: \"SM\",1")
                                   << QByteArray("+CDSI: \"SM\",2");
}

void TestSimphoneLte::storesNewMessagesWhereConfigured()
{
    QFETCH(QByteArray, memory);
    QFETCH(int, firstIndex);
    QFETCH(QByteArray, reportMemory);
    QFETCH(QByteArray, cmti);
    QFETCH(QByteArray, cdsi);

    PhoneProfile profile = Quiet();
    profile.at.memories.receiveMemory = memory;
    profile.at.memories.reportMemory = reportMemory;
    profile.at.memories.firstIndex = firstIndex;
    // The report plan answers a submitted message with a delivered report, which is stored in the
    // report memory and announced with +CDSI.
    ReportPlan delivered;
    delivered.set(QStringLiteral("delivered"));
    profile.at.reports = {delivered};
    LivePhone live(profile);
    // <mt>=1 announces stored messages with +CMTI and <ds>=2 announces stored reports with +CDSI.
    QCOMPARE(live.ask("AT+CNMI=2,1,0,2,0"), Ok);
    // deliver() returns the index the message was stored at, which must be the configured first
    // index.
    QCOMPARE(live.phone.deliver(Deliver), firstIndex);
    QCOMPARE(live.line(), Framed(cmti));
    // The submit makes the delivered report come.
    QVERIFY(live.submit().contains("+CMGS: 1"));
    // The report comes only after the submit's answer, so it gets longer to arrive.
    QCOMPARE(live.line(3000), Framed(cdsi));
    // The notice's memory holds it: read there, it is the message.
    const QByteArray index = cmti.mid(cmti.lastIndexOf(',') + 1);
    // AT+CPMS with one memory chooses where reads happen, so the notice's memory is selected
    // before reading.
    QVERIFY(live.ask("AT+CPMS=\"" + memory + "\"").endsWith(Ok));
    QVERIFY(live.ask("AT+CMGR=" + index).contains("\r\n" + Deliver + "\r\n"));
}

void TestSimphoneLte::readsOnlyTheSelectedMemory()
{
    // A Quectel: new messages in ME, memories from 0, an empty slot read as
    // OK; SM holds another message at 0. A host that reads the index of
    // +CMTI: "ME",0 in SM gets that other message, and after the next
    // index just OK.
    PhoneProfile profile = Quiet();
    // The memories are reset first, so only the three settings below differ from their defaults.
    profile.at.memories = {};
    profile.at.memories.receiveMemory = "ME";
    profile.at.memories.firstIndex = 0;
    profile.at.memories.emptyReadOk = true;
    // The preloaded message is already read (status 1) and goes into SM, at that memory's first
    // index 0.
    profile.inbox = {{MessageStatus::RecRead, Other, 1}};
    LivePhone live(profile);
    QCOMPARE(live.ask("AT+CNMI=2,1,0,0,0"), Ok);
    // Two deliveries go to ME at 0 and 1, regardless of SM already holding a message at 0.
    QCOMPARE(live.phone.deliver(Deliver), 0);
    QCOMPARE(live.phone.deliver(Deliver), 1);
    // Both notices arrive in order, with nothing between them.
    QCOMPARE(live.host.readUntil("+CMTI: \"ME\",1\r\n", nullptr, 2000),
             Framed("+CMTI: \"ME\",0") + Framed("+CMTI: \"ME\",1"));
    // SM is still the read memory, so index 0 gives the preloaded message, read, of 23 TPDU
    // octets.
    QCOMPARE(live.ask("AT+CMGR=0"), Framed("+CMGR: 1,,23\r\n" + Other) + Ok);
    // SM has nothing at 1; with emptyReadOk an empty place reads as a bare OK.
    QCOMPARE(live.ask("AT+CMGR=1"), Ok);
    // Read and write memories are SM with one message; the receive memory is ME with two.
    QCOMPARE(live.ask("AT+CPMS?"), Framed("+CPMS: \"SM\",1,30,\"SM\",1,30,\"ME\",2,30") + Ok);
    // The set form answers with counts only: ME 2, SM 1 and ME 2 for read, write and receive
    // memory.
    QCOMPARE(live.ask("AT+CPMS=\"ME\""), Framed("+CPMS: 2,30,1,30,2,30") + Ok);
    QCOMPARE(live.ask("AT+CMGR=0"), Framed("+CMGR: 0,,34\r\n" + Deliver) + Ok);
    // Deleting 0 leaves only the message at 1, still unread (status 0), in the listing of all
    // messages.
    QCOMPARE(live.ask("AT+CMGD=0"), Ok);
    QCOMPARE(live.ask("AT+CMGL=4"), Framed("+CMGL: 1,0,,34\r\n" + Deliver) + Ok);
    // Only the first memory may be SR; write and receive memories take SM or ME.
    QCOMPARE(live.ask("AT+CPMS=?"), Framed("+CPMS: (\"SM\",\"ME\",\"SR\"),(\"SM\",\"ME\"),(\"SM\",\"ME\")") + Ok);
    // Told to, it receives into SM.
    QCOMPARE(live.ask("AT+CPMS=\"SM\",\"SM\",\"SM\""), Framed("+CPMS: 1,30,1,30,1,30") + Ok);
    QCOMPARE(live.phone.deliver(Deliver), 1);  // after the other message at 0
    QCOMPARE(live.line(), Framed("+CMTI: \"SM\",1"));
    // The log names the memory the first new message went to.
    QVERIFY(live.events().contains(QStringLiteral("STORED index=0 (delivered) pdu=") + QString::fromLatin1(Deliver) +
                                   QStringLiteral(" in ME")));
}

void TestSimphoneLte::refusesCnmiOutsideItsList_data()
{
    QTest::addColumn<QByteArray>("modes");  // --cnmi-modes; empty: none
    QTest::addColumn<bool>("storedOnly");   // --stored-reports-only
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");

    // Each group gives the allowed values of one parameter, e.g. the last group (1) allows <bfr> 1
    // only, so a command ending in 0 is refused.
    const QByteArray mc75i = "(0-3),(0,1),(0,2,3),(0,2),(1)";
    // What a command with a value outside the list gets.
    const QByteArray refused = Framed("+CMS ERROR: 303");
    QTest::newRow("MC75i lists its modes") << mc75i << false << QByteArray("AT+CNMI=?")
                                           << Framed("+CNMI: " + mc75i) + Ok;
    QTest::newRow("MC75i takes 2,1,0,2,1") << mc75i << false << QByteArray("AT+CNMI=2,1,0,2,1") << Ok;
    QTest::newRow("MC75i refuses <bfr> 0") << mc75i << false << QByteArray("AT+CNMI=2,1,0,2,0") << refused;
    QTest::newRow("MC75i refuses <ds> 1") << mc75i << false << QByteArray("AT+CNMI=2,1,0,1,1") << refused;
    QTest::newRow("MC75i refuses <mt> 2") << mc75i << false << QByteArray("AT+CNMI=2,2,0,0,1") << refused;
    QTest::newRow("MC75i takes <bm> 3 and <mode> 3") << mc75i << false << QByteArray("AT+CNMI=3,1,3,0,1") << Ok;
    QTest::newRow("values left out are not judged") << mc75i << false << QByteArray("AT+CNMI=2,1") << Ok;
    QTest::newRow("malformed stays ERROR") << mc75i << false << QByteArray("AT+CNMI=2,1,0,0,1,0") << Framed("ERROR");
    QTest::newRow("no list: the full one") << QByteArray() << false << QByteArray("AT+CNMI=?")
                                           << Framed("+CNMI: (0-3),(0-3),(0-3),(0-2),(0,1)") + Ok;
    // With no list the values are not judged at all.
    QTest::newRow("no list: anything") << QByteArray() << false << QByteArray("AT+CNMI=9,9,9,0,9") << Ok;
    // With only stored reports, <ds> 1 drops out of the full list.
    QTest::newRow("only stored reports: <ds> 1 left out") << QByteArray() << true << QByteArray("AT+CNMI=?")
                                                          << Framed("+CNMI: (0-3),(0-3),(0-3),(0,2),(0,1)") + Ok;
    // <ds> 1 is refused when reports are only stored, even when the given list allows it.
    QTest::newRow("listed <ds> 1, still refused") << QByteArray("(0-2),(0-3),(0,2),(0-2),(0,1)") << true
                                                  << QByteArray("AT+CNMI=2,1,0,1,0") << refused;
}

void TestSimphoneLte::refusesCnmiOutsideItsList()
{
    QFETCH(QByteArray, modes);
    QFETCH(bool, storedOnly);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);

    AtBehaviour b;
    // Parse yields an empty optional for a list it rejects.
    if (!modes.isEmpty())
        b.cnmiModes = simphone::TCnmiModes::Parse(modes);
    // A rejected list fails the row, instead of silently testing with no list.
    QVERIFY(modes.isEmpty() || b.cnmiModes);
    // storedOnly turns direct reports off, which takes <ds> 1 out of what is allowed.
    b.directReports = !storedOnly;
    QuietEngine phone(b);
    // The whole answer is compared, so an OK with extra lines fails too.
    QCOMPARE(phone.say(command), reply);
    // A refused command must leave the settings as they were: all zero, as at start.
    if (reply == Framed("+CMS ERROR: 303"))
        QCOMPARE(phone.say("AT+CNMI?"), Framed("+CNMI: 0,0,0,0,0") + Ok);  // unchanged
}

void TestSimphoneLte::takesOnlyThreeMemories_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");

    // +CMS ERROR: 302 for an AT+CPMS that does not name three memories or names one the phone does
    // not keep.
    const QByteArray refused = Framed("+CMS ERROR: 302");
    QTest::newRow("one memory") << QByteArray("AT+CPMS=\"SM\"") << refused;
    QTest::newRow("two memories") << QByteArray("AT+CPMS=\"SM\",\"SM\"") << refused;
    // The stored message is in SM, so each SM count is 1.
    QTest::newRow("three memories") << QByteArray("AT+CPMS=\"SM\",\"SM\",\"SM\"") << Framed("+CPMS: 1,30,1,30,1,30") + Ok;
    // ME, SM, ME gives 0, 1, 0: ME is empty.
    QTest::newRow("ME among them") << QByteArray("AT+CPMS=\"ME\",\"SM\",\"ME\"") << Framed("+CPMS: 0,30,1,30,0,30") + Ok;
    QTest::newRow("MT is not kept") << QByteArray("AT+CPMS=\"MT\",\"SM\",\"SM\"") << refused;
    QTest::newRow("the list") << QByteArray("AT+CPMS=?")
                              << Framed("+CPMS: (\"SM\",\"ME\"),(\"SM\",\"ME\"),(\"SM\",\"ME\")") + Ok;
}

void TestSimphoneLte::takesOnlyThreeMemories()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);

    AtBehaviour b;
    // threeOnly is the engine side of --cpms-three-only.
    b.memories.threeOnly = true;
    QuietEngine phone(b);
    // One message is stored first so SM's count shows in the answers.
    phone.engine.inbox().store(MessageStatus::RecRead, Other);
    QCOMPARE(phone.say(command), reply);
}

void TestSimphoneLte::padsStoredReports()
{
    // The same report read from a phone that pads its SR records and one
    // that does not: the same header, the same TPDU, then FF to 176 octets.
    QByteArray read[2];
    for (int padded = 0; padded < 2; ++padded) {
        PhoneProfile profile = Quiet();
        // reportFiller is the only setting that differs between the two rounds: unpadded, then
        // padded.
        profile.at.memories.reportFiller = padded == 1;
        ReportPlan delivered;
        delivered.set(QStringLiteral("delivered"));
        profile.at.reports = {delivered};
        LivePhone live(profile);
        QCOMPARE(live.ask("AT+CNMI=2,1,0,2,0"), Ok);
        // Each round submits Hello once, which makes one delivered report.
        QVERIFY(live.submit().contains("+CMGS: 1"));
        QVERIFY(live.host.readUntilSeen("+CDSI: \"SR\",1\r\n", 3000).endsWith("+CDSI: \"SR\",1\r\n"));
        // SR now holds the one report, SM and ME nothing.
        QCOMPARE(live.ask("AT+CPMS=\"SR\""), Framed("+CPMS: 1,30,0,30,0,30") + Ok);
        // read[0] is the unpadded answer, read[1] the padded one.
        read[padded] = live.ask("AT+CMGR=1");
        // A listing pads it alike.
        const QByteArray listed = live.ask("AT+CMGL=4");
        // Both answers are compared from their second CR LF on: that skips the header line, which
        // differs between +CMGR and +CMGL, and keeps the PDU line and the OK.
        QCOMPARE(listed.mid(listed.indexOf("\r\n", 2)), read[padded].mid(read[padded].indexOf("\r\n", 2)));
    }
    // Trimmed and split at LF, the first line is the header and the second the PDU, each still
    // ending in a CR that trimmed() removes below.
    const QByteArrayList plain = read[0].trimmed().split('\n'), padded = read[1].trimmed().split('\n');
    // Padding does not change the header, so it still gives the length without FF.
    QCOMPARE(padded[0], plain[0]);  // +CMGR: 0,,<TPDU length>
    const QByteArray pdu = plain[1].trimmed(), filled = padded[1].trimmed();
    // The header's length counts TPDU octets: hex digits over two, less the service-centre length
    // octet and the octets it counts; e.g. 60 hex digits starting with 07 give 30 - 1 - 7 = 22.
    QCOMPARE(plain[0].trimmed(), QByteArray("+CMGR: 0,,") + QByteArray::number(pdu.size() / 2 - 1 - pdu.left(2).toInt(nullptr, 16)));
    // The padded record is 176 octets, 352 hex digits.
    QCOMPARE(filled.size(), 2 * 176);
    // The same report but for its two time stamps (7 octets each, before TP-ST).
    const qsizetype times = pdu.size() - 2 - 28;
    QCOMPARE(filled.left(times), pdu.left(times));
    // TP-ST sits at the same place in both rounds.
    QCOMPARE(filled.mid(pdu.size() - 2, 2), pdu.right(2));
    // Everything after the report's own length is F, e.g. a 60-digit report is followed by 292 Fs.
    QCOMPARE(filled.mid(pdu.size()), QByteArray(2 * 176 - pdu.size(), 'F'));
}

void TestSimphoneLte::refusesToStorePastItsSize()
{
    PhoneProfile profile = Quiet();
    // Size 2 limits each of the three memories to two messages, as AT+CPMS? shows.
    profile.at.memories.size = 2;
    LivePhone live(profile);
    QCOMPARE(live.ask("AT+CPMS?"), Framed("+CPMS: \"SM\",0,2,\"SM\",0,2,\"SM\",0,2") + Ok);
    // Each round writes Hello; the first two take places 1 and 2, the third finds the memory full
    // and gets +CMS ERROR: 322 after sending the PDU.
    for (const QByteArray &expected : {Framed("+CMGW: 1") + Ok, Framed("+CMGW: 2") + Ok, Framed("+CMS ERROR: 322")}) {
        QVERIFY(live.host.send("AT+CMGW=15\r"));
        // AT+CMGW shows the prompt with its trailing space.
        QCOMPARE(live.host.readUntil("> ", nullptr, 2000), QByteArray("\r\n> "));
        QVERIFY(live.host.send(Hello + "\x1A"));
        QCOMPARE(live.answer(), expected);
    }
    // Both written messages are listed with status 2, stored unsent.
    QCOMPARE(live.ask("AT+CMGL=4"), Framed("+CMGL: 1,2,,15\r\n" + Hello + "\r\n+CMGL: 2,2,,15\r\n" + Hello) + Ok);
    // Full, a message from the network is not stored nor announced.
    QCOMPARE(live.ask("AT+CNMI=2,1,0,0,0"), Ok);
    // The first index here is 1, as the writes show, so 0 from deliver() means the message was not
    // stored.
    QCOMPARE(live.phone.deliver(Deliver), 0);
    // No +CMTI within 300 ms: the message is not announced.
    QCOMPARE(live.host.readUntilSeen("+CMTI", 300), QByteArray());
    // The log says why the delivered message was dropped and gives its PDU.
    QVERIFY(live.events().contains(QStringLiteral("NOT STORED (delivered) memory full: ") + QString::fromLatin1(Deliver)));
}

// ---------------------------------------------------------------- the PIN

void TestSimphoneLte::locksWithPin_data()
{
    // Pairs: a command, its whole answer.
    QTest::addColumn<QByteArrayList>("steps");

    // The answer to a wrong PIN or PUK.
    const QByteArray wrong = Framed("+CME ERROR: 16");
    // After the right PIN the SIM is ready; another PIN is then refused with +CME ERROR: 3, and
    // SMS commands work.
    QTest::newRow("right PIN") << QByteArrayList{
        "AT+CPIN?", Framed("+CPIN: SIM PIN") + Ok, "AT+CPIN=\"1234\"", Ok, "AT+CPIN?", Framed("+CPIN: READY") + Ok,
        "AT+CPIN=\"1234\"", Framed("+CME ERROR: 3"), "AT+CMGF=0", Ok};
    // A wrong PIN uses one of three tries; the right one, unquoted here, restores all three.
    QTest::newRow("wrong, then right") << QByteArrayList{
        "AT+CPIN=\"4321\"", wrong, "AT+CPINR=\"SIM PIN\"", Framed("+CPINR: SIM PIN,2,3") + Ok,
        "AT+CPIN=1234", Ok, "AT+CPINR=\"SIM PIN\"", Framed("+CPINR: SIM PIN,3,3") + Ok};
    // Three wrong PINs make the SIM want the PUK: a PIN then gets +CME ERROR: 12, a wrong PUK uses
    // one of ten tries, a too short new PIN is refused as wrong, and the right PUK with a good new
    // PIN makes it ready and resets every count; both wildcard patterns list all four counters.
    QTest::newRow("three wrong: the PUK") << QByteArrayList{
        "AT+CPIN=\"0000\"", wrong, "AT+CPIN=\"0000\"", wrong, "AT+CPIN=\"0000\"", wrong,
        "AT+CPIN?", Framed("+CPIN: SIM PUK") + Ok, "AT+CPIN=\"1234\"", Framed("+CME ERROR: 12"),
        "AT+CPINR=\"SIM*\"", Framed("+CPINR: SIM PIN,0,3") + Framed("+CPINR: SIM PUK,10,10") +
                                 Framed("+CPINR: SIM PIN2,3,3") + Framed("+CPINR: SIM PUK2,10,10") + Ok,
        "AT+CPIN=\"87654321\",\"5555\"", wrong, "AT+CPINR=\"SIM PUK\"", Framed("+CPINR: SIM PUK,9,10") + Ok,
        "AT+CPIN=\"12345678\",\"55\"", wrong, "AT+CPIN=\"12345678\",\"5555\"", Ok,
        "AT+CPIN?", Framed("+CPIN: READY") + Ok, "AT+CPINR=\"SIM P*\"",
        Framed("+CPINR: SIM PIN,3,3") + Framed("+CPINR: SIM PUK,10,10") + Framed("+CPINR: SIM PIN2,3,3") +
            Framed("+CPINR: SIM PUK2,10,10") + Ok};
    // Three wrong PINs, then ten wrong PUKs added in the loop, use up every try.
    QByteArrayList dead = {"AT+CPIN=\"0000\"", wrong, "AT+CPIN=\"0000\"", wrong, "AT+CPIN=\"0000\"", wrong};
    for (int i = 0; i < 10; ++i)
        dead << "AT+CPIN=\"00000000\",\"1111\"" << wrong;
    // Blocked, the SIM answers +CME ERROR: 13 to AT+CPIN? and to the right PUK alike, and SMS
    // commands get +CMS ERROR: 313.
    dead << "AT+CPIN?" << Framed("+CME ERROR: 13") << "AT+CPIN=\"12345678\",\"1111\"" << Framed("+CME ERROR: 13")
         << "AT+CMGF=0" << Framed("+CMS ERROR: 313");
    // The whole sequence of steps forms one row.
    QTest::newRow("ten wrong PUKs: blocked for good") << dead;
}

void TestSimphoneLte::locksWithPin()
{
    QFETCH(QByteArrayList, steps);

    AtBehaviour b;
    b.simLock.pin = "1234";
    QuietEngine phone(b);
    // Steps go in pairs, so a trailing odd command would be skipped; the command names a failing
    // step.
    for (qsizetype i = 0; i + 1 < steps.size(); i += 2)
        QVERIFY2(phone.say(steps[i]) == steps[i + 1], steps[i].constData());
}

void TestSimphoneLte::tellsTriesInEachForm_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");  // after one wrong PIN

    QTest::newRow("cpinr") << "cpinr" << QByteArray("AT+CPINR=\"SIM PIN\"") << Framed("+CPINR: SIM PIN,2,3") + Ok;
    QTest::newRow("qpinc") << "qpinc" << QByteArray("AT+QPINC?")
                           << Framed("+QPINC: \"SC\",2,10") + Framed("+QPINC: \"P2\",3,10") + Ok;
    QTest::newRow("qpinc SC") << "qpinc" << QByteArray("AT+QPINC=\"SC\"") << Framed("+QPINC: \"SC\",2,10") + Ok;
    QTest::newRow("huawei") << "huawei" << QByteArray("AT^CPIN?") << Framed("^CPIN: SIM PIN,2,10,2,10,3") + Ok;
    QTest::newRow("cpinc") << "cpinc" << QByteArray("AT+CPINC?") << Framed("+CPINC: 2,3,10,10") + Ok;
    QTest::newRow("xpincnt") << "xpincnt" << QByteArray("AT+XPINCNT") << Framed("+XPINCNT: 2,3,10,10") + Ok;
    // Each form answers only its own command; another form's command gets ERROR.
    QTest::newRow("qpinc answers no AT+CPINR") << "qpinc" << QByteArray("AT+CPINR") << Framed("ERROR");
    QTest::newRow("cpinr answers no AT^CPIN?") << "cpinr" << QByteArray("AT^CPIN?") << Framed("ERROR");
}

void TestSimphoneLte::tellsTriesInEachForm()
{
    QFETCH(QString, form);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);

    AtBehaviour b;
    b.simLock.pin = "1234";
    // SetForm returns false for a name it does not know, which fails the row.
    QVERIFY(b.simLock.SetForm(form));
    QuietEngine phone(b);
    // One wrong PIN first, so each row shows the tries after it.
    QCOMPARE(phone.say("AT+CPIN=\"9999\""), Framed("+CME ERROR: 16"));
    QCOMPARE(phone.say(command), reply);
}

void TestSimphoneLte::lockedSimRefusesCommands_data()
{
    QTest::addColumn<bool>("cme");  // --pin-error-cme
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");

    // SMS commands on a locked SIM get +CMS ERROR: 311 and other SIM commands +CME ERROR: 11;
    // lockedCme turns the SMS ones to +CME ERROR: 11 too.
    QTest::newRow("AT+CMGF=0") << false << QByteArray("AT+CMGF=0") << Framed("+CMS ERROR: 311");
    QTest::newRow("AT+CMGS") << false << QByteArray("AT+CMGS=15") << Framed("+CMS ERROR: 311");
    QTest::newRow("AT+CPMS?") << false << QByteArray("AT+CPMS?") << Framed("+CMS ERROR: 311");
    QTest::newRow("AT+CSCA?") << false << QByteArray("AT+CSCA?") << Framed("+CMS ERROR: 311");
    QTest::newRow("AT+CNUM") << false << QByteArray("AT+CNUM") << Framed("+CME ERROR: 11");
    QTest::newRow("AT+CUSD") << false << QByteArray("AT+CUSD=1,\"*100#\",15") << Framed("+CME ERROR: 11");
    QTest::newRow("AT+CMGF=0 as CME") << true << QByteArray("AT+CMGF=0") << Framed("+CME ERROR: 11");
    // Signal needs no SIM and is still answered.
    QTest::newRow("AT+CSQ still answers") << false << QByteArray("AT+CSQ") << Framed("+CSQ: 17,99") + Ok;
    // Locked, the phone is not registered, so AT+COPS? names no operator.
    QTest::newRow("not registered") << false << QByteArray("AT+COPS?") << Framed("+COPS: 0") + Ok;
}

void TestSimphoneLte::lockedSimRefusesCommands()
{
    QFETCH(bool, cme);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);

    AtBehaviour b;
    b.simLock.pin = "1234";
    b.lockedCme = cme;
    QuietEngine phone(b);
    QCOMPARE(phone.say(command), reply);
}

// ---------------------------------------------------------------- USSD

void TestSimphoneLte::packsUssd_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("hex");

    // Each row must pack to its hex and unpack back to its text.
    QTest::newRow("*100#") << "*100#" << QByteArray("AA180C3602");
    QTest::newRow("a balance") << "Your balance is 5.00" << QByteArray("D9775D0E1287D961F7B80C4ACF4135170C06");
    QTest::newRow("seven septets: a CR in the spare bits") << "1234567" << QByteArray("31D98C56B3DD1A");
    QTest::newRow("eight septets fill seven octets") << "12345678" << QByteArray("31D98C56B3DD70");
    QTest::newRow("@ $ _ in their own codes") << "@$_" << QByteArray("004104");
}

void TestSimphoneLte::packsUssd()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, hex);

    // value_or turns an empty result into "none", which no row's hex or text equals, so a failed
    // pack or unpack shows in the comparison.
    QCOMPARE(simphone::PackUssd(text).value_or("none"), hex);
    QCOMPARE(simphone::UnpackUssd(hex).value_or(QStringLiteral("none")), text);
    // Lower-case hex is read the same.
    QCOMPARE(simphone::UnpackUssd(hex.toLower()).value_or(QStringLiteral("none")), text);
    QVERIFY(!simphone::PackUssd(text + QChar(0x20AC)));  // no euro sign in this set
    // Hex cut to an odd number of digits is refused.
    QVERIFY(!simphone::UnpackUssd(hex.chopped(1)));
}

void TestSimphoneLte::answersUssdInEachForm_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QByteArray>("after");  // what comes after the OK; empty: nothing

    QTest::newRow("text") << "text" << Framed("+CUSD: 0,\"Your balance is 5.00\",15");
    QTest::newRow("gsm7hex") << "gsm7hex" << Framed("+CUSD: 0,\"D9775D0E1287D961F7B80C4ACF4135170C06\",15");
    QTest::newRow("gsm7hex-bare") << "gsm7hex-bare" << Framed("+CUSD: 0, D9775D0E1287D961F7B80C4ACF4135170C06");
    QTest::newRow("ucs2") << "ucs2"
                          << Framed("+CUSD: 0,\"0059006F00750072002000620061006C0061006E0063006500200069007300200035"
                                    "002E00300030\",72");
    QTest::newRow("reply-wanted") << "reply-wanted" << Framed("+CUSD: 1,\"1 Balance 2 Bonus\",15");
    QTest::newRow("error-after-ok") << "error-after-ok" << Framed("+CME ERROR: 132");
    QTest::newRow("not-supported") << "not-supported" << Framed("+CUSD: 4");
    QTest::newRow("ended") << "ended" << Framed("+CUSD: 2");
    QTest::newRow("none") << "none" << QByteArray();
}

void TestSimphoneLte::answersUssdInEachForm()
{
    QFETCH(QString, form);
    QFETCH(QByteArray, after);

    PhoneProfile profile = Quiet();
    // SetForm returns false for a form name it does not know.
    QVERIFY(profile.at.ussd.SetForm(form));
    profile.at.ussd.delayMs = 500;
    LivePhone live(profile);
    QElapsedTimer clock;
    clock.start();
    // The OK comes right away; the answer itself follows after the 500 ms delay.
    QCOMPARE(live.ask("AT+CUSD=1,\"*100#\",15"), Ok);
    QVERIFY(clock.elapsed() < 450);  // the OK comes first, at once
    // When nothing is expected the read waits 1200 ms, well past the delay, to show nothing comes.
    const QByteArray got = live.host.readUntilSeen("\r\n", after.isEmpty() ? 1200 : 3000);
    // If the first read is the bare leading CR LF, the line's text is read as well; for the "none"
    // row the read must stay empty.
    QCOMPARE(after.isEmpty() || got != "\r\n" ? got : got + live.host.readUntilSeen("\r\n", 1000), after);
    // The answer may not come before the 500 ms delay, less 10 ms.
    if (!after.isEmpty())
        QVERIFY2(clock.elapsed() >= 490, qPrintable(QString::number(clock.elapsed())));
    // The request's <n> of 1 turned result presentation on, and it stays on after the answer.
    QCOMPARE(live.ask("AT+CUSD?"), Framed("+CUSD: 1") + Ok);
    // The log shows the command, its OK and the code it recognised.
    QVERIFY(live.events().contains(QStringLiteral("CMD AT+CUSD=1,\"*100#\",15 => OK (USSD *100#)")));
}

void TestSimphoneLte::ussdMenuWantsReplies()
{
    PhoneProfile profile = Quiet();
    profile.at.ussd.form = simphone::TUssdForm::ReplyWanted;
    // Each reply moves one menu on; after the last menu the answer ends the session with +CUSD: 0.
    profile.at.ussd.menus = {QStringLiteral("1 Balance"), QStringLiteral("1 Yes 2 No")};
    profile.at.ussd.delayMs = 50;
    LivePhone live(profile);
    // Each call reads the next unsolicited line, the answer that follows the OK.
    const auto next = [&live] { return live.line(); };
    QCOMPARE(live.ask("AT+CUSD=1,\"*100#\",15"), Ok);
    QCOMPARE(next(), Framed("+CUSD: 1,\"1 Balance\",15"));
    QCOMPARE(live.ask("AT+CUSD=1,\"1\""), Ok);
    QCOMPARE(next(), Framed("+CUSD: 1,\"1 Yes 2 No\",15"));
    QCOMPARE(live.ask("AT+CUSD=1,\"1\",15"), Ok);
    // Two replies have used both menus, so the final answer ends the session with 0.
    QCOMPARE(next(), Framed("+CUSD: 0,\"Your balance is 5.00\",15"));
    // AT+CUSD=2 ends a session: the next code starts again at the first menu.
    QCOMPARE(live.ask("AT+CUSD=1,\"*100#\",15"), Ok);
    // A new code after an ended session starts at the first menu again.
    QCOMPARE(next(), Framed("+CUSD: 1,\"1 Balance\",15"));
    // AT+CUSD=2 ends the session while a menu waits for a reply.
    QCOMPARE(live.ask("AT+CUSD=2"), Ok);
    // With no session the reply is taken as a new request, which starts at the first menu.
    QCOMPARE(live.ask("AT+CUSD=1,\"1\""), Ok);
    QCOMPARE(next(), Framed("+CUSD: 1,\"1 Balance\",15"));
    // The log tells the ending of a session and a reply apart from a new code.
    QVERIFY(live.events().contains(QStringLiteral("CMD AT+CUSD=2 => OK (USSD session ended)")));
    QVERIFY(live.events().contains(QStringLiteral("CMD AT+CUSD=1,\"1\" => OK (USSD reply 1)")));
}

void TestSimphoneLte::takesUssdCodeAsConfigured_data()
{
    QTest::addColumn<QString>("code");  // --ussd-code
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("detail");

    // "any" takes the code as text or packed, and both are logged as *100#; detail is the last
    // event's text.
    QTest::newRow("any takes text") << "any" << QByteArray("AT+CUSD=1,\"*100#\",15") << Ok << "USSD *100#";
    QTest::newRow("any takes it packed") << "any" << QByteArray("AT+CUSD=1,\"AA180C3602\",15") << Ok << "USSD *100#";
    QTest::newRow("packed only") << "packed" << QByteArray("AT+CUSD=1,\"AA180C3602\",15") << Ok << "USSD *100#";
    QTest::newRow("packed refuses text") << "packed" << QByteArray("AT+CUSD=1,\"*100#\",15") << Framed("ERROR")
                                         << "the code is not GSM 7-bit packed hex";
    QTest::newRow("text refuses it packed") << "text" << QByteArray("AT+CUSD=1,\"AA180C3602\",15") << Framed("ERROR")
                                            << "not a USSD code";
    QTest::newRow("unquoted code") << "any" << QByteArray("AT+CUSD=1,*100#,15") << Framed("ERROR") << "not a USSD code";
    QTest::newRow("no code: presentation on") << "any" << QByteArray("AT+CUSD=1") << Ok << "";
    // An <n> of 3 is refused before the code is looked at, so the detail stays empty.
    QTest::newRow("malformed <n>") << "any" << QByteArray("AT+CUSD=3,\"*100#\"") << Framed("ERROR") << "";
}

void TestSimphoneLte::takesUssdCodeAsConfigured()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(QString, detail);

    AtBehaviour b;
    QVERIFY(b.ussd.SetCode(code));
    // The engine is used directly to reach the event detail and the queued lines, which
    // QuietEngine hides.
    AtEngine engine({}, b);
    engine.feed("ATE0\r");
    const AtOutput out = engine.feed(command + "\r");
    QCOMPARE(out.joined(), reply);
    // The last event belongs to this command and says why it was taken or refused.
    QCOMPARE(out.events.last().detail, detail);
    // An accepted code queues one delayed answer; refused commands and AT+CUSD=1 without a code
    // queue none.
    QCOMPARE(engine.takeDueLines().size(), reply == Ok && !detail.isEmpty() ? 1 : 0);
}

// ---------------------------------------------------------------- status

void TestSimphoneLte::answersStatus_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArrayList>("steps");  // pairs: a command, its whole answer

    const QByteArray error = Framed("ERROR");
    QTest::newRow("AT+CSQ") << QStringList{} << QByteArrayList{"AT+CSQ", Framed("+CSQ: 17,99") + Ok, "AT+CSQ=?",
                                                                Framed("+CSQ: (0-31,99),(0-7,99)") + Ok};
    QTest::newRow("AT+CSQ unknown") << QStringList{"--signal", "99"} << QByteArrayList{"AT+CSQ", Framed("+CSQ: 99,99") + Ok};
    // With default options the phone answers neither AT+CESQ nor AT+CEREG?, while AT+CREG with <n>
    // 2 adds two location fields.
    QTest::newRow("an older phone: no CESQ, no CEREG")
        << QStringList{} << QByteArrayList{"AT+CESQ", error, "AT+CEREG?", error, "AT+CREG=2", Ok, "AT+CREG?",
                                            Framed("+CREG: 2,1,\"1A2B\",\"3C4D\"") + Ok};
    QTest::newRow("GSM") << QStringList{"--technology", "gsm"}
                         << QByteArrayList{"AT+CESQ", Framed("+CESQ: 32,0,255,255,255,255") + Ok, "AT+COPS?",
                                           Framed("+COPS: 0,0,\"Simnet Mobile\",0") + Ok, "AT+CEREG?",
                                           Framed("+CEREG: 0,0") + Ok};
    QTest::newRow("UMTS") << QStringList{"--technology", "umts", "--signal", "31"}
                          << QByteArrayList{"AT+CESQ", Framed("+CESQ: 99,99,70,30,255,255") + Ok, "AT+CGREG=2", Ok,
                                            "AT+CGREG?", Framed("+CGREG: 2,1,\"1A2B\",\"3C4D\",2") + Ok};
    // AT+CEREG with <n> 3 is refused with ERROR.
    QTest::newRow("LTE") << QStringList{"--technology", "lte", "--signal", "0"}
                         << QByteArrayList{"AT+CESQ", Framed("+CESQ: 99,99,255,255,20,8") + Ok, "AT+CEREG=2", Ok,
                                           "AT+CEREG?", Framed("+CEREG: 2,1,\"1A2B\",\"01A2B3C4\",7") + Ok,
                                           "AT+CEREG=3", error};
    QTest::newRow("roaming") << QStringList{"--registration", "roaming", "--operator", "Far Away"}
                             << QByteArrayList{"AT+CREG?", Framed("+CREG: 0,5") + Ok, "AT+COPS?",
                                               Framed("+COPS: 0,0,\"Far Away\"") + Ok};
    QTest::newRow("searching") << QStringList{"--registration", "searching"}
                               << QByteArrayList{"AT+CREG?", Framed("+CREG: 0,2") + Ok, "AT+CREG=2", Ok, "AT+CREG?",
                                                 Framed("+CREG: 2,2") + Ok, "AT+COPS?", Framed("+COPS: 0") + Ok};
    QTest::newRow("denied") << QStringList{"--registration", "denied"}
                            << QByteArrayList{"AT+CREG?", Framed("+CREG: 0,3") + Ok};
    QTest::newRow("none") << QStringList{"--registration", "none"} << QByteArrayList{"AT+CGREG?", Framed("+CGREG: 0,0") + Ok};
    QTest::newRow("unknown") << QStringList{"--registration", "unknown"} << QByteArrayList{"AT+CREG?", Framed("+CREG: 0,4") + Ok};
    // AT+COPS=3,2 switches the operator format to the numeric code, and the LTE technology adds
    // access technology 7; format 3 is refused.
    QTest::newRow("the operator's code") << QStringList{"--operator-code", "26201", "--technology", "lte"}
                                         << QByteArrayList{"AT+COPS=3,2", Ok, "AT+COPS?",
                                                           Framed("+COPS: 0,2,\"26201\",7") + Ok, "AT+COPS=3,3", error};
    QTest::newRow("own number") << QStringList{} << QByteArrayList{"AT+CNUM", Framed("+CNUM: ,\"+15550100200\",145") + Ok};
    QTest::newRow("memory use and size") << QStringList{"--memory-size", "50"}
                                         << QByteArrayList{"AT+CPMS?", Framed("+CPMS: \"SM\",0,50,\"SM\",0,50,\"SM\",0,50") + Ok};
    QTest::newRow("battery on external power") << QStringList{"--battery", "40,1"}
                                               << QByteArrayList{"AT+CBC", Framed("+CBC: 1,40") + Ok};
    // AT+CFUN=4 turns the radio off, which drops registration to 0; AT+CFUN=1 brings it back to
    // home.
    QTest::newRow("radio off") << QStringList{} << QByteArrayList{"AT+CFUN=4", Ok, "AT+CFUN?", Framed("+CFUN: 4") + Ok,
                                                                   "AT+CREG?", Framed("+CREG: 0,0") + Ok, "AT+CFUN=1", Ok,
                                                                   "AT+CREG?", Framed("+CREG: 0,1") + Ok};
    QTest::newRow("SIM ready") << QStringList{} << QByteArrayList{"AT+CPIN?", Framed("+CPIN: READY") + Ok, "AT+CIMI",
                                                                   Framed("001010123456789") + Ok};
}

void TestSimphoneLte::answersStatus()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArrayList, steps);

    QString error;
    const std::optional<PhoneProfile> profile = FromOptions(options, &error);
    QVERIFY2(profile, qPrintable(error));
    // The engine is built from the profile's identity and AT settings alone, with no pty.
    AtEngine engine(profile->identity, profile->at);
    engine.feed("ATE0\r");
    // Each command's whole answer is compared in turn, so later steps see the state the earlier
    // ones left.
    for (qsizetype i = 0; i + 1 < steps.size(); i += 2)
        QCOMPARE(engine.feed(steps[i] + "\r").joined(), steps[i + 1]);
}

void TestSimphoneLte::registrationFollowsTheSim_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QByteArray>("creg");
    // Registration follows the SIM: home when ready, searching while busy, not registered while a
    // PIN is wanted.
    QTest::newRow("ready: home") << false << false << QByteArray("+CREG: 0,1");
    QTest::newRow("busy: searching") << true << false << QByteArray("+CREG: 0,2");
    QTest::newRow("locked: none") << false << true << QByteArray("+CREG: 0,0");
}

void TestSimphoneLte::registrationFollowsTheSim()
{
    QFETCH(bool, busy);
    QFETCH(bool, locked);
    QFETCH(QByteArray, creg);

    AtBehaviour b;
    if (locked)
        b.simLock.pin = "1234";
    QuietEngine phone(b);
    phone.engine.setSimBusy(busy);
    // The lock comes from the PIN being set, with no PIN entered.
    QCOMPARE(phone.say("AT+CREG?"), Framed(creg) + Ok);
}

// ---------------------------------------------------------------- the program

void TestSimphoneLte::programRestartsOnSignal()
{
    // The phone runs as its own program with a 300 ms silence and echo on.
    SimphoneProcess phone({"--no-chunk", "--boot", "quectel", "--boot-silence", "300", "--echo", "on"});
    // An empty path means the program did not give its pty.
    QVERIFY(!phone.path().isEmpty());
    PtyHostEnd line(phone.path());
    // The boot lines of this family end with PB DONE.
    QVERIFY(line.readUntilSeen("PB DONE\r\n", 3000).endsWith("PB DONE\r\n"));
    QVERIFY(line.send("ATE0\r"));
    // Echo is turned off before the restart so the restart can be seen to bring it back.
    QCOMPARE(line.readUntil("OK\r\n"), QByteArray("ATE0\r" + Ok));
    // restart() restarts the running program, which logs the restart as caused by SIGUSR1.
    phone.restart();
    // The boot lines come again, their last one in this family's form.
    QVERIFY(line.readUntilSeen("PB DONE\r\n", 3000).endsWith("+QIND: PB DONE\r\n"));
    QVERIFY(line.send("AT\r"));
    QCOMPARE(line.readUntil("OK\r\n"), QByteArray("AT\r" + Ok));  // echo on again
    // The log names the signal and the silence that follows.
    QVERIFY(phone.log().contains("PHONE restart (SIGUSR1): silent for 300 ms"));
}

void TestSimphoneLte::programLogNeverShowsPin()
{
    // Two PIN tries let the second wrong PIN use up the last one.
    SimphoneProcess phone({"--pin", "2468", "--puk", "13572468", "--pin-tries", "2", "--echo", "on", "--no-chunk"});
    PtyHostEnd line(phone.path());
    QVERIFY(line.isOpen());
    // A wrong PIN in pieces, a wrong one more, the PUK with a new PIN, the new PIN.
    for (const QByteArray &piece : {QByteArray("AT+CPIN=\"97"), QByteArray("53\"\r")}) {
        QVERIFY(line.send(piece));
        QTest::qWait(60);
    }
    QVERIFY(line.readUntil("16\r\n").endsWith("+CME ERROR: 16\r\n"));
    // Lower-case and unquoted, it is still taken as a PIN and masked.
    QVERIFY(line.send("at+cpin=9753\r"));
    QVERIFY(line.readUntil("16\r\n").endsWith("+CME ERROR: 16\r\n"));
    QVERIFY(line.send("AT+CPIN?\r"));
    QVERIFY(line.readUntil("OK\r\n").contains("+CPIN: SIM PUK"));
    QVERIFY(line.send("AT+CPIN=\"13572468\",\"8642\"\r"));
    QVERIFY(line.readUntil("OK\r\n").endsWith(Ok));
    // AT+CFUN=1,1 restarts the phone, after which the SIM wants the new PIN.
    QVERIFY(line.send("AT+CFUN=1,1\r"));
    QVERIFY(line.readUntil("OK\r\n").endsWith(Ok));
    QVERIFY(line.send("AT+CPIN=\"8642\"\r"));
    // The host gets the echo unmasked; only the log masks the PIN.
    QCOMPARE(line.readUntil("OK\r\n"), "AT+CPIN=\"8642\"\r" + Ok);

    const QString log = phone.log();
    // No digits of any PIN or PUK given appear anywhere in the log.
    for (const char *secret : {"2468", "9753", "13572468", "8642"})
        QVERIFY2(!log.contains(QLatin1String(secret)), secret);
    // Not even the halves of one that came in two pieces.
    for (const QString &l : log.split(u'\n')) {
        // Traffic lines contain " rx " or " tx "; only the text from that marker on is searched
        // for the halves.
        const qsizetype traffic = qMax(l.indexOf(QLatin1String(" rx ")), l.indexOf(QLatin1String(" tx ")));
        if (traffic >= 0)
            QVERIFY2(!l.mid(traffic).contains(QLatin1String("97")) && !l.mid(traffic).contains(QLatin1String("53")),
                     qPrintable(l));
    }
    // The log keeps the command with its digits as ****, the answer, and the state in brackets.
    QVERIFY(log.contains("CMD AT+CPIN=\"****\" => +CME ERROR: 16 (wrong PIN, 1 left)"));
    QVERIFY(log.contains("CMD at+cpin=**** => +CME ERROR: 16 (wrong PIN, none left: the PUK is wanted)"));
    QVERIFY(log.contains("CMD AT+CPIN=\"****\",\"****\" => OK (PUK right, new PIN set, SIM ready)"));
    // Received and echoed bytes are masked alike.
    QVERIFY(log.contains("rx AT+CPIN=\"****\"<CR>"));
    QVERIFY(log.contains("tx AT+CPIN=\"****\"<CR>"));  // the echo too
}

void TestSimphoneLte::programTakesLteOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArrayList>("steps");  // pairs: a command, what its answer ends with
    QTest::addColumn<QString>("logged");

    // Each row gives options, commands paired with how their answers end, and a text the log must
    // contain.
    QTest::newRow("quectel-ec25 starts silent, busy, then takes SMS commands")
        << QStringList{"--profile", "quectel-ec25", "--echo", "off", "--sim-busy", "4000"}
        << QByteArrayList{"AT+CMGF=0", "+CME ERROR: 14\r\n", "AT+QPINC?", "+CME ERROR: 14\r\n"}
        << "IGNORED \"AT\\r\" (starting)";
    QTest::newRow("huawei-e3372 takes three memories and packed codes")
        << QStringList{"--profile", "huawei-e3372", "--echo", "off"}
        << QByteArrayList{"AT+CPMS=\"SM\"", "+CMS ERROR: 302\r\n", "AT+CPMS=\"SM\",\"SM\",\"SM\"", "OK\r\n",
                          "AT+CUSD=1,\"AA180C3602\",15", "OK\r\n", "AT^CPIN?", "^CPIN: READY,,10,3,10,3\r\n\r\nOK\r\n"}
        << "CMD AT+CUSD=1,\"AA180C3602\",15 => OK (USSD *100#)";
    QTest::newRow("cinterion-mc75i refuses a 0 at the end")
        << QStringList{"--profile", "cinterion-mc75i", "--echo", "off"}
        << QByteArrayList{"AT+CNMI=2,1,0,2,0", "+CMS ERROR: 303\r\n", "AT+CNMI=2,1,0,2,1", "OK\r\n"}
        << "UNSOLICITED ^SYSSTART";
    QTest::newRow("simcom-a7600: ERROR while busy, a bare prompt line")
        << QStringList{"--profile", "simcom-a7600", "--echo", "off", "--sim-busy", "4000"}
        << QByteArrayList{"AT+CMGF=0", "\r\nERROR\r\n"} << "UNSOLICITED *ATREADY: 1";
    // Options one by one instead of a profile; --boot-line adds one line to those from
    // --boot-lines.
    QTest::newRow("single options on their own")
        << QStringList{"--echo", "off", "--boot-lines", "RDY,+CPIN: READY", "--boot-line", "#QSS: 0,3",
                       "--sim-busy", "5000", "--sim-busy-answer", "cms"}
        << QByteArrayList{"AT+CMGL=4", "+CMS ERROR: 314\r\n", "AT+CSQ", "+CSQ: 17,99\r\n\r\nOK\r\n"}
        << "UNSOLICITED #QSS: 0,3";
}

void TestSimphoneLte::programTakesLteOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArrayList, steps);
    QFETCH(QString, logged);

    // --no-chunk is added to each row so answers arrive whole.
    SimphoneProcess phone(args + QStringList{"--no-chunk"});
    QVERIFY(!phone.path().isEmpty());
    PtyHostEnd line(phone.path());
    // AT until it answers: into the silence first, where there is one.
    bool answered = false;
    // The first ATs may fall into the silence; up to 20 tries of 250 ms each.
    for (int i = 0; i < 20 && !answered; ++i)
        answered = line.send("AT\r") && line.readUntilSeen("OK\r\n", 250).endsWith("OK\r\n");
    // A phone that never answered fails here, before any step.
    QVERIFY(answered);
    for (qsizetype i = 0; i + 1 < steps.size(); i += 2) {
        QVERIFY(line.send(steps[i] + "\r"));
        // readUntil stops at the expected ending, so got ends with it unless the 3 s ran out.
        const QByteArray got = line.readUntil(steps[i + 1], nullptr, 3000);
        // On failure the text that came is shown.
        QVERIFY2(got.endsWith(steps[i + 1]), got.constData());
    }
    // On failure the whole log is printed.
    QVERIFY2(phone.log().contains(logged), qPrintable(phone.log()));
}

void TestSimphoneLte::programRefusesBadLteOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("complaint");

    // Each complaint is the start of the message, so lists that the message goes on with are not
    // spelled out.
    QTest::newRow("unknown boot family") << QStringList{"--boot", "nokia"} << "--boot takes quectel|simcom|";
    QTest::newRow("negative silence") << QStringList{"--boot-silence", "-5"} << "--boot-silence takes a number";
    QTest::newRow("empty boot line") << QStringList{"--boot-lines", "RDY,,X"} << "--boot-lines: an empty line";
    QTest::newRow("busy answer") << QStringList{"--sim-busy-answer", "cmx"} << "--sim-busy-answer takes cme|cms|error";
    QTest::newRow("restart after 0") << QStringList{"--restart-after", "0"} << "--restart-after takes a command count";
    QTest::newRow("memory MT") << QStringList{"--new-message-memory", "MT"} << "--new-message-memory takes SM|ME";
    QTest::newRow("report memory") << QStringList{"--report-memory", "XX"} << "--report-memory takes SR|SM|ME";
    QTest::newRow("first index 2") << QStringList{"--first-index", "2"} << "--first-index takes a number from 0 to 1";
    QTest::newRow("memory size 0") << QStringList{"--memory-size", "0"} << "--memory-size takes a number from 1";
    // @two stands for a file with two messages that the test writes.
    QTest::newRow("inbox past the size") << QStringList{"--memory-size", "1", "--inbox", "@two"}
                                         << "--inbox: 2 messages, the memory holds 1";
    QTest::newRow("CNMI list of four") << QStringList{"--cnmi-modes", "(0-3),(0,1),(0,2),(1)"} << "--cnmi-modes takes five";
    QTest::newRow("CNMI range backwards") << QStringList{"--cnmi-modes", "(3-0),(0),(0),(0),(0)"} << "--cnmi-modes takes";
    QTest::newRow("PIN of letters") << QStringList{"--pin", "12ab"} << "--pin takes 4 to 8 digits";
    QTest::newRow("short PUK") << QStringList{"--puk", "1234"} << "--puk takes 8 digits";
    QTest::newRow("no tries") << QStringList{"--pin-tries", "0"} << "--pin-tries takes a number from 1 to 10";
    QTest::newRow("tries form") << QStringList{"--pin-tries-form", "spic"} << "--pin-tries-form takes cpinr|qpinc|";
    QTest::newRow("USSD form") << QStringList{"--ussd-form", "hex"} << "--ussd-form takes text|gsm7hex|";
    QTest::newRow("USSD code") << QStringList{"--ussd-code", "hex"} << "--ussd-code takes any|text|packed";
    QTest::newRow("euro sign packed") << QStringList{"--ussd-form", "gsm7hex", "--ussd-answer", "5 \u20AC"}
                                      << "--ussd-answer: the answer has a character";
    QTest::newRow("signal 40") << QStringList{"--signal", "40"} << "--signal takes 0 to 31, or 99";
    QTest::newRow("technology") << QStringList{"--technology", "5g"} << "--technology takes gsm|umts|lte";
    QTest::newRow("registration") << QStringList{"--registration", "away"} << "--registration takes home|roaming|";
    QTest::newRow("operator code") << QStringList{"--operator-code", "1"} << "--operator-code takes the MCC and MNC";
    QTest::newRow("battery 101") << QStringList{"--battery", "101"} << "--battery takes a percentage";
}

void TestSimphoneLte::programRefusesBadLteOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, complaint);

    // The temporary dir and its file are removed when the test returns.
    QTemporaryDir dir;
    const QString two = dir.filePath(QStringLiteral("two"));
    QFile file(two);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One PDU per line: Deliver and Other.
    file.write(Deliver + "\n" + Other + "\n");
    file.close();
    // Replaces the placeholder wherever it appears; rows without it are unchanged.
    args.replaceInStrings(QStringLiteral("@two"), two);
    // RunToEnd runs the program until it exits and returns its exit code and error output.
    const SimphoneProcess::Ended ended = SimphoneProcess::RunToEnd(args);
    // Exit code 2 for refused options.
    QCOMPARE(ended.code, 2);
    // On failure the program's error output is shown.
    QVERIFY2(ended.err.contains(complaint), qPrintable(ended.err));
    QVERIFY(!ended.err.contains(QLatin1String("12ab")));  // a PIN given is never repeated
}

void TestSimphoneLte::helpDescribesLteManners()
{
    QProcess p;
    // SIMPHONE_BINARY is the program's path, given to the build as a macro.
    p.start(QStringLiteral(SIMPHONE_BINARY), {"--help"});
    // A program that does not finish within 5 s fails the test.
    QVERIFY(p.waitForFinished(5000));
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    // A trailing space keeps a short option from matching a longer one that starts the same, e.g.
    // "--boot " apart from "--boot-silence"; the leading two spaces match profile names indented
    // in a list.
    for (const char *text :
         {"--boot-silence", "--boot-lines", "--boot-line", "--boot ", "--sim-busy", "--sim-busy-answer", "--restart-after",
          "SIGUSR1", "AT+CFUN=1,1", "--new-message-memory", "--report-memory", "--first-index", "--empty-read-ok",
          "--memory-size", "--cnmi-modes", "--cpms-three-only", "--sr-filler", "--pin ", "--puk", "--pin-tries ",
          "--pin-tries-form", "--pin-error-cme", "--ussd-form", "--ussd-answer", "--ussd-menu", "--ussd-delay",
          "--ussd-code", "--signal", "--technology", "--registration", "--operator ", "--operator-code", "--battery",
          "\"****\"", "  quectel-ec25 ", "  huawei-e3372 ", "  cinterion-mc75i ", "  simcom-a7600 "})
        QVERIFY2(help.contains(QLatin1String(text)), text);
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, with no GUI; the moc include
// supplies the Q_OBJECT code for a class declared in this .cpp.
QTEST_GUILESS_MAIN(TestSimphoneLte)
#include "tst_simphonelte.moc"
