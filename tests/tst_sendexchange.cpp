// The reply scanner and the submission exchange without a line: replies
// recognised across any split, every outcome of an exchange, the order and
// timing of the writes, and the same outcome for any split of the stream.
#include <QtTest>

#include <random>

#include "phoneerrors.h"
#include "replyscanner.h"
#include "scriptedphone.h"
#include "sendexchange.h"
#include "sendplan.h"

// Registers the vector of answer strings as a metatype, which QTest needs before addColumn and
// QFETCH can carry std::vector<std::string>.
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

using K = TSubmitOutcome::TKind;

// Both replies are framed with a leading CR LF, as the phone sends them; Prompt has no line end
// after it, matching the scanner row "prompt without line end".
const std::string Ok = "\r\nOK\r\n";
const std::string Prompt = "\r\n> ";

// Builds a successful submit answer: the +CMGS line with its reference, then the OK final, so
// sent(7) gives "\r\n+CMGS: 7\r\n\r\nOK\r\n".
std::string sent(int ref) { return "\r\n+CMGS: " + std::to_string(ref) + "\r\n" + Ok; }

// The scanner's findings as one text per reply: "P", "F:OK", "L:+CMTI: ...".
QStringList scan(const std::string &stream, std::size_t piece)
{
    // One scanner is fed every piece, so a reply split between two Feed calls must be joined from
    // what the scanner keeps between calls.
    TReplyScanner scanner;
    std::vector<TPhoneReply> out;
    // Cuts the stream into pieces of at most piece bytes, and substr clamps the last one: a
    // 10-byte stream with piece 3 is fed as 3, 3, 3 and 1 bytes.
    for (std::size_t i = 0; i < stream.size(); i += piece)
        scanner.Feed(std::string_view(stream).substr(i, piece), out);
    QStringList found;
    for (const TPhoneReply &r : out) {
        const char *kind = r.kind == TPhoneReply::TKind::Prompt ? "P"
                         : r.kind == TPhoneReply::TKind::Final  ? "F:"
                                                                : "L:";
        // A prompt is written as "P" alone, with its text ignored; a final or a line appends its
        // text, so an OK final reads "F:OK".
        found << QString::fromLatin1(kind) + (r.kind == TPhoneReply::TKind::Prompt ? QString()
                                                                                     : QString::fromStdString(r.line));
    }
    return found;
}

TOutgoingSms sms(const std::string &label, const std::string &number, int count = 15)
{
    // The payload is "00" followed by 2*count 'A' characters, and count is also the length the
    // exchange writes: count 15 gives 30 A's here and "AT+CMGS=15" in the expected writes.
    return {label, number, "00" + std::string(2 * count, 'A'), count};
}

// Three boxes with a 10 ms pause after the first and the second.
std::vector<TSendStep> threeRecipients()
{
    // Builds five steps, Submit, Pause, Submit, Pause, Submit. Numbers 333, 222, 111 pair with
    // counts 15, 16, 17, so each AT+CMGS length shows which box a write belongs to.
    std::vector<TSendStep> plan;
    const char *labels[] = {"First Telephone Number", "Second Telephone Number", "Third Telephone Number"};
    const char *numbers[] = {"333", "222", "111"};
    for (int i = 0; i < 3; ++i) {
        // Only kind is left at its default here, and the expected outcomes show three submissions,
        // so a default step submits.
        TSendStep s;
        s.sms = sms(labels[i], numbers[i], 15 + i);
        plan.push_back(s);
        if (i < 2) {
            TSendStep p;
            p.kind = TSendStep::TKind::Pause;
            p.pauseMs = 10;
            plan.push_back(p);
        }
    }
    return plan;
}

QString outcomes(const TSendReport &r)
{
    // Each recipient becomes number=kind/reference, with the kind as its integer. Boxes without a
    // reference show -1 in the expected rows, for example "222=<Refused>/-1".
    QStringList out;
    for (const TSubmitOutcome &o : r.recipients)
        out << QString::fromStdString(o.number) + "=" + QString::number(int(o.kind)) + "/" +
                   QString::number(o.reference);
    return out.join(' ');
}

QString writesOf(const ScriptedPhone &p)
{
    QStringList out;
    // Keeps '=' and '+' literal so that commands read as "AT+CMGS=15%0D". CR becomes %0D, Ctrl-Z
    // %1A and ESC %1B, and writes are joined by blanks.
    for (const std::string &w : p.writes)
        out << QString::fromLatin1(QByteArray::fromStdString(w).toPercentEncoding("=+"));
    return out.join(' ');
}

}  // namespace

class TestSendExchange : public QObject {
    Q_OBJECT
private slots:
    void scannerFindsReplies_data();
    void scannerFindsReplies();
    void scannerBoundsALineThatNeverEnds();

    void exchange_data();
    void exchange();
    void waitsForEarlierCommands_data();
    void waitsForEarlierCommands();
    void pduNeverSoonerThan50msAfterTheCommand();
    void nothingWrittenBeforeThePrompt();
    void secondSendRefused();
    void firstWriteFailurePropagates();
    void laterWriteFailureCancelsAndEnds();
    void abandonWhileAResultIsAwaited();
    void outcomeIndependentOfSplits_data();
    void outcomeIndependentOfSplits();

    void errorMeanings_data();
    void errorMeanings();
    void failedSendNamesEveryBox();
};

void TestSendExchange::scannerFindsReplies_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("replies");

    // A prompt must be reported as soon as "> " arrives, even though no line end follows it.
    QTest::newRow("prompt without line end") << QByteArray("\r\n> ") << QStringList{"P"};
    // The echo ends in CR before CR LF and still comes out as one line, ahead of the prompt.
    QTest::newRow("echoed command, then prompt")
        << QByteArray("AT+CMGS=15\r\r\n> ") << QStringList{"L:AT+CMGS=15", "P"};
    QTest::newRow("result and OK") << QByteArray("\r\n+CMGS: 17\r\n\r\nOK\r\n")
                                   << QStringList{"L:+CMGS: 17", "F:OK"};
    // CR CR LF counts as one line end, so no empty replies appear between the result and the OK.
    QTest::newRow("CR CR LF line ends") << QByteArray("\r\r\n+CMGS: 3\r\r\n\r\r\nOK\r\r\n")
                                        << QStringList{"L:+CMGS: 3", "F:OK"};
    // A leading blank is trimmed, so " OK" is still recognised as a final.
    QTest::newRow("leading blank") << QByteArray("\r\n WAVECOM MODEM\r\n OK\r\n")
                                   << QStringList{"L:WAVECOM MODEM", "F:OK"};
    QTest::newRow("+CMS ERROR with a number") << QByteArray("\r\n+CMS ERROR: 330\r\n")
                                              << QStringList{"F:+CMS ERROR: 330"};
    QTest::newRow("+CME ERROR as text") << QByteArray("\r\n+CME ERROR: SIM busy\r\n")
                                        << QStringList{"F:+CME ERROR: SIM busy"};
    // Vendor text such as COMMAND NOT SUPPORT counts as a final, like ERROR.
    QTest::newRow("ERROR and a vendor final") << QByteArray("\r\nERROR\r\n\r\nCOMMAND NOT SUPPORT\r\n")
                                              << QStringList{"F:ERROR", "F:COMMAND NOT SUPPORT"};
    QTest::newRow("unsolicited lines are lines")
        << QByteArray("\r\nRING\r\n\r\n+CMTI: \"SM\",3\r\n^BOOT:1,0,0,0\r\n")
        << QStringList{"L:RING", "L:+CMTI: \"SM\",3", "L:^BOOT:1,0,0,0"};
    // Finals are matched only on whole lines: OKAY and a line ending in ",OK" stay ordinary lines.
    QTest::newRow("OK inside a line is no final") << QByteArray("\r\nOKAY\r\n+CBC: 0,OK\r\n")
                                                   << QStringList{"L:OKAY", "L:+CBC: 0,OK"};
    QTest::newRow("> inside a line is no prompt") << QByteArray("\r\na > b\r\n") << QStringList{"L:a > b"};
    // The echoed PDU keeps its Ctrl-Z inside the line text.
    QTest::newRow("echoed PDU with Ctrl-Z, then the result")
        << QByteArray("0011\x1A\r\n+CMGS: 4\r\n\r\nOK\r\n") << QStringList{"L:0011\x1A", "L:+CMGS: 4", "F:OK"};
    // The trailing "+CM" has no line end yet, so it is held back and not reported.
    QTest::newRow("half a line stays until it ends") << QByteArray("\r\nOK\r\n+CM") << QStringList{"F:OK"};
}

void TestSendExchange::scannerFindsReplies()
{
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, replies);
    const std::string s = stream.toStdString();
    // The stream is fed whole first, with a piece larger than the stream, and then in 1, 2, 3 and
    // 5 byte pieces. Each split must give the same replies, even when it falls inside a CR LF or a
    // prompt.
    QCOMPARE(scan(s, s.size() + 1), replies);
    for (std::size_t piece : {1, 2, 3, 5})
        QCOMPARE(scan(s, piece), replies);
}

void TestSendExchange::scannerBoundsALineThatNeverEnds()
{
    TReplyScanner scanner;
    std::vector<TPhoneReply> out;
    // 100000 bytes with no line end, so the scanner has to cap what it keeps for the line.
    scanner.Feed(std::string(100000, 'x'), out);
    // The first CR LF ends the long line, which takes in the first "OK". Only the second "OK" is a
    // final, so two replies result.
    scanner.Feed("OK\r\nOK\r\n", out);
    QCOMPARE(out.size(), std::size_t(2));
    // the cut-off line ends where its line end comes, and is no final
    QCOMPARE(out[0].kind, TPhoneReply::TKind::Line);
    QCOMPARE(out[0].line.size(), TReplyScanner::MaxLine);
    QCOMPARE(out[1].kind, TPhoneReply::TKind::Final);
}

void TestSendExchange::exchange_data()
{
    QTest::addColumn<bool>("needPduMode");
    QTest::addColumn<std::vector<std::string>>("answers");  // one per write
    QTest::addColumn<QString>("writes");                    // percent-encoded, blank-separated
    QTest::addColumn<QString>("outcome");                   // number=kind/reference
    QTest::addColumn<int>("end");

    // These are the expected PDU writes: the payload from sms() followed by Ctrl-Z, which is
    // encoded as %1A. Counts 15, 16 and 17 give 30, 32 and 34 A's after the 00.
    const QString pdu15 = "00" + QString(30, 'A') + "%1A";
    const QString pdu16 = "00" + QString(32, 'A') + "%1A";
    const QString pdu17 = "00" + QString(34, 'A') + "%1A";
    // Each box produces its command, ended by CR, and then its PDU. The pauses add no writes.
    const QString allWrites = "AT+CMGS=15%0D " + pdu15 + " AT+CMGS=16%0D " + pdu16 + " AT+CMGS=17%0D " + pdu17;
    const int ok = int(K::Sent), refused = int(K::Refused);
    const int done = int(TSendReport::TEnd::Done);

    // With needPduMode false no AT+CMGF=0 is written, and references 1, 2 and 3 come from the
    // three +CMGS lines.
    QTest::newRow("three sent, PDU mode already on")
        << false << std::vector<std::string>{Prompt, sent(1), Prompt, sent(2), Prompt, sent(3)} << allWrites
        << QString("333=%1/1 222=%1/2 111=%1/3").arg(ok) << done;
    QTest::newRow("PDU mode first")
        << true << std::vector<std::string>{Ok, Prompt, sent(1), Prompt, sent(2), Prompt, sent(3)}
        << "AT+CMGF=0%0D " + allWrites << QString("333=%1/1 222=%1/2 111=%1/3").arg(ok) << done;
    // The second box gets its prompt but is refused after the PDU, so it gets -1. The third box
    // still goes, and its reference 2 comes from the second sent() answer.
    QTest::newRow("second refused, first and third sent")
        << false
        << std::vector<std::string>{Prompt, sent(1), Prompt, "\r\n+CMS ERROR: 330\r\n", Prompt, sent(2)}
        << allWrites << QString("333=%1/1 222=%2/-1 111=%1/2").arg(ok).arg(refused) << done;
    // An error in answer to the command means that box's PDU is never written. The answer list is
    // therefore one shorter, since it holds one answer per write.
    QTest::newRow("refused before the prompt: no PDU")
        << false << std::vector<std::string>{"\r\n+CMS ERROR: 302\r\n", Prompt, sent(7), Prompt, sent(8)}
        << "AT+CMGS=15%0D AT+CMGS=16%0D " + pdu16 + " AT+CMGS=17%0D " + pdu17
        << QString("333=%2/-1 222=%1/7 111=%1/8").arg(ok).arg(refused) << done;
    // An empty answer means no prompt, so ESC (%1B) is written. The OK that answers the ESC is
    // consumed before the next box's command.
    QTest::newRow("no prompt: ESC, then on to the next")
        << false << std::vector<std::string>{"", Ok, Prompt, sent(5), Prompt, sent(6)}
        << "AT+CMGS=15%0D %1B AT+CMGS=16%0D " + pdu16 + " AT+CMGS=17%0D " + pdu17
        << QString("333=%2/-1 222=%1/5 111=%1/6").arg(ok).arg(int(K::NoPrompt)) << done;
    // Even when nothing answers the ESC, the exchange goes on to the next box.
    QTest::newRow("no prompt and nothing after the ESC")
        << false << std::vector<std::string>{"", "", Prompt, sent(5), Prompt, sent(6)}
        << "AT+CMGS=15%0D %1B AT+CMGS=16%0D " + pdu16 + " AT+CMGS=17%0D " + pdu17
        << QString("333=%2/-1 222=%1/5 111=%1/6").arg(ok).arg(int(K::NoPrompt)) << done;
    // The prompt came and the PDU was written, but no result arrived. The box gets NoAnswer and
    // the next box still goes.
    QTest::newRow("no result within the wait")
        << false << std::vector<std::string>{Prompt, "", Prompt, sent(2), Prompt, sent(3)} << allWrites
        << QString("333=%2/-1 222=%1/2 111=%1/3").arg(ok).arg(int(K::NoAnswer)) << done;
    // A +CMGS line without its OK is enough for Sent with reference 9.
    QTest::newRow("reference without its OK")
        << false
        << std::vector<std::string>{Prompt, "\r\n+CMGS: 9\r\n", Prompt, sent(10), Prompt, sent(11)}
        << allWrites << QString("333=%1/9 222=%1/10 111=%1/11").arg(ok) << done;
    // Echoes, an echoed PDU and unsolicited lines are spread over the answers, yet the writes and
    // outcomes must match the plain "PDU mode first" row.
    QTest::newRow("echo and unsolicited lines change nothing")
        << true
        << std::vector<std::string>{"AT+CMGF=0\r\r\nRING\r\n\r\nOK\r\n", "AT+CMGS=15\r\r\n^RSSI:17\r\n\r\n> ",
                                    "00" + std::string(30, 'A') + "\r\n+CMTI: \"SM\",1\r\n" + sent(1),
                                    "\r\n^BOOT:1\r\n\r\n> ", sent(2) + "\r\n+CREG: 1\r\n", Prompt,
                                    "\r\nRING\r\n" + sent(3)}
        << "AT+CMGF=0%0D " + allWrites << QString("333=%1/1 222=%1/2 111=%1/3").arg(ok) << done;
    // A voice call that ends reports NO CARRIER (and often a vendor line)
    // whatever command is pending: no part of this message's answer.
    QTest::newRow("a call ends while the first result is awaited")
        << false
        << std::vector<std::string>{Prompt, "\r\nNO CARRIER\r\n\r\n+WIND: 6,1\r\n" + sent(1), Prompt,
                                    "\r\nBUSY\r\n" + sent(2), Prompt, "\r\nNO ANSWER\r\n\r\nNO DIALTONE\r\n" + sent(3)}
        << allWrites << QString("333=%1/1 222=%1/2 111=%1/3").arg(ok) << done;
    // A '>' that stands alone on a full line is taken as the prompt, unlike the '>' inside "a > b"
    // in the scanner rows.
    QTest::newRow("a bare > line prompts, as SIMCom A76xx modems send it")
        << false << std::vector<std::string>{"\r\n>\r\n", sent(4), "\r\n>\r\n", sent(5), "\r\n>\r\n", sent(6)}
        << allWrites << QString("333=%1/4 222=%1/5 111=%1/6").arg(ok) << done;
    // A refused AT+CMGF=0 ends the send before any box: every box is NotSent with -1, and end is
    // ModeRefused.
    QTest::newRow("PDU mode refused: nothing more")
        << true << std::vector<std::string>{"\r\nERROR\r\n"} << QString("AT+CMGF=0%0D")
        << QString("333=%1/-1 222=%1/-1 111=%1/-1").arg(int(K::NotSent)) << int(TSendReport::TEnd::ModeRefused);
    // Silence after AT+CMGF=0 ends the send in the same way, with end ModeNoAnswer.
    QTest::newRow("PDU mode unanswered: nothing more")
        << true << std::vector<std::string>{""} << QString("AT+CMGF=0%0D")
        << QString("333=%1/-1 222=%1/-1 111=%1/-1").arg(int(K::NotSent)) << int(TSendReport::TEnd::ModeNoAnswer);
}

void TestSendExchange::exchange()
{
    QFETCH(bool, needPduMode);
    QFETCH(std::vector<std::string>, answers);
    QFETCH(QString, writes);
    QFETCH(QString, outcome);
    QFETCH(int, end);

    ScriptedPhone phone;
    phone.answers = answers;
    // The exchange lives inside the session, so the reference below is only used while the session
    // exists.
    ScriptedSession session(phone);
    TSendExchange &exchange = session.exchange;
    exchange.Start(threeRecipients(), needPduMode);
    runExchange(session, phone, wholeChunks);
    QVERIFY(!exchange.Busy());
    QCOMPARE(writesOf(phone), writes);
    QCOMPARE(outcomes(exchange.Report()), outcome);
    QCOMPARE(int(exchange.Report().end), end);
    // PduModeSet is expected only when PDU mode was requested and the send ended Done. A refused
    // or unanswered AT+CMGF=0 leaves it false, and so does needPduMode false.
    QCOMPARE(exchange.PduModeSet(), needPduMode && end == int(TSendReport::TEnd::Done));
}

void TestSendExchange::waitsForEarlierCommands_data()
{
    QTest::addColumn<QByteArray>("earlier");  // on the line when the send starts
    QTest::addColumn<int>("unanswered");
    QTest::addColumn<int>("firstWriteAt");  // ms on the fake clock

    // Communicate writes AT+GMI and AT+GMM back to back; both answers are due.
    QTest::newRow("both answers still coming")
        << QByteArray("\r\nSimphone Devices\r\n\r\nOK\r\n\r\nSP-100\r\n\r\nOK\r\n") << 2 << 0;
    // RING is chatter and ends nothing, while ERROR is the final for the one pending command, so
    // the first write comes at 0 ms.
    QTest::newRow("chatter is no answer, an error is")
        << QByteArray("\r\nRING\r\n\r\nERROR\r\n") << 1 << 0;
    // "+CPIN: READY" never gets its final, yet the send starts anyway: the first write is expected
    // at 3000 ms on the fake clock.
    QTest::newRow("an answer that never ends: the send goes on") << QByteArray("\r\n+CPIN: READY\r\n") << 1
                                                                   << 3000;
}

void TestSendExchange::waitsForEarlierCommands()
{
    QFETCH(QByteArray, earlier);
    QFETCH(int, unanswered);
    QFETCH(int, firstWriteAt);
    ScriptedPhone phone;
    phone.answers = {Ok, Prompt, sent(1)};
    phone.output = earlier.toStdString();
    ScriptedSession session(phone);
    TSendExchange &exchange = session.exchange;
    std::vector<TSendStep> plan{TSendStep{TSendStep::TKind::Submit, sms("First", "333")}};
    // Each call records one command from elsewhere whose final has not yet come. The earlier
    // stream must supply that many finals before the exchange writes anything.
    for (int i = 0; i < unanswered; ++i)
        session.driver.ForeignCommandWritten();
    exchange.Start(plan, true);
    // While earlier answers are pending, Start writes nothing.
    QVERIFY(phone.writes.empty());
    // Bytes are delivered one at a time, so the wait ends on the exact byte that completes the
    // last earlier final.
    runExchange(session, phone, [](std::size_t) { return std::size_t(1); });
    QCOMPARE(outcomes(exchange.Report()), QString("333=%1/1").arg(int(K::Sent)));
    QCOMPARE(phone.writes.front(), std::string("AT+CMGF=0\r"));
    // after the earlier answers: at most the LF of their last CR LF was left
    QVERIFY(phone.undelivered.front() <= 1);
    QCOMPARE(phone.writeTimes.front(), TMillis(firstWriteAt));
}

void TestSendExchange::pduNeverSoonerThan50msAfterTheCommand()
{
    // A quick phone prompts at once; a slow one after 300 ms.
    for (TMillis promptAfter : {0, 30, 300}) {
        ScriptedPhone phone;
        ScriptedSession session(phone);
    TSendExchange &exchange = session.exchange;
        std::vector<TSendStep> plan{TSendStep{TSendStep::TKind::Submit, sms("First", "333")}};
        // Without PDU mode, Start writes the AT+CMGS command at once, which is the single write
        // checked next.
        exchange.Start(plan, false);
        QCOMPARE(phone.writes.size(), std::size_t(1));
        // The clock moves by the prompt delay, and then the prompt goes straight to the driver
        // without passing through the scanner.
        phone.now += promptAfter;
        session.driver.OnTime();
        session.driver.OnReply(TPhoneReply{TPhoneReply::TKind::Prompt, "> ", {}});
        runExchange(session, phone, wholeChunks);  // runs the clock to the PDU
        QCOMPARE(phone.writes.size(), std::size_t(2));
        // The gap from command to PDU is at least 50 ms. A prompt at 0 or 30 ms still gets its PDU
        // at 50 ms, while a prompt at 300 ms gets it at 300 ms.
        QCOMPARE(phone.writeTimes[1] - phone.writeTimes[0], std::max<TMillis>(50, promptAfter));
    }
}

void TestSendExchange::nothingWrittenBeforeThePrompt()
{
    ScriptedPhone phone;
    ScriptedSession session(phone);
    TSendExchange &exchange = session.exchange;
    exchange.Start(threeRecipients(), false);
    // a slow phone: long past 50 ms, still no prompt, only chatter
    for (int i = 0; i < 9; ++i) {
        phone.now += 1000;
        session.driver.OnTime();
        session.driver.OnReply(TPhoneReply{TPhoneReply::TKind::Line, "^RSSI:12", {}});
    }
    // After nine seconds of chatter without a prompt, only the command has been written: no ESC
    // and no PDU.
    QCOMPARE(phone.writes.size(), std::size_t(1));
    // the result is awaited before the next command line
    session.driver.OnReply(TPhoneReply{TPhoneReply::TKind::Prompt, "> ", {}});
    // The late prompt brings the PDU at once, because more than 50 ms have passed since the
    // command.
    QCOMPARE(phone.writes.size(), std::size_t(2));
    // Thirty seconds later the exchange still awaits the result: no third write, and still busy.
    phone.now += 30000;
    session.driver.OnTime();
    QCOMPARE(phone.writes.size(), std::size_t(2));
    QVERIFY(exchange.Busy());
}

void TestSendExchange::secondSendRefused()
{
    ScriptedPhone phone;
    ScriptedSession session(phone);
    TSendExchange &exchange = session.exchange;
    exchange.Start(threeRecipients(), false);
    // A Start during a running send throws std::logic_error, and the send already running keeps
    // its writes and its three recipients.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, exchange.Start(threeRecipients(), false));
    // the first goes on untouched
    QCOMPARE(phone.writes.size(), std::size_t(1));
    QVERIFY(exchange.Busy());
    QCOMPARE(int(exchange.Report().recipients.size()), 3);
}

void TestSendExchange::firstWriteFailurePropagates()
{
    ScriptedPhone phone;
    // With failWrite = 0 the first write fails. Since needPduMode is true below, that write is
    // AT+CMGF=0.
    phone.failWrite = 0;
    ScriptedSession session(phone);
    TSendExchange &exchange = session.exchange;
    // A failure on the first write comes out of Start as std::runtime_error rather than in the
    // report. Afterwards the exchange is idle and WakeAt returns -1.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, exchange.Start(threeRecipients(), true));
    QVERIFY(!exchange.Busy());
    QCOMPARE(session.driver.WakeAt(), TMillis(-1));
}

void TestSendExchange::laterWriteFailureCancelsAndEnds()
{
    ScriptedPhone phone;
    phone.answers = {Prompt, sent(1), Prompt};
    phone.failWrite = 3;  // the second PDU is cut short
    ScriptedSession session(phone);
    TSendExchange &exchange = session.exchange;
    exchange.Start(threeRecipients(), false);
    runExchange(session, phone, wholeChunks);
    QVERIFY(!exchange.Busy());
    // The five writes are command, PDU, command, the failed PDU, and then ESC.
    QCOMPARE(phone.writes.size(), std::size_t(5));
    QCOMPARE(phone.writes[4], std::string("\x1B"));  // the exchange cancelled
    const TSendReport &r = exchange.Report();
    QCOMPARE(int(r.end), int(TSendReport::TEnd::WriteFailed));
    QCOMPARE(outcomes(r), QString("333=%1/1 222=%2/-1 111=%3/-1")
                              .arg(int(K::Sent)).arg(int(K::WriteFailed)).arg(int(K::NotSent)));
    // The failed box's detail must carry the text of the write error, which contains "timed out".
    QVERIFY(r.recipients[1].detail.find("timed out") != std::string::npos);
}

void TestSendExchange::abandonWhileAResultIsAwaited()
{
    ScriptedPhone phone;
    phone.answers = {Prompt, sent(4), Prompt, ""};
    ScriptedSession session(phone);
    TSendExchange &exchange = session.exchange;
    exchange.Start(threeRecipients(), false);
    // up to the second PDU, its result not in yet
    runExchange(session, phone, wholeChunks, 0, [&] { return phone.writes.size() == 4; });
    QVERIFY(exchange.Busy());
    // Abandon ends the send at once: the awaited box becomes Interrupted, the later box NotSent,
    // and the end LinkLost.
    exchange.Abandon("Lost the link on com port /dev/test: the device hung up");
    QVERIFY(!exchange.Busy());
    QCOMPARE(outcomes(exchange.Report()), QString("333=%1/4 222=%2/-1 111=%3/-1")
                                              .arg(int(K::Sent)).arg(int(K::Interrupted)).arg(int(K::NotSent)));
    QCOMPARE(int(exchange.Report().end), int(TSendReport::TEnd::LinkLost));
}

void TestSendExchange::outcomeIndependentOfSplits_data()
{
    QTest::addColumn<std::vector<std::string>>("answers");
    // This handset mixes echoes, chatter, CR CR LF line ends, a refusal after the second PDU and a
    // last result with doubled CRs.
    QTest::newRow("handset with echo and chatter")
        << std::vector<std::string>{"AT+CMGF=0\r\r\n^RSSI:3\r\n\r\nOK\r\n", "AT+CMGS=15\r\r\n> ",
                                    std::string(30, 'A') + "\x1A\r\nRING\r\n" + sent(1), Prompt,
                                    "\r\n+CMS ERROR: 330\r\n", "\r\r\n> ", "\r\r\n+CMGS: 2\r\r\n\r\r\nOK\r\r\n"};
    // The first box gets only a +CMTI line, so no prompt comes and ESC is written, answered by OK.
    // The second box's +CMGS has no OK.
    QTest::newRow("no prompt, then a final after ESC")
        << std::vector<std::string>{Ok, "\r\n+CMTI: \"SM\",2\r\n", "\r\nOK\r\n", Prompt, "\r\n+CMGS: 7\r\n",
                                    Prompt, sent(8)};
    // The answers are ERROR to the first command, a refusal after the second PDU, and a vendor
    // final for the third command.
    QTest::newRow("errors of every kind")
        << std::vector<std::string>{Ok, "\r\nERROR\r\n", "\r\n> ", "\r\n+CME ERROR: 515\r\n",
                                    "\r\nCOMMAND NOT SUPPORT\r\n"};
}

void TestSendExchange::outcomeIndependentOfSplits()
{
    QFETCH(std::vector<std::string>, answers);
    // Every run starts from a fresh phone and session. It returns the outcomes with the end code
    // and the encoded writes, so both must match the whole-chunk run.
    auto run = [&](auto pieces) {
        ScriptedPhone phone;
        phone.answers = answers;
        ScriptedSession session(phone);
    TSendExchange &exchange = session.exchange;
        exchange.Start(threeRecipients(), true);
        runExchange(session, phone, pieces);
        return std::make_pair(outcomes(exchange.Report()) + " end=" + QString::number(int(exchange.Report().end)),
                              writesOf(phone));
    };
    const auto whole = run(wholeChunks);
    QCOMPARE(run([](std::size_t) { return std::size_t(1); }), whole);
    // A fixed seed makes the 300 random splits the same on every run, so any failure can be
    // reproduced.
    std::mt19937 random(20261216);
    for (int i = 0; i < 300; ++i) {
        // 1 + random() % n gives a piece of 1 to n bytes, never zero.
        const auto split = run([&](std::size_t n) { return std::size_t(1 + random() % n); });
        QCOMPARE(split, whole);
    }
}

void TestSendExchange::errorMeanings_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("described");
    // A known code gets its meaning appended in parentheses after the line.
    QTest::newRow("CMS 330") << QByteArray("+CMS ERROR: 330") << "+CMS ERROR: 330 (SMSC address unknown)";
    QTest::newRow("CMS network cause 1") << QByteArray("+CMS ERROR: 1") << "+CMS ERROR: 1 (unassigned number)";
    QTest::newRow("CMS 500") << QByteArray("+CMS ERROR: 500") << "+CMS ERROR: 500 (unknown error)";
    QTest::newRow("CME 14") << QByteArray("+CME ERROR: 14") << "+CME ERROR: 14 (SIM busy)";
    QTest::newRow("CME 32") << QByteArray("+CME ERROR: 32")
                            << "+CME ERROR: 32 (network not allowed, emergency calls only)";
    // A code missing from the table leaves the line bare.
    QTest::newRow("code not in the table") << QByteArray("+CMS ERROR: 399") << "+CMS ERROR: 399";
    // A text in place of a number is kept as it is, with nothing added.
    QTest::newRow("text instead of a code") << QByteArray("+CMS ERROR: SMSC address unknown")
                                            << "+CMS ERROR: SMSC address unknown";
    QTest::newRow("plain ERROR") << QByteArray("ERROR") << "ERROR";
}

void TestSendExchange::errorMeanings()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, described);
    TFinalResult r;
    // ParseFinalResult must accept each line, including a plain ERROR, before it can be described.
    QVERIFY(ParseFinalResult(line.toStdString(), r));
    QCOMPARE(QString::fromStdString(DescribeFinalResult(r)), described);
}

void TestSendExchange::failedSendNamesEveryBox()
{
    ScriptedPhone phone;
    // The script gives box 333 Sent with reference 17, box 222 a refusal with 330, and box 111 a
    // prompt but no result.
    phone.answers = {Prompt, sent(17), Prompt, "\r\n+CMS ERROR: 330\r\n", Prompt, ""};
    ScriptedSession session(phone);
    TSendExchange &exchange = session.exchange;
    exchange.Start(threeRecipients(), false);
    runExchange(session, phone, wholeChunks);
    // One box is not Sent, so AllSent is false and a failure text is due.
    QVERIFY(!exchange.Report().AllSent());
    const QString text = QString::fromStdString(DescribeFailedSend(exchange.Report(), exchange.Times()));
    // The text holds one line per box, and the checks match whole lines in any order. Each failure
    // prints the full text.
    const QStringList lines = text.split('\n');
    QVERIFY2(lines.contains("\"First Telephone Number\" 333: sent, message reference 17"), qPrintable(text));
    QVERIFY2(lines.contains("\"Second Telephone Number\" 222: refused by the phone: +CMS ERROR: 330 "
                            "(SMSC address unknown)"),
             qPrintable(text));
    QVERIFY2(lines.contains("\"Third Telephone Number\" 111: no answer within 60 s "
                            "(it may or may not have been sent)"),
             qPrintable(text));
}

// The slots run without a QApplication, and the .moc include provides the meta-object code for the
// Q_OBJECT class declared in this .cpp file.
QTEST_APPLESS_MAIN(TestSendExchange)
#include "tst_sendexchange.moc"
