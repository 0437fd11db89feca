// The command driver without a line: each command gets exactly its own
// information lines and final result code, whatever unsolicited lines fall
// before, inside or after its answer and wherever the stream is split; one
// command on the line at a time; the call results end only a dial; a +CMT or
// +CDS with its PDU line is dispatched whole; each listener hears the codes of
// its name for as long as its subscription lasts; a prompting command
// cancelled with ESC on request only while the phone has no body of it.
#include <QtTest>

#include <random>

#include "commanddriver.h"
#include "unsolicitedcodes.h"

namespace {

// Everything a run of the driver produced, as text to compare.
struct Transcript {
    // One entry per ended command, in the order the driver ended them, e.g. "AT+GMI: Simphone
    // Devices -> OK".
    QStringList answers;      // per command: "AT+X: info|info -> FINAL" in order of ending
    // Each heard code as its name, its line and, when it came with one, its PDU line.
    QStringList unsolicited;  // "NAME line [pdu]"
    // The driver's writes, with carriage returns shown as "<CR>".
    QStringList writes;
};

struct Line {
    std::vector<std::string> writes;
    TMillis now = 0;
};

// Info lines are joined by '|' after "command: ", then " -> " and the final line or a word for
// another end; with no info the text has two blanks, e.g. "AT+GMI:  -> +CME ERROR: 10".
QString answerText(const std::string &command, const TCommandAnswer &a)
{
    QStringList info;
    for (const std::string &l : a.information)
        info << QString::fromStdString(l);
    // Indexed by int(a.end), so the order here has to follow TEnd's enumerators.
    const char *ends[] = {"final", "timed out", "no prompt", "write failed", "link lost"};
    return QString::fromStdString(command) + ": " + info.join('|') + " -> " +
           (a.end == TCommandAnswer::TEnd::Final ? QString::fromStdString(a.final.line)
                                                 : QString::fromLatin1(ends[int(a.end)]));
}

// Queues the commands at once and feeds the stream in pieces.
template <class Pieces>
Transcript run(const QStringList &commands, const std::string &stream, Pieces pieces)
{
    Line line;
    Transcript t;
    // The driver writes through the first callback and reads the time through the second.
    TCommandDriver driver([&](const std::string &b) { line.writes.push_back(b); }, [&] { return line.now; });
    // The subscription is held for the whole run; ending it would stop the listener, as
    // listeningEnds shows.
    const TSubscription heard = driver.ListenToAll([&](const TUnsolicited &u) {
        t.unsolicited << QString::fromStdString(u.name + " " + u.line + (u.pdu.empty() ? "" : " " + u.pdu));
    });
    for (const QString &c : commands) {
        TCommandRequest r;
        r.line = c.toStdString();
        // The command text is copied into the callback because r is moved into the queue.
        r.done = [&t, command = r.line](const TCommandAnswer &a) { t.answers << answerText(command, a); };
        driver.Queue(std::move(r));
    }
    // pieces is given the bytes left and returns the size of the next piece; it has to return at
    // least 1 or the loop never advances.
    for (std::size_t i = 0; i < stream.size();) {
        const std::size_t n = pieces(stream.size() - i);
        driver.Feed(std::string_view(stream).substr(i, n));
        i += n;
    }
    for (const std::string &w : line.writes)
        t.writes << QString::fromStdString(w).replace('\r', "<CR>");
    return t;
}

}  // namespace

class TestCommandDriver : public QObject {
    Q_OBJECT
private slots:
    void answersWithChatter_data();
    void answersWithChatter();
    void oneCommandOnTheLine();
    void callResults_data();
    void callResults();
    void twoLineCodesBetweenCommands();
    void timeOutLetsTheNextOneGo();
    void lateAnswerStaysWithItsCommand_data();
    void lateAnswerStaysWithItsCommand();
    void firstAnswerAfterACleanStart_data();
    void firstAnswerAfterACleanStart();
    void foreignCommandsAreWaitedFor();
    void strayFinalsHeard();
    void promptingCommand_data();
    void promptingCommand();
    void linkLostEndsEveryCommand();
    void cancelPrompt_data();
    void cancelPrompt();
    void listenersHearTheirCodes_data();
    void listenersHearTheirCodes();
    void listeningEnds_data();
    void listeningEnds();
    void listenersEndedWhileHeard();
    void subscriptionOutlivesTheDriver();
    void listGoneWhileCalling();
};

void TestCommandDriver::answersWithChatter_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("unsolicited");

    const QStringList makerModel{"AT+GMI", "AT+GMM"};
    const QStringList plainAnswers{"AT+GMI: Simphone Devices -> OK", "AT+GMM: SP-100 -> OK"};
    // The echoed command line, "AT+GMI\r" followed by its own line end, is taken as echo and not
    // as an information line.
    QTest::newRow("plain, with echo")
        << makerModel << QByteArray("AT+GMI\r\r\nSimphone Devices\r\n\r\nOK\r\nAT+GMM\r\r\nSP-100\r\n\r\nOK\r\n")
        << plainAnswers << QStringList{};
    // Vendor lines are pulled out of the answer wherever they fall: before it, between the info
    // and the final, or after the final; each is named by its text before the colon.
    QTest::newRow("Huawei lines before, inside and after")
        << makerModel
        << QByteArray("\r\n^RSSI:17\r\n\r\nSimphone Devices\r\n\r\n^BOOT:1,0,0,0\r\n\r\nOK\r\n\r\n^MODE:5,4\r\n"
                      "\r\nSP-100\r\n^DSFLOWRPT:0000,0,0\r\n\r\nOK\r\n^SRVST:2\r\n")
        << plainAnswers
        << QStringList{"^RSSI ^RSSI:17", "^BOOT ^BOOT:1,0,0,0", "^MODE ^MODE:5,4", "^DSFLOWRPT ^DSFLOWRPT:0000,0,0",
                       "^SRVST ^SRVST:2"};
    // Standard codes are also recognised inside an answer, while +COPS, the command's own reply,
    // stays an information line.
    QTest::newRow("every standard code inside the answer")
        << QStringList{"AT+COPS?"}
        << QByteArray("\r\nRING\r\n\r\n+CRING: VOICE\r\n\r\n+CLIP: \"5551234\",129\r\n\r\n+COPS: 0,0,\"Net\"\r\n"
                      "\r\n+CCWA: \"5550000\",129\r\n+CMTI: \"SM\",3\r\n+CDSI: \"SR\",1\r\n+CUSD: 0,\"x\",15\r\n"
                      "+CIEV: 2,3\r\n+CREG: 1\r\n+CGREG: 1\r\n+CEREG: 1\r\n+WIND: 4\r\n+ZPASR: \"UMTS\"\r\n"
                      "+ZUSIMR: 2\r\n\r\nOK\r\n")
        << QStringList{"AT+COPS?: +COPS: 0,0,\"Net\" -> OK"}
        << QStringList{"RING RING", "+CRING +CRING: VOICE", "+CLIP +CLIP: \"5551234\",129",
                       "+CCWA +CCWA: \"5550000\",129", "+CMTI +CMTI: \"SM\",3", "+CDSI +CDSI: \"SR\",1",
                       "+CUSD +CUSD: 0,\"x\",15", "+CIEV +CIEV: 2,3", "+CREG +CREG: 1", "+CGREG +CGREG: 1",
                       "+CEREG +CEREG: 1", "+WIND +WIND: 4", "+ZPASR +ZPASR: \"UMTS\"", "+ZUSIMR +ZUSIMR: 2"};
    // +CREG is a code elsewhere, but here it answers AT+CREG?, so it is information; ^SYSINFO
    // answers its own command in the same way, while ^RSSI is still a code.
    QTest::newRow("a code that is the command's own answer")
        << QStringList{"AT+CREG?", "AT^SYSINFO"}
        << QByteArray("\r\n+CREG: 0,1\r\n\r\nOK\r\n\r\n^SYSINFO:2,3,0,5,1\r\n^RSSI:9\r\n\r\nOK\r\n")
        << QStringList{"AT+CREG?: +CREG: 0,1 -> OK", "AT^SYSINFO: ^SYSINFO:2,3,0,5,1 -> OK"}
        << QStringList{"^RSSI ^RSSI:9"};
    // A code between two listing entries is taken out, while each entry's PDU line stays in the
    // answer.
    QTest::newRow("between two listing entries")
        << QStringList{"AT+CMGL=4"}
        << QByteArray("\r\n+CMGL: 1,1,,23\r\n0791AA\r\n^RSSI:12\r\n+CMGL: 2,1,,23\r\n0791BB\r\n\r\nOK\r\n")
        << QStringList{"AT+CMGL=4: +CMGL: 1,1,,23|0791AA|+CMGL: 2,1,,23|0791BB -> OK"}
        << QStringList{"^RSSI ^RSSI:12"};
    // An error final ends the first command with no info, and the next line, SP-100, goes to the
    // second command.
    QTest::newRow("an error final, then the next command")
        << makerModel << QByteArray("\r\n^RSSI:1\r\n\r\n+CME ERROR: 10\r\n\r\nSP-100\r\n\r\nOK\r\n")
        << QStringList{"AT+GMI:  -> +CME ERROR: 10", "AT+GMM: SP-100 -> OK"} << QStringList{"^RSSI ^RSSI:1"};
}

void TestCommandDriver::answersWithChatter()
{
    QFETCH(QStringList, commands);
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, unsolicited);
    const std::string s = stream.toStdString();
    // A piece of n bytes, i.e. the whole rest, is fed at once.
    const Transcript whole = run(commands, s, [](std::size_t n) { return n; });
    QCOMPARE(whole.answers, answers);
    QCOMPARE(whole.unsolicited, unsolicited);
    // the same for any split
    const Transcript bytes = run(commands, s, [](std::size_t) { return std::size_t(1); });
    QCOMPARE(bytes.answers, answers);
    QCOMPARE(bytes.unsolicited, unsolicited);
    // A fixed seed makes a failing split repeat; each piece has 1 to n bytes.
    std::mt19937 random(20261216);
    for (int i = 0; i < 200; ++i) {
        const Transcript split = run(commands, s, [&](std::size_t n) { return std::size_t(1 + random() % n); });
        QCOMPARE(split.answers, answers);
        QCOMPARE(split.unsolicited, unsolicited);
    }
}

void TestCommandDriver::oneCommandOnTheLine()
{
    Line line;
    TCommandDriver driver([&](const std::string &b) { line.writes.push_back(b); }, [&] { return line.now; });
    QStringList done;
    for (const char *c : {"AT+GMI", "AT+GMM", "AT+CGSN"}) {
        TCommandRequest r;
        r.line = c;
        r.done = [&, c](const TCommandAnswer &) { done << c; };
        driver.Queue(std::move(r));
    }
    // Queue writes only the first command; the others wait for its final.
    QCOMPARE(line.writes, std::vector<std::string>{"AT+GMI\r"});
    // An info line and a code end nothing, so the second command is held back.
    driver.Feed("\r\nMaker\r\n^RSSI:3\r\n");  // no final yet
    QCOMPARE(line.writes.size(), std::size_t(1));
    driver.Feed("\r\nOK\r\n");
    QCOMPARE(line.writes, (std::vector<std::string>{"AT+GMI\r", "AT+GMM\r"}));
    // One feed carrying two whole answers ends both commands in order.
    driver.Feed("\r\nModel\r\n\r\nOK\r\n\r\n123456\r\n\r\nOK\r\n");
    QCOMPARE(done, (QStringList{"AT+GMI", "AT+GMM", "AT+CGSN"}));
    QVERIFY(driver.Idle());
    // A negative wake time means the driver has no timer to run.
    QCOMPARE(driver.WakeAt(), TMillis(-1));  // nothing waits: no timer while idle
}

void TestCommandDriver::callResults_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("unsolicited");
    // Each call result ends a dial command as its final, but during any other command it is only a
    // code, named by its whole line.
    for (const char *result : {"NO CARRIER", "BUSY", "NO ANSWER", "NO DIALTONE"}) {
        const QByteArray r(result);
        QTest::newRow(("dial ends with " + r).constData())
            << "ATD5551234;" << QByteArray("\r\n" + r + "\r\n") << "ATD5551234;:  -> " + QString(r) << QStringList{};
        QTest::addRow("%s during another command is a report", result)
            << "AT+CBC" << QByteArray("\r\n" + r + "\r\n+WIND: 6,1\r\n\r\n+CBC: 0,80\r\n\r\nOK\r\n")
            << "AT+CBC: +CBC: 0,80 -> OK" << QStringList{QString(r) + " " + QString(r), "+WIND +WIND: 6,1"};
    }
    QTest::newRow("answer command ends with NO CARRIER")
        << "ATA" << QByteArray("\r\nNO CARRIER\r\n") << "ATA:  -> NO CARRIER" << QStringList{};
}

void TestCommandDriver::callResults()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, stream);
    QFETCH(QString, answer);
    QFETCH(QStringList, unsolicited);
    // Fed one byte at a time, so the result words arrive split.
    const Transcript t = run({command}, stream.toStdString(), [](std::size_t) { return std::size_t(1); });
    QCOMPARE(t.answers, QStringList{answer});
    QCOMPARE(t.unsolicited, unsolicited);
}

void TestCommandDriver::twoLineCodesBetweenCommands()
{
    // +CMT and +CDS each come with a PDU line; both arrive between the two commands' OKs, so the
    // driver has to join each code with its next line instead of giving that line to AT+CNMI.
    const std::string stream = "\r\nOK\r\n\r\n+CMT: ,24\r\n0791448720003023240DD0E474D81C0EBB010000111011315214000BE474D81C0EBB5DE3771B\r\n"
                               "\r\n+CDS: 25\r\n07914487200030230006D60B911326880736F4111011719551401110117195714000\r\n"
                               "\r\nOK\r\n";
    for (std::size_t piece : {std::size_t(1), std::size_t(3), stream.size()}) {
        // min keeps each piece within what is left; pieces of 1, 3 and the whole stream are tried.
        const Transcript t = run({"AT+CMGF=0", "AT+CNMI=2,2,0,1,0"}, stream, [&](std::size_t n) { return std::min(n, piece); });
        QCOMPARE(t.answers, (QStringList{"AT+CMGF=0:  -> OK", "AT+CNMI=2,2,0,1,0:  -> OK"}));
        QCOMPARE(t.unsolicited,
                 (QStringList{"+CMT +CMT: ,24 0791448720003023240DD0E474D81C0EBB010000111011315214000BE474D81C0EBB5DE3771B",
                              "+CDS +CDS: 25 07914487200030230006D60B911326880736F4111011719551401110117195714000"}));
    }
}

void TestCommandDriver::timeOutLetsTheNextOneGo()
{
    Line line;
    TCommandDriver driver([&](const std::string &b) { line.writes.push_back(b); }, [&] { return line.now; });
    QStringList done;
    for (const char *c : {"AT+CPIN?", "AT+CSQ"}) {
        TCommandRequest r;
        r.line = c;
        // 1000 ms from the write at time 0, so the driver wakes at 1000.
        r.timeout = 1000;
        r.done = [&, c](const TCommandAnswer &a) { done << answerText(c, a); };
        driver.Queue(std::move(r));
    }
    // A quirk: no OK after it. The phone echoes, so the next command's
    // answer is told from a late one by its echo: it goes at once.
    driver.Feed("AT+CPIN?\r\r\n+CPIN: READY\r\n");
    QCOMPARE(driver.WakeAt(), TMillis(1000));
    line.now = 999;
    // At 999 nothing has timed out and the second command is not written yet.
    driver.OnTime();
    QCOMPARE(line.writes.size(), std::size_t(1));
    line.now = 1000;
    // At 1000 the first command ends as timed out, keeping the info it had, and the second is
    // written at once.
    driver.OnTime();
    QCOMPARE(done, QStringList{"AT+CPIN?: +CPIN: READY -> timed out"});
    QCOMPARE(line.writes.back(), std::string("AT+CSQ\r"));
}

// A command given up on may still answer; its late lines and final are not
// the next command's answer, with the phone's echo on or off.
void TestCommandDriver::lateAnswerStaysWithItsCommand_data()
{
    // Rows give what the phone says before the time-out, what it says after, when the second
    // command must be on the line, what it says then, and the second command's expected answer.
    QTest::addColumn<QByteArray>("first");   // before the first command's time-out
    QTest::addColumn<QByteArray>("late");    // after it
    QTest::addColumn<TMillis>("secondAt");   // when the second command goes out
    QTest::addColumn<QByteArray>("second");  // then
    QTest::addColumn<QString>("answer");     // of the second command
    // With echo on, everything before "AT+CGMI\r" comes back is the late answer and is dropped, so
    // the OK at 1200 ends nothing.
    QTest::newRow("echo on: dropped until the next command's echo")
        << QByteArray("AT+CGSN\r") << QByteArray("\r\n490154203237518\r\n\r\nOK\r\n") << TMillis(1000)
        << QByteArray("AT+CGMI\r\r\nSimphone Devices\r\n\r\nOK\r\n") << "AT+CGMI: Simphone Devices -> OK";
    QTest::newRow("echo on: a late refusal is no refusal of the next")
        << QByteArray("AT+CGSN\r") << QByteArray("\r\n+CME ERROR: 10\r\n") << TMillis(1000)
        << QByteArray("AT+CGMI\r\r\nSimphone Devices\r\n\r\nOK\r\n") << "AT+CGMI: Simphone Devices -> OK";
    // With echo off, the late OK at 1200 is taken as the end of the given-up command, and only
    // then is AT+CGMI written.
    QTest::newRow("echo off: the next waits for the late final")
        << QByteArray() << QByteArray("\r\n490154203237518\r\n\r\nOK\r\n") << TMillis(1200)
        << QByteArray("\r\nSimphone Devices\r\n\r\nOK\r\n") << "AT+CGMI: Simphone Devices -> OK";
    // With no late final at all, AT+CGMI has gone by 4000, after a wait that starts at the
    // time-out at 1000.
    QTest::newRow("echo off, no late final: the next goes after the wait for one")
        << QByteArray() << QByteArray() << TMillis(4000) << QByteArray("\r\nSimphone Devices\r\n\r\nOK\r\n")
        << "AT+CGMI: Simphone Devices -> OK";
}

void TestCommandDriver::lateAnswerStaysWithItsCommand()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, late);
    QFETCH(TMillis, secondAt);
    QFETCH(QByteArray, second);
    QFETCH(QString, answer);
    Line line;
    TCommandDriver driver([&](const std::string &b) { line.writes.push_back(b); }, [&] { return line.now; });
    // The link's echo is known from an earlier command.
    TCommandRequest earlier;
    earlier.line = "AT";
    driver.Queue(std::move(earlier));
    driver.Feed(first.isEmpty() ? "\r\nOK\r\n" : "AT\r\r\nOK\r\n");
    QStringList done;
    for (const char *c : {"AT+CGSN", "AT+CGMI"}) {
        TCommandRequest r;
        r.line = c;
        r.timeout = 1000;
        r.done = [&, c](const TCommandAnswer &a) { done << answerText(c, a); };
        driver.Queue(std::move(r));
    }
    driver.Feed(first.toStdString());
    line.now = 1000;
    driver.OnTime();
    QCOMPARE(done, QStringList{"AT+CGSN:  -> timed out"});
    // With echo on the next goes at once; without, it waits.
    QCOMPARE(line.writes.back() == "AT+CGMI\r", !first.isEmpty());
    line.now = 1200;
    driver.Feed(late.toStdString());
    line.now = secondAt;
    driver.OnTime();
    QCOMPARE(line.writes.back(), std::string("AT+CGMI\r"));
    driver.Feed(second.toStdString());
    QCOMPARE(done, (QStringList{"AT+CGSN:  -> timed out", answer}));
}

// A session's first command, the phone's echo not known yet: what another
// program's command still had to say (a late "+CMGS: 1" and OK) comes before
// the echo and is no answer of it; with echo off, the last final within a
// short grace is.
void TestCommandDriver::firstAnswerAfterACleanStart_data()
{
    // Rows give whether each echo is awaited, the stream, the answers right after feeding, and the
    // answers at 300 ms.
    QTest::addColumn<bool>("clean");       // AwaitEachEcho(true)
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("atOnce");      // the answers once the stream is fed
    QTest::addColumn<QStringList>("afterGrace");  // and 300 ms later

    // What another program's AT+CMGS still had to say: an info line and its OK.
    const QByteArray late("\r\n+CMGS: 1\r\n\r\nOK\r\n");
    QTest::newRow("echo on: the late answer before the echo is dropped")
        << true << late + "AT+CMGF=0\r\r\nOK\r\n" << QStringList{"AT+CMGF=0:  -> OK"}
        << QStringList{"AT+CMGF=0:  -> OK"};
    QTest::newRow("echo on: a late refusal is not the answer")
        << true << QByteArray("\r\n+CMS ERROR: 500\r\nAT+CMGF=0\r\r\nERROR\r\n")
        << QStringList{"AT+CMGF=0:  -> ERROR"} << QStringList{"AT+CMGF=0:  -> ERROR"};
    // With no echo, the OK is taken only once the grace has passed at 300 ms after the write at 0,
    // not when it arrives.
    QTest::newRow("echo off: the final is the answer once no echo came")
        << true << QByteArray("\r\nOK\r\n") << QStringList{} << QStringList{"AT+CMGF=0:  -> OK"};
    // Both finals fall within the grace and the last of them, ERROR, is the answer.
    QTest::newRow("echo off: of a late answer and its own, the last final")
        << true << late + "\r\nERROR\r\n" << QStringList{} << QStringList{"AT+CMGF=0:  -> ERROR"};
    // Without awaiting the echo, the first final is taken at once, together with the late info
    // line.
    QTest::newRow("no clean start: the late answer is taken at once")
        << false << late + "AT+CMGF=0\r\r\nOK\r\n" << QStringList{"AT+CMGF=0: +CMGS: 1 -> OK"}
        << QStringList{"AT+CMGF=0: +CMGS: 1 -> OK"};
}

void TestCommandDriver::firstAnswerAfterACleanStart()
{
    QFETCH(bool, clean);
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, atOnce);
    QFETCH(QStringList, afterGrace);
    Line line;
    TCommandDriver driver([&](const std::string &b) { line.writes.push_back(b); }, [&] { return line.now; });
    driver.AwaitEachEcho(clean);
    QStringList done;
    TCommandRequest r;
    r.line = "AT+CMGF=0";
    r.done = [&](const TCommandAnswer &a) { done << answerText("AT+CMGF=0", a); };
    driver.Queue(std::move(r));
    driver.Feed(stream.toStdString());
    QCOMPARE(done, atOnce);
    // 299 ms is still within the grace; at 300 it has passed.
    line.now = 299;
    driver.OnTime();
    QCOMPARE(done, atOnce);
    line.now = 300;
    driver.OnTime();
    QCOMPARE(done, afterGrace);
}

void TestCommandDriver::foreignCommandsAreWaitedFor()
{
    Line line;
    TCommandDriver driver([&](const std::string &b) { line.writes.push_back(b); }, [&] { return line.now; });
    // Two commands written by someone else: their two finals must come before the queued command
    // may go out.
    driver.ForeignCommandWritten();
    driver.ForeignCommandWritten();
    TCommandRequest r;
    r.line = "AT+CMGF=0";
    driver.Queue(std::move(r));
    QVERIFY(line.writes.empty());
    driver.Feed("\r\nSimphone\r\n\r\nOK\r\n\r\nRING\r\n");
    // Only one foreign final has come so far, and RING is not a final.
    QVERIFY(line.writes.empty());  // one answer still to come; RING is none
    driver.Feed("\r\nSP-100\r\n\r\nOK\r\n");
    QCOMPARE(line.writes, std::vector<std::string>{"AT+CMGF=0\r"});

    // an answer that never ends holds the line for the foreign wait only
    Line quiet;
    TCommandDriver other([&](const std::string &b) { quiet.writes.push_back(b); }, [&] { return quiet.now; });
    other.ForeignCommandWritten();
    TCommandRequest s;
    s.line = "AT";
    other.Queue(std::move(s));
    // The foreign command holds the line for 3000 ms; then the queued command is written.
    QCOMPARE(other.WakeAt(), TMillis(3000));
    quiet.now = 3000;
    other.OnTime();
    QCOMPARE(quiet.writes, std::vector<std::string>{"AT\r"});
}

// A final that ends no command (a network's refusal after the OK of
// AT+CUSD) is heard; the final of our command or of a foreign one is not.
void TestCommandDriver::strayFinalsHeard()
{
    Line line;
    TCommandDriver driver([&](const std::string &b) { line.writes.push_back(b); }, [&] { return line.now; });
    QStringList strays;
    // Stray finals come with their line and their error number, e.g. "+CME ERROR: 132" gives 132.
    TSubscription heard = driver.ListenToStrayFinals(
        [&](const TFinalResult &f) { strays << QString::fromStdString(f.line) + "/" + QString::number(f.code); });
    QStringList answers;
    TCommandRequest r;
    r.line = "AT+CUSD=1,\"*100#\",15";
    r.done = [&](const TCommandAnswer &a) { answers << answerText("AT+CUSD", a); };
    driver.Queue(std::move(r));
    // This OK ends our command, so it is not stray.
    driver.Feed("AT+CUSD=1,\"*100#\",15\r\r\nOK\r\n");
    QCOMPARE(answers, QStringList{"AT+CUSD:  -> OK"});
    QVERIFY(strays.isEmpty());
    driver.Feed("\r\n+CME ERROR: 132\r\n");
    QCOMPARE(strays, QStringList{"+CME ERROR: 132/132"});

    // The next final is counted as the foreign command's, so it is not stray either; the one after
    // it is.
    driver.ForeignCommandWritten();
    driver.Feed("\r\nERROR\r\n");  // the foreign command's own
    QCOMPARE(strays.size(), 1);
    driver.Feed("\r\nERROR\r\n");
    QCOMPARE(strays.size(), 2);
    // After End, stray finals are no longer reported.
    heard.End();
    driver.Feed("\r\nERROR\r\n");
    QCOMPARE(strays.size(), 2);
}

void TestCommandDriver::promptingCommand_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("writes");
    // `writes` is 2 when the body went out after the prompt and 1 when the command was refused
    // first.
    QTest::newRow("prompt, body, result") << QByteArray("\r\n> ") << "AT+CMGS=5: +CMGS: 7 -> OK" << 2;
    // A ">" alone on its own line is taken as a prompt too, like "> " without a line end.
    QTest::newRow("a bare > line, as SIMCom A76xx send it") << QByteArray("\r\n>\r\n") << "AT+CMGS=5: +CMGS: 7 -> OK" << 2;
    QTest::newRow("chatter and echo before the prompt")
        << QByteArray("AT+CMGS=5\r\r\n^RSSI:2\r\n\r\n> ") << "AT+CMGS=5: +CMGS: 7 -> OK" << 2;
    QTest::newRow("refused instead of the prompt") << QByteArray("\r\n+CMS ERROR: 302\r\n")
                                                   << "AT+CMGS=5:  -> +CMS ERROR: 302" << 1;
}

void TestCommandDriver::promptingCommand()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, answer);
    QFETCH(int, writes);
    Line line;
    TCommandDriver driver([&](const std::string &b) { line.writes.push_back(b); }, [&] { return line.now; });
    QStringList done;
    TCommandRequest r;
    r.line = "AT+CMGS=5";
    // The body is written as given, with its closing 0x1A byte included.
    r.body = "0001000A\x1A";
    // The body is written no sooner than 50 ms after the command line, even if the prompt came
    // earlier.
    r.bodyNotBefore = 50;
    r.done = [&](const TCommandAnswer &a) { done << answerText("AT+CMGS=5", a); };
    driver.Queue(std::move(r));
    // Fed one byte at a time, so the prompt may come in pieces.
    for (char c : stream.toStdString())
        driver.Feed(std::string(1, c));
    // When the driver waits with only the command line written and nothing ended, the clock moves
    // to its wake time, 50 here; a refused command leaves the clock where it was.
    line.now = driver.WakeAt() >= 0 && line.writes.size() == 1 && done.isEmpty() ? driver.WakeAt() : line.now;
    driver.OnTime();  // the body goes 50 ms after the command line
    if (writes == 2) {
        QCOMPARE(line.writes.size(), std::size_t(2));
        QCOMPARE(line.writes[1], std::string("0001000A\x1A"));
        QCOMPARE(line.now, TMillis(50));
        // The body's echo ahead of "+CMGS: 7" is not an information line of the answer.
        driver.Feed("0001000A\x1A\r\n+CMGS: 7\r\n\r\nOK\r\n");  // with the body's echo
    }
    QCOMPARE(done, QStringList{answer});
    QCOMPARE(int(line.writes.size()), writes);
}

void TestCommandDriver::linkLostEndsEveryCommand()
{
    Line line;
    TCommandDriver driver([&](const std::string &b) { line.writes.push_back(b); }, [&] { return line.now; });
    QStringList done;
    for (const char *c : {"AT+CMGL=4", "AT+CMGD=1"}) {
        TCommandRequest r;
        r.line = c;
        r.done = [&, c](const TCommandAnswer &a) { done << answerText(c, a); };
        driver.Queue(std::move(r));
    }
    driver.Feed("\r\n+CMGL: 1,1,,23\r\n");
    // Every queued command ends as "link lost", the one on the line keeping its info so far;
    // AT+CMGD=1 was never written.
    driver.LinkLost("Lost the link on com port /dev/test: the device hung up");
    QCOMPARE(done, (QStringList{"AT+CMGL=4: +CMGL: 1,1,,23 -> link lost", "AT+CMGD=1:  -> link lost"}));
    QVERIFY(driver.Idle());
    QCOMPARE(line.writes.size(), std::size_t(1));
}

void TestCommandDriver::cancelPrompt_data()
{
    QTest::addColumn<QString>("command");
    // Rows give the command, what the phone said before the cancel, whether the body's time came,
    // what CancelPrompt returns, the writes, and the answer once OK arrives.
    QTest::addColumn<QByteArray>("before");  // what the phone said before the cancel
    QTest::addColumn<bool>("bodyDue");       // and the body's time came
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QString>("answer");  // once the phone said OK

    const QString cmgs = "AT+CMGS=5<CR>";
    // Before any prompt, CancelPrompt writes ESC and reports true; the phone's later OK ends the
    // command as "no prompt".
    QTest::newRow("waiting for the prompt: ESC, ended as without one")
        << "AT+CMGS=5" << QByteArray() << false << true << QStringList{cmgs, "<ESC>"} << "AT+CMGS=5:  -> no prompt";
    // The prompt came but the body was not due yet: after ESC the body is never written, not even
    // when its time comes at 100.
    QTest::newRow("prompt seen, the body not due yet: ESC, and no body after it")
        << "AT+CMGS=5" << QByteArray("\r\n> ") << false << true << QStringList{cmgs, "<ESC>"}
        << "AT+CMGS=5:  -> no prompt";
    // Once the body has been written there is nothing to cancel, and the OK ends the command
    // normally.
    QTest::newRow("the body written: nothing to cancel")
        << "AT+CMGS=5" << QByteArray("\r\n> ") << true << false << QStringList{cmgs, "0001000A<^Z>"}
        << "AT+CMGS=5:  -> OK";
    QTest::newRow("a command without a body: nothing to cancel")
        << "AT+CGMM" << QByteArray() << false << false << QStringList{"AT+CGMM<CR>"} << "AT+CGMM:  -> OK";
}

void TestCommandDriver::cancelPrompt()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, before);
    QFETCH(bool, bodyDue);
    QFETCH(bool, cancelled);
    QFETCH(QStringList, writes);
    QFETCH(QString, answer);
    Line line;
    TCommandDriver driver([&](const std::string &b) { line.writes.push_back(b); }, [&] { return line.now; });
    QStringList done;
    TCommandRequest r;
    r.line = command.toStdString();
    // Only the AT+CMGS rows get a body.
    if (command.startsWith("AT+CMGS"))
        r.body = "0001000A\x1A";
    r.bodyNotBefore = 50;
    r.done = [&, c = r.line](const TCommandAnswer &a) { done << answerText(c, a); };
    driver.Queue(std::move(r));
    driver.Feed(before.toStdString());
    if (bodyDue) {
        line.now = 50;
        driver.OnTime();
    }
    QCOMPARE(driver.CancelPrompt(), cancelled);
    line.now = 100;
    driver.OnTime();  // a body put off would go now
    // The cancel alone ends no command; the phone's final is still awaited.
    QVERIFY(done.isEmpty());
    driver.Feed("\r\nOK\r\n");
    QCOMPARE(done, QStringList{answer});
    QStringList written;
    for (const std::string &w : line.writes)
        written << QString::fromStdString(w).replace('\r', "<CR>").replace('\x1a', "<^Z>").replace('\x1b', "<ESC>");
    QCOMPARE(written, writes);
    QVERIFY(driver.Idle());
}

namespace {

// Codes of every kind around and inside the answer to one command.
const std::string Chatter = "\r\n+CMTI: \"SM\",3\r\n^RSSI:17\r\n"
                            "\r\n+CMT: ,24\r\n0791448720003023240DD0E474D81C0EBB010000111011315214000BE474D81C0EBB5DE3771B\r\n"
                            "\r\n+CSQ: 17,99\r\n+CDSI: \"SR\",1\r\n"
                            "\r\n+CDS: 25\r\n07914487200030230006D60B911326880736F4111011719551401110117195714000\r\n"
                            "NO CARRIER\r\n+CMTI: \"SM\",4\r\n\r\nOK\r\n";

// The driver's callbacks capture `this`, so a Listened has to stay where it was made; the tests
// keep it on the stack or behind a unique_ptr.
struct Listened {
    Line line;
    TCommandDriver driver{[this](const std::string &b) { line.writes.push_back(b); }, [this] { return line.now; }};
    QStringList heard;

    // Records "who: line" for each code heard, without any PDU line.
    TCommandDriver::TListener log(const QString &who)
    {
        return [this, who](const TUnsolicited &u) { heard << who + ": " + QString::fromStdString(u.line); };
    }
    // Feeds one +CMTI with no command queued, so it can only be a code.
    void cmti(int index) { driver.Feed("\r\n+CMTI: \"SM\"," + std::to_string(index) + "\r\n"); }
};

}  // namespace

void TestCommandDriver::listenersHearTheirCodes_data()
{
    // An empty name means ListenToAll is used instead of Listen.
    QTest::addColumn<QString>("name");  // empty: every code
    QTest::addColumn<QStringList>("heard");
    QTest::newRow("+CMTI, each time") << "+CMTI" << QStringList{"+CMTI: \"SM\",3", "+CMTI: \"SM\",4"};
    // Names are matched whole, so a +CMT listener hears neither +CMTI; it gets the PDU with its
    // code.
    QTest::newRow("+CMT, not +CMTI, with its PDU")
        << "+CMT" << QStringList{"+CMT: ,24 0791448720003023240DD0E474D81C0EBB010000111011315214000BE474D81C0EBB5DE3771B"};
    QTest::newRow("+CDS with its PDU, not +CDSI")
        << "+CDS" << QStringList{"+CDS: 25 07914487200030230006D60B911326880736F4111011719551401110117195714000"};
    QTest::newRow("+CDSI") << "+CDSI" << QStringList{"+CDSI: \"SR\",1"};
    QTest::newRow("a vendor line by its own name") << "^RSSI" << QStringList{"^RSSI:17"};
    QTest::newRow("a call result") << "NO CARRIER" << QStringList{"NO CARRIER"};
    // +CSQ is the command's answer here, so a +CSQ listener hears nothing.
    QTest::newRow("the command's own answer is no code") << "+CSQ" << QStringList{};
    // The name is matched as written: "+cmti" does not hear the phone's "+CMTI".
    QTest::newRow("names as the phone spells them") << "+cmti" << QStringList{};
    QTest::newRow("every code")
        << QString() << QStringList{"+CMTI: \"SM\",3", "^RSSI:17",
                                    "+CMT: ,24 0791448720003023240DD0E474D81C0EBB010000111011315214000BE474D81C0EBB5DE3771B",
                                    "+CDSI: \"SR\",1",
                                    "+CDS: 25 07914487200030230006D60B911326880736F4111011719551401110117195714000",
                                    "NO CARRIER", "+CMTI: \"SM\",4"};
}

void TestCommandDriver::listenersHearTheirCodes()
{
    QFETCH(QString, name);
    QFETCH(QStringList, heard);
    // Pieces of 1, 7 and the whole stream; substr cuts the last piece short.
    for (std::size_t piece : {std::size_t(1), std::size_t(7), Chatter.size()}) {
        Listened l;
        QStringList got;
        const auto take = [&](const TUnsolicited &u) {
            got << QString::fromStdString(u.line + (u.pdu.empty() ? "" : " " + u.pdu));
        };
        const TSubscription s = name.isEmpty() ? l.driver.ListenToAll(take) : l.driver.Listen(name.toStdString(), take);
        QStringList answers;
        TCommandRequest r;
        r.line = "AT+CSQ";
        r.done = [&](const TCommandAnswer &a) { answers << answerText("AT+CSQ", a); };
        l.driver.Queue(std::move(r));
        for (std::size_t i = 0; i < Chatter.size(); i += piece)
            l.driver.Feed(std::string_view(Chatter).substr(i, piece));
        QCOMPARE(got, heard);
        // Whichever listener runs, the command still gets only its own info line.
        QCOMPARE(answers, QStringList{"AT+CSQ: +CSQ: 17,99 -> OK"});  // whoever listens
    }
}

// A subscription that goes stops its listener; one moved on keeps it.
void TestCommandDriver::listeningEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("heard");
    QTest::addColumn<bool>("active");
    // A hears only the first code, and B hears both.
    const QStringList once{"A: +CMTI: \"SM\",1", "B: +CMTI: \"SM\",1", "B: +CMTI: \"SM\",2"};
    QTest::newRow("destroyed") << "destroyed" << once << false;
    QTest::newRow("ended") << "ended" << once << false;
    QTest::newRow("ended twice") << "ended twice" << once << false;
    // Assigning a new subscription ends the old one, and C hears from the second code on.
    QTest::newRow("replaced by another subscription")
        << "replaced" << QStringList{"A: +CMTI: \"SM\",1", "B: +CMTI: \"SM\",1", "B: +CMTI: \"SM\",2", "C: +CMTI: \"SM\",2"}
        << true;
    // Moving keeps the listener, still ahead of B in the order heard.
    QTest::newRow("moved to another holder")
        << "moved" << QStringList{"A: +CMTI: \"SM\",1", "B: +CMTI: \"SM\",1", "A: +CMTI: \"SM\",2", "B: +CMTI: \"SM\",2"}
        << true;
}

void TestCommandDriver::listeningEnds()
{
    QFETCH(QString, how);
    QFETCH(QStringList, heard);
    QFETCH(bool, active);
    Listened l;
    // Held in a unique_ptr so that the test can destroy it part-way.
    auto a = std::make_unique<TSubscription>(l.driver.Listen("+CMTI", l.log("A")));
    const TSubscription b = l.driver.Listen("+CMTI", l.log("B"));
    QVERIFY(a->Active());
    l.cmti(1);
    TSubscription holder;
    if (how == "destroyed") {
        a.reset();
    } else if (how == "ended") {
        a->End();
    } else if (how == "ended twice") {
        a->End();
        a->End();
    } else if (how == "replaced") {
        *a = l.driver.Listen("+CMTI", l.log("C"));
    } else if (how == "moved") {
        holder = std::move(*a);
        QVERIFY(!a->Active());
        // Destroying the moved-from subscription ends nothing, and A still hears the second code.
        a.reset();  // the moved-from one ends nothing
        a = std::make_unique<TSubscription>(std::move(holder));
    }
    l.cmti(2);
    QCOMPARE(l.heard, heard);
    // a is null after "destroyed", so the check covers that case too.
    QCOMPARE(a && a->Active(), active);
    QVERIFY(b.Active());
}

// Listeners that end themselves or others, or start listening, while a code
// is being heard: the ended are not called again, not even later in the same
// code; the new ones hear from the next code on. The listener that ends
// itself still uses what it holds afterwards.
void TestCommandDriver::listenersEndedWhileHeard()
{
    Listened l;
    TSubscription first, second, third, fourth;
    // who is captured by copy, so it can still be used after first.End() inside its own call.
    first = l.driver.Listen("+CMTI", [&, who = QString("first")](const TUnsolicited &) {
        first.End();
        l.heard << who;
    });
    // Traced on code 1: first ends itself, second ends third before third's turn and adds fourth,
    // which does not hear code 1; on code 2 only second and fourth are left.
    second = l.driver.Listen("+CMTI", [&](const TUnsolicited &) {
        l.heard << "second";
        third.End();
        // The check keeps a second fourth from being added on each later code.
        if (!fourth.Active())
            fourth = l.driver.Listen("+CMTI", [&](const TUnsolicited &) { l.heard << "fourth"; });
    });
    third = l.driver.Listen("+CMTI", [&](const TUnsolicited &) { l.heard << "third"; });
    l.cmti(1);
    QCOMPARE(l.heard, (QStringList{"first", "second"}));
    l.cmti(2);
    QCOMPARE(l.heard, (QStringList{"first", "second", "second", "fourth"}));
    QVERIFY(!first.Active());
    QVERIFY(!third.Active());

    // one that ends every listener, itself among them, as it hears
    Listened m;
    std::vector<TSubscription> all;
    for (int i = 0; i < 3; ++i)
        all.push_back(m.driver.Listen("+CMTI", [&, i](const TUnsolicited &) {
            m.heard << QString::number(i);
            all.clear();
        }));
    m.cmti(1);
    m.cmti(2);
    QCOMPARE(m.heard, QStringList{"0"});
}

// The driver may go first (a session closed while its listeners stay).
void TestCommandDriver::subscriptionOutlivesTheDriver()
{
    // Behind a unique_ptr so that the driver can be destroyed while the subscriptions live on.
    auto l = std::make_unique<Listened>();
    TSubscription one = l->driver.Listen("+CMTI", l->log("one"));
    TSubscription all = l->driver.ListenToAll(l->log("all"));
    TSubscription moved = l->driver.Listen("+CDSI", l->log("moved"));
    l->cmti(1);
    QCOMPARE(l->heard.size(), 2);
    l.reset();
    // Once the driver is gone its subscriptions report inactive, and End, moving and
    // move-assignment on them are still allowed.
    QVERIFY(!one.Active());
    QVERIFY(!all.Active());
    one.End();
    TSubscription other = std::move(moved);
    QVERIFY(!other.Active());
    all = std::move(other);
}

// A callback may destroy the list it was called from (a listener of reports
// that closes what routes them): the rest are not called, nothing breaks.
void TestCommandDriver::listGoneWhileCalling()
{
    // The subscriber list alone, without a driver: b's call destroys the list it was called from.
    auto list = std::make_unique<TSubscribers<void(int)>>();
    QStringList called;
    const TSubscription a = list->Add([&](int n) { called << "a" + QString::number(n); });
    const TSubscription b = list->Add([&](int n) {
        called << "b" + QString::number(n);
        list.reset();
    });
    const TSubscription c = list->Add([&](int n) { called << "c" + QString::number(n); });
    QCOMPARE(list->Size(), std::size_t(3));
    list->Notify(7);
    // c comes after b, so it is never called once the list is gone.
    QCOMPARE(called, (QStringList{"a7", "b7"}));
    QVERIFY(!list);
    QVERIFY(!a.Active());
    QVERIFY(!c.Active());
}

QTEST_APPLESS_MAIN(TestCommandDriver)
#include "tst_commanddriver.moc"
