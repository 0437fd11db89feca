// vorsms work run in this process over a scripted phone and a clock the test
// moves on by hand: the send run (recipients sent, refused, a part without
// an answer in time, the wait for status reports), the routing of the
// reports (AT+CNMA under service 1, +CDSI read from its memory, subscribers
// that end), the watcher (+CMTI read and printed, a concatenated message
// printed once whole), the watch job running a client's send and list
// through the command table while the watch's own +CMTI is read in its turn,
// a late answer after a time-out kept from the next command, and the work
// interrupted (SIGINT, SIGTERM) once or twice, its own or a watch's. Each case
// checks the exact bytes the phone received and every line printed; waits
// of a minute take no real time.
#include <QtTest>

#include <csignal>

#include "commandtable.h"
#include "memoryturns.h"
#include "messagecheck.h"
#include "pduhex.h"
#include "reportrouting.h"
#include "scriptedmodem.h"
#include "sendcommand.h"
#include "watcher.h"
#include "watchjob.h"

// Registered so that QTest::addColumn and QFETCH can carry a whole phone script as one cell of a
// data row.
Q_DECLARE_METATYPE(TPhoneScript)
// Each interruption of the work: the time on the clock and the signal.
using TInterrupts = QList<QPair<qint64, int>>;

// The work request and the interrupt list are registered for the same reason: the data-driven
// slots take them from their rows by QFETCH.
Q_DECLARE_METATYPE(TWorkRequest)
Q_DECLARE_METATYPE(TInterrupts)

namespace {

// The one port every request and shared state names. The expected error lines, such as
// WatchingLine and the link-lost message, spell this same path, so changing it means changing them
// too.
const std::string Port = "/dev/ttyTEST";

// Single-part SMS-SUBMITs of "Hi" as the encoder writes them (the phone's
// own centre; reply path, a status report asked for, the longest relative
// validity period; GSM 7-bit).
const std::string HiTo333 = "00B100038133F30000FF02C834";
// The same message to 444 and to 555. sendRun and the interrupt rows compare the bodies written,
// recipient by recipient, against these.
const std::string HiTo444 = "00B100038144F40000FF02C834";
const std::string HiTo555 = "00B100038155F50000FF02C834";

// The AT+CMGS line and the body for one PDU: the length counts the octets
// after the centre part (TS 27.005 3.5.1), here the one octet "00".
QStringList submit(const std::string &pdu)
{
    // Half the hex length is the octet count, less the one centre octet. HiTo333 has 26 hex
    // digits, so 13 octets, so the line is "AT+CMGS=12<CR>". The body then follows with the "<^Z>"
    // marker, the notation modem.Written() is compared in.
    return {QStringLiteral("AT+CMGS=%1<CR>").arg(pdu.size() / 2 - 1), QString::fromStdString(pdu) + "<^Z>"};
}

// Each command gets "<CR>", as the phone sees it end. So lines({"AT+CMGF=0"}) is
// {"AT+CMGF=0<CR>"}.
QStringList lines(std::initializer_list<const char *> commands)
{
    QStringList out;
    for (const char *c : commands)
        out << QString::fromLatin1(c) + "<CR>";
    return out;
}

// An information line with its final OK. For example, answer("+CSMS: 0,1,1,1") gives "\r\n+CSMS:
// 0,1,1,1\r\n\r\nOK\r\n".
std::string answer(const std::string &line) { return "\r\n" + line + "\r\n\r\nOK\r\n"; }
// A final result on its own, with no OK after it. So error(330) is "\r\n+CMS ERROR: 330\r\n". The
// rows expect the meaning to be printed beside the code.
std::string error(int code) { return "\r\n+CMS ERROR: " + std::to_string(code) + "\r\n"; }
// A phone that gives no AT+CNMI=? list: the lines tried are today's.
const TPhoneAnswer NoCnmiList{"AT+CNMI=?", "\r\nERROR\r\n"};

// 2026-12-16 10:15:00 and 10:15:02, an hour east of UTC (TS 23.040 9.2.3.11).
const std::string Submitted = "62216101510040";
// The later of the two stamps. Every "delivered" line the rows expect prints this discharge time,
// not Submitted.
const std::string Discharged = "62216101512040";

// An SMS-STATUS-REPORT for the message of that reference to a national
// number (TS 23.040 9.2.2.3), centre part "00".
std::string statusReport(int reference, const std::string &to, int status)
{
    using namespace pduhex;
    // The fields are laid out in order: first the centre "00" and the first octet "06", then the
    // reference, then the address length counted in digits (3 for "333", not octets), then type
    // 81, then the semi-octets, then both stamps, and last the status octet.
    return "0006" + HexOctet(reference) + HexOctet(int(to.size())) + "81" + SemiOctetsOf(to) + Submitted + Discharged +
           HexOctet(status);
}

// An SMS-DELIVER from an international number in UCS-2; a part of a
// concatenated message when total > 0 (8-bit reference, TS 23.040 9.2.3.24.1).
std::string deliver(const std::string &from, const QString &text, int reference = 0, int total = 0, int part = 0)
{
    using namespace pduhex;
    // Only a part of a concatenated message gets the six-octet header. For example, deliver(from,
    // "Hel", 7, 2, 1) starts its user data with "050003" "07" "02" "01".
    std::string ud = total > 0 ? "050003" + HexOctet(reference) + HexOctet(total) + HexOctet(part) : "";
    // Each UTF-16 unit is written as two octets, the high one first, as UCS-2 needs.
    for (const QChar c : text)
        ud += HexOctet(c.unicode() >> 8) + HexOctet(c.unicode() & 0xFF);
    // 0x44 rather than 0x04 sets the user-data-header bit when there is a header. "0008" gives PID
    // 0 and UCS-2. The length counts octets, so "Hello" gives 10, that is "0A". The from length
    // counts digits: 12 for the number used here.
    return "00" + HexOctet(total > 0 ? 0x44 : 0x04) + HexOctet(int(from.size())) + "91" + SemiOctetsOf(from) + "0008" +
           Submitted + HexOctet(int(ud.size() / 2)) + ud;
}

// The entries of b come after those of a, in their order. a is taken by value, so the shared
// scripts such as WatchSetup stay as they are.
TPhoneScript joined(TPhoneScript a, const TPhoneScript &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The length that +CDS, +CMGR and +CMGL announce. As in submit, it counts the octets after the
// centre octet "00".
std::string octets(const std::string &pdu) { return std::to_string(pdu.size() / 2 - 1); }
// An unsolicited +CDS: a header line with the length, then the PDU on its own line.
std::string cds(const std::string &pdu) { return "\r\n+CDS: " + octets(pdu) + "\r\n" + pdu + "\r\n"; }
// The answer to AT+CMGR for a stored PDU.
std::string stored(int stat, const std::string &pdu)
{
    // "+CMGR: <stat>,,<length>", the PDU, then OK. The rows use stat 0, which block prints as
    // "unread" by default.
    return "\r\n+CMGR: " + std::to_string(stat) + ",," + octets(pdu) + "\r\n" + pdu + "\r\n\r\nOK\r\n";
}

// The reports a listener heard: "ref 17 to 333 status 0x00".
QString heard(const TDeliveryReport &r)
{
    // The status is printed as two zero-padded hex digits: 0 becomes "0x00" and 0x41 becomes
    // "0x41".
    return QStringLiteral("ref %1 to %2 status 0x%3")
        .arg(r.reference)
        .arg(QString::fromStdString(r.recipient))
        .arg(r.status, 2, 16, QLatin1Char('0'));
}

// The wait of -1 leaves the command wait at its default, which the rows expect as 60 s. The
// "--wait 5" row passes 5 instead. waitDelivery of 0 means no wait for reports;
// sendWaitingForReports passes 30. signature is off so that only the given text is encoded.
TWorkRequest sendRequest(const QStringList &to, const QString &text, int wait = -1, int waitDelivery = 0)
{
    TWorkRequest r;
    r.kind = TWorkRequest::TKind::Send;
    for (const QString &n : to)
        r.message.recipients.push_back(n.toStdString());
    r.message.text = text;
    r.message.signature = false;
    r.waitSeconds = wait;
    r.waitDelivery = waitDelivery;
    r.port = Port;
    // As the check before the work does it; a fixed reference for the parts.
    r.encoded = EncodedMessages(r.message, 0x42);
    return r;
}

// A copy with json set, so that the same three-recipient request can be checked in both output
// forms.
TWorkRequest asJson(TWorkRequest r)
{
    r.json = true;
    return r;
}

// A query of one item. The interrupted rows use "model", which is written as AT+GMM.
TWorkRequest queryRequest(const std::string &item)
{
    TWorkRequest r;
    r.kind = TWorkRequest::TKind::Query;
    r.item = item;
    r.port = Port;
    return r;
}

// The indexes are deleted in order. The interrupted row shows that the second one is never asked
// for once a signal has come.
TWorkRequest deleteRequest(std::vector<int> indexes)
{
    TWorkRequest r;
    r.kind = TWorkRequest::TKind::Delete;
    r.indexes = std::move(indexes);
    r.port = Port;
    return r;
}

// An empty memory leaves the choice to the phone. In the interrupted list row, the memory printed
// is SM, taken from the AT+CPMS? answer.
TWorkRequest listRequest(const std::string &memory)
{
    TWorkRequest r;
    r.kind = TWorkRequest::TKind::List;
    r.memory = memory;
    r.port = Port;
    return r;
}

// With no turns, the work has the phone to itself. The watcher, the watch job and the interrupted
// rows pass a TMemoryTurns, so that a change of memory is handed back when it is done.
TWorkShared sharedWith(TMemoryTurns *turns = nullptr)
{
    TWorkShared s;
    s.port = Port;
    s.memoryTurns = turns;
    return s;
}

// The watch's setup where the phone routes status reports, and its
// listing of what the (empty) receive memory holds.
const TPhoneScript WatchSetup{
    {"AT+CMGF=0", Ok, {}, 0, true},
    {"AT+CSMS?", answer("+CSMS: 0,1,1,1")}, NoCnmiList,
    {"AT+CNMI=2,1,0,1,0", Ok},
    {"AT+CPMS?", answer("+CPMS: \"SM\",0,30,\"SM\",0,30,\"SM\",0,30")},
    {"AT+CMGL=4", Ok},
};
// The exact lines WatchSetup answers, in the same order. Each watcher and watch-job case puts
// these in front of its own expected lines.
const QStringList WatchSetupWritten =
    lines({"AT+CMGF=0", "AT+CSMS?", "AT+CNMI=?", "AT+CNMI=2,1,0,1,0", "AT+CPMS?", "AT+CMGL=4"});
// The first console line of a watch that is not quiet. watchJob sets quiet, so its console holds
// only the message block.
const QString WatchingLine =
    "err: vorsms: watching /dev/ttyTEST for new messages and status reports (Ctrl-C ends)";

// The block list and watch print for deliver("491701234567", text, ...).
QStringList block(const QString &indexes, const QString &text, const QString &parts = "1/1",
                  const QString &status = "unread")
{
    // Eight lines per message. The index shows "3,4" for a message put together from two parts,
    // and "none (not stored)" for a +CMT. parts and text show what is missing when a message is
    // printed incomplete.
    return {"out: index: " + indexes,
            "out: status: " + status,
            "out: from: +491701234567 (international)",
            "out: centre: none given",
            "out: time: 2026-12-16T10:15:00+01:00",
            "out: encoding: ucs2",
            "out: parts: " + parts,
            "out: text: " + text};
}

}  // namespace

// Each case with a _data slot runs once per row. subscribersThatEndStopHearing is the one case
// without rows.
class TestWorkInProcess : public QObject {
    Q_OBJECT
private slots:
    void sendRun_data();
    void sendRun();
    void sendWaitingForReports_data();
    void sendWaitingForReports();
    void reportRouting_data();
    void reportRouting();
    void subscribersThatEndStopHearing();
    void watcher_data();
    void watcher();
    void watchJob_data();
    void watchJob();
    void lateAnswerStaysWithItsCommand_data();
    void lateAnswerStaysWithItsCommand();
    void interrupted_data();
    void interrupted();
    void watchJobInterrupted_data();
    void watchJobInterrupted();
};

void TestWorkInProcess::sendRun_data()
{
    QTest::addColumn<TWorkRequest>("request");
    QTest::addColumn<TPhoneScript>("script");
    QTest::addColumn<qint64>("advance");  // ms on the clock after the start
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("linkLostAt");  // -1: never

    // AT+CMGF=0 is the first line every send writes, so most rows begin their script with this
    // answer.
    const TPhoneAnswer mode{"AT+CMGF=0", Ok};
    // The three AT+CMGS answers are used in turn: ref 17, then refused, then ref 18. One refusal
    // is enough to make the status 1, even though the other two were sent.
    QTest::newRow("two sent, one refused between them")
        << sendRequest({"333", "444", "555"}, "Hi")
        << TPhoneScript{mode,
                        {"AT+CMGS=*", Prompt, Sent(17)},
                        {"AT+CMGS=*", Prompt, error(330)},
                        {"AT+CMGS=*", Prompt, Sent(18)}}
        << qint64(1000) << lines({"AT+CMGF=0"}) + submit(HiTo333) + submit(HiTo444) + submit(HiTo555)
        << QStringList{"err: 333: waiting for the network\u2026",
                       "out: 333 sent ref=17",
                       "err: 444: waiting for the network\u2026",
                       "out: 444 failed: +CMS ERROR 330 (SMSC address unknown)",
                       "err: 555: waiting for the network\u2026",
                       "out: 555 sent ref=18"}
        << 1 << qint64(-1);
    // A refusal instead of the prompt. submit(HiTo333).mid(0, 1) keeps only the AT+CMGS line, so
    // no body goes out, and 333 gets no "waiting for the network" line, which is only printed
    // after a body.
    QTest::newRow("refused instead of the prompt: no body written")
        << sendRequest({"333", "444"}, "Hi")
        << TPhoneScript{mode, {"AT+CMGS=*", error(330)}, {"AT+CMGS=*", Prompt, Sent(18)}} << qint64(1000)
        << lines({"AT+CMGF=0"}) + submit(HiTo333).mid(0, 1) + submit(HiTo444)
        << QStringList{"out: 333 failed: +CMS ERROR 330 (SMSC address unknown)",
                       "err: 444: waiting for the network\u2026", "out: 444 sent ref=18"}
        << 1 << qint64(-1);
    // A refused PDU mode fails every recipient as "not sent" and adds one explanation on err.
    QTest::newRow("PDU mode refused: nothing sent")
        << sendRequest({"333"}, "Hi") << TPhoneScript{{"AT+CMGF=0", "\r\nERROR\r\n"}} << qint64(1000)
        << lines({"AT+CMGF=0"})
        << QStringList{"out: 333 failed: not sent",
                       "err: vorsms: The phone refused to switch to PDU mode (AT+CMGF=0 was answered ERROR), so no "
                       "message was sent."}
        << 1 << qint64(-1);
    // An empty script, so AT+CMGF=0 gets no answer at all. The clock runs to 11 s, just past the
    // 10 s allowed for it.
    QTest::newRow("PDU mode not answered in 10 s: nothing sent")
        << sendRequest({"333"}, "Hi") << TPhoneScript{} << qint64(11000) << lines({"AT+CMGF=0"})
        << QStringList{"out: 333 failed: not sent",
                       "err: vorsms: The phone did not answer the switch to PDU mode (AT+CMGF=0) within 10 s, so no "
                       "message was sent."}
        << 1 << qint64(-1);

    // 161 characters: two parts, 153 and 8 septets.
    const TWorkRequest twoParts = sendRequest({"333", "444"}, QString(161, QLatin1Char('a')));
    // The expected bodies are built from the encoder's own parts with the fixed reference 0x42, so
    // this row follows the encoder and does not hard-code the part PDUs.
    QStringList twoPartsWritten = lines({"AT+CMGF=0"});
    for (const TAddressedMessage &m : twoParts.encoded)
        for (const TSmsPart &p : m.encoded.parts)
            twoPartsWritten += submit(p.pdu);
    // 333's second part gets its prompt but no result, so it fails after the 60 s wait, and the
    // clock runs to 70 s to cover that. 444 still uses the next two answers, refs 19 and 20. The
    // failure line keeps part 1's ref.
    QTest::newRow("a part without an answer in 60 s, the next recipient still sent")
        << twoParts
        << TPhoneScript{mode,
                        {"AT+CMGS=*", Prompt, Sent(17)},
                        {"AT+CMGS=*", Prompt},
                        {"AT+CMGS=*", Prompt, Sent(19)},
                        {"AT+CMGS=*", Prompt, Sent(20)}}
        << qint64(70000) << twoPartsWritten
        << QStringList{"err: 333 part 1/2: waiting for the network\u2026",
                       "err: 333 part 2/2: waiting for the network\u2026",
                       "out: 333 failed: part 2 of 2: no answer within 60 s (it may or may not have been sent) "
                       "(part 1 sent ref=17)",
                       "err: 444 part 1/2: waiting for the network\u2026",
                       "err: 444 part 2/2: waiting for the network\u2026",
                       "out: 444 sent 2 parts ref=19,20"}
        << 1 << qint64(-1);
    // With --wait 5, the same missing result fails after 5 s, and the clock only has to reach 6 s.
    QTest::newRow("--wait 5: no answer within 5 s")
        << sendRequest({"333"}, "Hi", 5) << TPhoneScript{mode, {"AT+CMGS=*", Prompt}} << qint64(6000)
        << lines({"AT+CMGF=0"}) + submit(HiTo333)
        << QStringList{"err: 333: waiting for the network\u2026",
                       "out: 333 failed: no answer within 5 s (it may or may not have been sent)"}
        << 1 << qint64(-1);
    // A +CMGS result with no OK after it still counts as sent, even after running past every wait.
    // Status 0.
    QTest::newRow("the OK missing after +CMGS: sent")
        << sendRequest({"333"}, "Hi") << TPhoneScript{mode, {"AT+CMGS=*", Prompt, "\r\n+CMGS: 17\r\n"}}
        << qint64(70000) << lines({"AT+CMGF=0"}) + submit(HiTo333)
        << QStringList{"err: 333: waiting for the network\u2026", "out: 333 sent ref=17"} << 0 << qint64(-1);
    // The result is due 5 s after the prompt, but the link is lost at 1 s. 333 is called unknown,
    // 444 "not sent", and the closing message repeats both outcomes under the read error.
    QTest::newRow("the link lost while a result is awaited: the rest not sent")
        << sendRequest({"333", "444"}, "Hi") << TPhoneScript{mode, {"AT+CMGS=*", Prompt, Sent(17), 5000}}
        << qint64(10000) << lines({"AT+CMGF=0"}) + submit(HiTo333)
        << QStringList{"err: 333: waiting for the network\u2026",
                       "out: 333 failed: the link went away before the phone answered (it may or may not have been "
                       "sent)",
                       "out: 444 failed: not sent",
                       "err: vorsms: Unable to read from com port /dev/ttyTEST: the device went away\nThe send "
                       "stopped there.\n\n\"333\" 333: the link went away before the phone answered (it may or may "
                       "not have been sent)\n\"444\" 444: not sent"}
        << 1 << qint64(1000);
}

void TestWorkInProcess::sendRun()
{
    QFETCH(TWorkRequest, request);
    QFETCH(TPhoneScript, script);
    QFETCH(qint64, advance);
    QFETCH(QStringList, written);
    QFETCH(QStringList, printed);
    QFETCH(int, status);
    QFETCH(qint64, linkLostAt);

    // The phone's command wait is derived from the request, so a --wait row and a default row time
    // out at different points.
    TScriptedModem modem(CommandWaitSeconds(request));
    modem.phone.Script(script);
    // The loss happens on the fake clock, during the Advance below, at the given millisecond.
    if (linkLostAt >= 0)
        modem.clock.Schedule(linkLostAt, [&] {
            modem.phone.LoseLink("Unable to read from com port /dev/ttyTEST: the device went away");
        });
    // The work is held in scope through Advance and the checks, so it stays alive while the clock
    // drives it.
    const std::unique_ptr<TWork> work = SendEntry.start(request, modem.work, sharedWith());
    // Advance runs every scripted answer and timer due up to that time, with no real waiting.
    modem.clock.Advance(advance);
    QCOMPARE(modem.Written(), written);
    QCOMPARE(modem.console.lines, printed);
    // A status that was never set reads as -1, which no row expects, so a work that did not end
    // fails the check.
    QCOMPARE(modem.status.value_or(-1), status);
}

void TestWorkInProcess::sendWaitingForReports_data()
{
    QTest::addColumn<QStringList>("to");
    QTest::addColumn<TPhoneScript>("script");
    QTest::addColumn<QStringList>("said");  // "<ms> <bytes>": unsolicited, at that time
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<int>("status");

    // Turning reports on writes AT+CMGF=0, then AT+CSMS?, then the AT+CNMI=? list, and then sets
    // AT+CNMI=2,1,0,1,0.
    const TPhoneScript reportsOn{{"AT+CMGF=0", Ok, {}, 0, true},
                                 {"AT+CSMS?", answer("+CSMS: 0,1,1,1")}, NoCnmiList,
                                 {"AT+CNMI=2,1,0,1,0", Ok}};
    // AT+CMGF=0 appears twice: once while reports are turned on, and again before the first
    // AT+CMGS.
    const QStringList setup = lines({"AT+CMGF=0", "AT+CSMS?", "AT+CNMI=?", "AT+CNMI=2,1,0,1,0", "AT+CMGF=0"});
    const QString waiting333 = "err: 333: waiting for the network\u2026";
    const QString waiting444 = "err: 444: waiting for the network\u2026";

    // Both reports come after both results, at 5 s and at 6 s. Because 444's report is 0x41, the
    // status is 1.
    QTest::newRow("reports after the results, one delivered, one not")
        << QStringList{"333", "444"}
        << joined(reportsOn, {{"AT+CMGS=*", Prompt, Sent(17)}, {"AT+CMGS=*", Prompt, Sent(18)}})
        << QStringList{"5000 " + QString::fromStdString(cds(statusReport(17, "333", 0x00))),
                       "6000 " + QString::fromStdString(cds(statusReport(18, "444", 0x41)))}
        << setup + submit(HiTo333) + submit(HiTo444)
        << QStringList{waiting333,
                       "out: 333 sent ref=17",
                       waiting444,
                       "out: 444 sent ref=18",
                       "out: 333 delivered 2026-12-16T10:15:02+01:00",
                       "out: 444 not delivered: incompatible destination (status 0x41)"}
        << 1;
    // The report comes in the same bytes as the result, two seconds after the prompt and ahead of
    // it. The "delivered" line still follows the "sent" line, and the wait ends early with status
    // 0.
    QTest::newRow("a report before its result")
        << QStringList{"333"}
        << joined(reportsOn, {{"AT+CMGS=*", Prompt, cds(statusReport(17, "333", 0x00)) + Sent(17), 2000}})
        << QStringList{} << setup + submit(HiTo333)
        << QStringList{waiting333, "out: 333 sent ref=17", "out: 333 delivered 2026-12-16T10:15:02+01:00"} << 0;
    // The only report for ref 17 is 0x20, which the row treats as still trying. With no final
    // report within the 30 s, the status is 1.
    QTest::newRow("still trying, then no report in time")
        << QStringList{"333"} << joined(reportsOn, {{"AT+CMGS=*", Prompt, Sent(17)}})
        << QStringList{"5000 " + QString::fromStdString(cds(statusReport(17, "333", 0x20)))}
        << setup + submit(HiTo333)
        << QStringList{waiting333, "out: 333 sent ref=17", "out: 333 no delivery report within 30 s"} << 1;
    // Under service 1, the +CDS that arrives at 5 s is answered with AT+CNMA, after the body has
    // been written.
    QTest::newRow("service 1: the report acknowledged")
        << QStringList{"333"} << TPhoneScript{{"AT+CMGF=0", Ok, {}, 0, true},
                        {"AT+CSMS?", answer("+CSMS: 1,1,1,1")}, NoCnmiList,
                        {"AT+CNMI=2,1,0,1,0", Ok},
                        {"AT+CMGS=*", Prompt, Sent(17)},
                        {"AT+CNMA", Ok}}
        << QStringList{"5000 " + QString::fromStdString(cds(statusReport(17, "333", 0x00)))}
        << setup + submit(HiTo333) + lines({"AT+CNMA"})
        << QStringList{waiting333, "out: 333 sent ref=17", "out: 333 delivered 2026-12-16T10:15:02+01:00"} << 0;
}

void TestWorkInProcess::sendWaitingForReports()
{
    QFETCH(QStringList, to);
    QFETCH(TPhoneScript, script);
    QFETCH(QStringList, said);
    QFETCH(QStringList, written);
    QFETCH(QStringList, printed);
    QFETCH(int, status);

    const TWorkRequest request = sendRequest(to, "Hi", -1, 30);
    TScriptedModem modem(CommandWaitSeconds(request));
    modem.phone.Script(script);
    // The line is split at its first space. "5000 \r\n+CDS: 27..." becomes 5000 and the rest, and
    // the later space in "+CDS: " stays in the bytes.
    for (const QString &s : said) {
        const int space = s.indexOf(' ');
        modem.phone.SayAt(s.left(space).toLongLong(), s.mid(space + 1).toStdString());
    }
    const std::unique_ptr<TWork> work = SendEntry.start(request, modem.work, sharedWith());
    modem.clock.Advance(29000);
    // Read at 29 s, one second before the report wait runs out. A status that is already set here
    // shows the wait ended as soon as every report was final.
    const bool settledEarly = modem.status.has_value();
    modem.clock.Advance(2000);  // past the 30 s of the wait
    QCOMPARE(modem.Written(), written);
    QCOMPARE(modem.console.lines, printed);
    QCOMPARE(modem.status.value_or(-1), status);
    // Once every message has its final report, the wait is over at once.
    QCOMPARE(settledEarly, !printed.last().contains("within 30 s"));
}

void TestWorkInProcess::reportRouting_data()
{
    QTest::addColumn<TPhoneScript>("script");
    // Each line is said 1000 ms after the one before, starting at 1000 ms.
    QTest::addColumn<QStringList>("said");  // at 1000 ms, 2000 ms, ...
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("heard");
    QTest::addColumn<QStringList>("printed");

    const TPhoneAnswer mode{"AT+CMGF=0", Ok};
    const TPhoneAnswer direct{"AT+CNMI=2,1,0,1,0", Ok};
    // Unlike the send, the routing alone writes AT+CMGF=0 only once.
    const QStringList setup = lines({"AT+CMGF=0", "AT+CSMS?", "AT+CNMI=?", "AT+CNMI=2,1,0,1,0"});
    const QStringList two{QString::fromStdString(cds(statusReport(17, "333", 0x00))),
                          QString::fromStdString(cds(statusReport(18, "444", 0x41)))};
    const QStringList heardTwo{"ref 17 to 333 status 0x00", "ref 18 to 444 status 0x41"};

    // One AT+CNMA for each of the two +CDS. The script's AT+CNMA entry serves both.
    QTest::newRow("service 1: each +CDS acknowledged with AT+CNMA")
        << TPhoneScript{mode, {"AT+CSMS?", answer("+CSMS: 1,1,1,1")}, NoCnmiList, direct, {"AT+CNMA", Ok, {}, 0, true}} << two
        << setup + lines({"AT+CNMA", "AT+CNMA"}) << heardTwo << QStringList{};
    QTest::newRow("service 0: none acknowledged")
        << TPhoneScript{mode, {"AT+CSMS?", answer("+CSMS: 0,1,1,1")}, NoCnmiList, direct} << two << setup << heardTwo
        << QStringList{};
    // An ERROR to AT+CSMS? is taken as no acknowledgement needed, the same as service 0.
    QTest::newRow("no AT+CSMS (phase 2): none acknowledged")
        << TPhoneScript{mode, {"AT+CSMS?", "\r\nERROR\r\n"}, NoCnmiList, direct} << two << setup << heardTwo << QStringList{};
    // A refused acknowledgement is printed on err, but the report is still passed on to the
    // listener.
    QTest::newRow("an acknowledgement refused is said")
        << TPhoneScript{mode, {"AT+CSMS?", answer("+CSMS: 1,1,1,1")}, NoCnmiList, direct, {"AT+CNMA", error(340)}}
        << two.mid(0, 1) << setup + lines({"AT+CNMA"}) << heardTwo.mid(0, 1)
        << QStringList{"err: vorsms: the phone answered AT+CNMA with +CMS ERROR: 340 (no +CNMA acknowledgement "
                       "expected)"};

    // 303 refuses direct routing, so routing falls back to <ds> 2. The AT+CPMS? answer makes ME
    // the memory to go back to.
    const TPhoneScript storedOnly{mode,
                                  {"AT+CSMS?", answer("+CSMS: 0,1,1,1")}, NoCnmiList,
                                  {"AT+CNMI=2,1,0,1,0", error(303)},
                                  {"AT+CNMI=2,1,0,2,0", Ok},
                                  {"AT+CPMS?", answer("+CPMS: \"ME\",2,100,\"ME\",2,100,\"ME\",2,100")}};
    const QStringList storedSetup =
        lines({"AT+CMGF=0", "AT+CSMS?", "AT+CNMI=?", "AT+CNMI=2,1,0,1,0", "AT+CNMI=2,1,0,2,0", "AT+CPMS?"});
    // The three exchanges each stored report costs: select SR, delete the entry, select ME again.
    const TPhoneScript readFromSr{{"AT+CPMS=\"SR\"", answer("+CPMS: 1,20,2,100,2,100"), {}, 0, true},
                                  {"AT+CMGD=*", Ok, {}, 0, true},
                                  {"AT+CPMS=\"ME\"", answer("+CPMS: 2,100,2,100,2,100"), {}, 0, true}};
    // The read of 4 is answered at 2.5 s, and the second +CDSI comes at 2 s, during that read. Its
    // select-read-delete-reselect sequence only starts after the whole of the first one.
    QTest::newRow("<ds> 2: each +CDSI read from SR and deleted, ME selected again")
        << joined(joined(storedOnly, readFromSr),
                  {{"AT+CMGR=4", stored(0, statusReport(17, "333", 0x00)), {}, 1500},
                   {"AT+CMGR=5", stored(0, statusReport(18, "444", 0x41))}})
        // the second while the first is read
        << QStringList{"\r\n+CDSI: \"SR\",4\r\n", "\r\n+CDSI: \"SR\",5\r\n"}
        << storedSetup + lines({"AT+CPMS=\"SR\"", "AT+CMGR=4", "AT+CMGD=4", "AT+CPMS=\"ME\"", "AT+CPMS=\"SR\"",
                                "AT+CMGR=5", "AT+CMGD=5", "AT+CPMS=\"ME\""})
        << heardTwo << QStringList{};
    // Even when the read is refused, the entry is deleted and ME is selected again.
    QTest::newRow("<ds> 2: a read refused is said, and ME still selected again")
        << joined(joined(storedOnly, readFromSr), {{"AT+CMGR=4", error(321)}})
        << QStringList{"\r\n+CDSI: \"SR\",4\r\n"}
        << storedSetup + lines({"AT+CPMS=\"SR\"", "AT+CMGR=4", "AT+CMGD=4", "AT+CPMS=\"ME\""}) << QStringList{}
        << QStringList{"err: vorsms: the phone answered AT+CMGR=4 with +CMS ERROR: 321 (invalid memory index)"};
}

void TestWorkInProcess::reportRouting()
{
    QFETCH(TPhoneScript, script);
    QFETCH(QStringList, said);
    QFETCH(QStringList, written);
    QFETCH(QStringList, heard);
    QFETCH(QStringList, printed);

    TScriptedModem modem;
    modem.phone.Script(script);
    QStringList reports;
    // The listener only records each report as text, so the order of the reports can be compared.
    TReportRouting routing(modem.work, [&](const TDeliveryReport &r) { reports << ::heard(r); });
    std::optional<bool> routed;
    routing.Start("1", [&](bool r) { routed = r; });
    // Settle runs the setup exchange to its end before any report is said. Until then, routed
    // stays empty.
    modem.clock.Settle();
    QCOMPARE(routed, std::optional<bool>(true));
    for (int i = 0; i < said.size(); ++i)
        modem.phone.SayAt(1000 * (i + 1), said[i].toStdString());
    modem.clock.Advance(10000);
    QCOMPARE(modem.Written(), written);
    QCOMPARE(reports, heard);
    QCOMPARE(modem.console.lines, printed);
    // WhenIdle calls back straight away only when the routing has nothing left on the line. The
    // QVERIFY right after it relies on that.
    bool idle = false;
    routing.WhenIdle([&] { idle = true; });
    QVERIFY(idle);  // nothing of the routing's left on the line
    // Routing never ends the work, so no status is set.
    QVERIFY(!modem.status);
}

void TestWorkInProcess::subscribersThatEndStopHearing()
{
    TScriptedModem modem;
    modem.phone.Script({{"AT+CMGF=0", Ok}, {"AT+CSMS?", answer("+CSMS: 0,1,1,1")}, NoCnmiList, {"AT+CNMI=2,1,0,1,0", Ok}});
    QStringList routingHeard, stays, leaves, endsItself, endedMeanwhile;
    // The routing's own listener is not a subscription, so it hears both reports whatever the
    // subscribers do.
    TReportRouting routing(modem.work, [&](const TDeliveryReport &r) { routingHeard << heard(r); });
    routing.Start("1", [](bool) {});
    modem.clock.Settle();
    // The subscribers are added in this order: staying, leaving, self, later. Each report reaches
    // them in that order.
    const TSubscription staying = routing.Subscribe([&](const TDeliveryReport &r) { stays << heard(r); });
    TSubscription leaving = routing.Subscribe([&](const TDeliveryReport &r) { leaves << heard(r); });
    // One that ends as it hears, and ends another after it too.
    TSubscription self, later;
    // self is captured by reference, so the End inside the callback reaches the subscription it is
    // stored in.
    self = routing.Subscribe([&](const TDeliveryReport &r) {
        endsItself << heard(r);
        self.End();
        later.End();
    });
    // later is subscribed before the first report, but self ends it earlier in that same delivery.
    // It hears nothing, not even that first report.
    later = routing.Subscribe([&](const TDeliveryReport &r) { endedMeanwhile << heard(r); });
    modem.phone.Say(cds(statusReport(17, "333", 0x00)));
    modem.clock.Settle();
    // Ended between the two reports, so leaving hears only the first one.
    leaving.End();
    modem.phone.Say(cds(statusReport(18, "444", 0x00)));
    modem.clock.Settle();
    const QStringList both{"ref 17 to 333 status 0x00", "ref 18 to 444 status 0x00"};
    QCOMPARE(routingHeard, both);
    QCOMPARE(stays, both);
    QCOMPARE(leaves, both.mid(0, 1));
    QCOMPARE(endsItself, both.mid(0, 1));
    QCOMPARE(endedMeanwhile, QStringList{});
}

void TestWorkInProcess::watcher_data()
{
    QTest::addColumn<TPhoneScript>("script");
    // One said line per second, from 1000 ms on.
    QTest::addColumn<QStringList>("said");  // at 1000 ms, 2000 ms, ...
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("atTheEnd");  // printed as the watch ends

    const std::string from = "491701234567";
    // A +CMTI for SM, which is the memory the watch already has selected, leads to just one
    // AT+CMGR.
    QTest::newRow("+CMTI read with AT+CMGR and printed")
        << TPhoneScript{{"AT+CMGR=3", stored(0, deliver(from, "Hello"))}} << QStringList{"\r\n+CMTI: \"SM\",3\r\n"}
        << lines({"AT+CMGR=3"}) << block("3", "Hello") << QStringList{};
    {
        const std::string pdu = deliver(from, "Hi");
        // A +CMT carries the PDU itself, so nothing is written to the phone and the index is shown
        // as not stored.
        QTest::newRow("+CMT printed as it came, stored nowhere")
            << TPhoneScript{} << QStringList{QString::fromStdString("\r\n+CMT: ," + octets(pdu) + "\r\n" + pdu + "\r\n")}
            << QStringList{} << block("none (not stored)", "Hi") << QStringList{};
    }
    // Both parts share reference 7. Nothing is printed until part 2 comes, and then one block
    // prints with both indexes.
    QTest::newRow("a concatenated message printed once whole")
        << TPhoneScript{{"AT+CMGR=3", stored(0, deliver(from, "Hel", 7, 2, 1))},
                        {"AT+CMGR=4", stored(0, deliver(from, "lo", 7, 2, 2))}}
        << QStringList{"\r\n+CMTI: \"SM\",3\r\n", "\r\n+CMTI: \"SM\",4\r\n"} << lines({"AT+CMGR=3", "AT+CMGR=4"})
        << block("3,4", "Hello", "2/2") << QStringList{};
    // The parts arrive in the other order, but the indexes and the text still come out in part
    // order.
    QTest::newRow("its parts the other way round")
        << TPhoneScript{{"AT+CMGR=4", stored(0, deliver(from, "lo", 7, 2, 2))},
                        {"AT+CMGR=3", stored(0, deliver(from, "Hel", 7, 2, 1))}}
        << QStringList{"\r\n+CMTI: \"SM\",4\r\n", "\r\n+CMTI: \"SM\",3\r\n"} << lines({"AT+CMGR=4", "AT+CMGR=3"})
        << block("3,4", "Hello", "2/2") << QStringList{};
    // A lone part prints nothing during the watch. PrintIncomplete then prints it with the missing
    // part marked.
    QTest::newRow("a part alone: printed as far as it came when the watch ends")
        << TPhoneScript{{"AT+CMGR=3", stored(0, deliver(from, "Hel", 7, 2, 1))}}
        << QStringList{"\r\n+CMTI: \"SM\",3\r\n"} << lines({"AT+CMGR=3"}) << QStringList{}
        << block("3", "Hel[part 2 missing]", "1/2, missing 2");
    // ME is selected for the read, and then SM, from WatchSetup's AT+CPMS? answer, is selected
    // again.
    QTest::newRow("+CMTI of another memory: read there, the one selected before again")
        << TPhoneScript{{"AT+CPMS=\"ME\"", answer("+CPMS: 1,100,0,30,0,30")},
                        {"AT+CMGR=3", stored(0, deliver(from, "Hello"))},
                        {"AT+CPMS=\"SM\"", answer("+CPMS: 0,30,0,30,0,30")}}
        << QStringList{"\r\n+CMTI: \"ME\",3\r\n"} << lines({"AT+CPMS=\"ME\"", "AT+CMGR=3", "AT+CPMS=\"SM\""})
        << block("3", "Hello") << QStringList{};
    // The watcher prints a status report at once, with nothing written to the phone.
    QTest::newRow("a status report said as it comes")
        << TPhoneScript{} << QStringList{QString::fromStdString(cds(statusReport(17, "333", 0x00)))}
        << QStringList{} << QStringList{"out: 333 delivered 2026-12-16T10:15:02+01:00"} << QStringList{};
    // The refused read is printed on err, and the +CMTI for 4 is still read and printed.
    QTest::newRow("a read refused is said, and the watch goes on")
        << TPhoneScript{{"AT+CMGR=3", error(321)}, {"AT+CMGR=4", stored(0, deliver(from, "Hello"))}}
        << QStringList{"\r\n+CMTI: \"SM\",3\r\n", "\r\n+CMTI: \"SM\",4\r\n"} << lines({"AT+CMGR=3", "AT+CMGR=4"})
        << QStringList{"err: vorsms: the phone answered AT+CMGR=3 with +CMS ERROR: 321 (invalid memory index)"} +
               block("4", "Hello")
        << QStringList{};
}

void TestWorkInProcess::watcher()
{
    QFETCH(TPhoneScript, script);
    QFETCH(QStringList, said);
    QFETCH(QStringList, written);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, atTheEnd);

    TScriptedModem modem;
    // WatchSetup comes first, so every row's script only has to answer what follows the setup.
    modem.phone.Script(joined(WatchSetup, script));
    TMemoryTurns turns;
    TWorkRequest options;
    options.kind = TWorkRequest::TKind::Watch;
    // The watcher and its report routing share one TMemoryTurns, so a memory change by either of
    // them is taken in turn.
    TWatcher watcher(modem.work, options, sharedWith(&turns));
    watcher.Reports().SetMemoryTurns(&turns);
    bool ready = false;
    // ready is only set once the setup has ended, and Settle runs the setup through.
    watcher.Start([&] { ready = true; });
    modem.clock.Settle();
    QVERIFY(ready);
    for (int i = 0; i < said.size(); ++i)
        modem.phone.SayAt(1000 * (i + 1), said[i].toStdString());
    modem.clock.Advance(10000);
    QCOMPARE(modem.Written(), WatchSetupWritten + written);
    QCOMPARE(modem.console.lines, QStringList{WatchingLine} + printed);
    // Incomplete messages only print when this is called, which is why atTheEnd is compared after
    // the rest.
    watcher.PrintIncomplete();
    QCOMPARE(modem.console.lines, QStringList{WatchingLine} + printed + atTheEnd);
    // A watch with nothing wrong keeps running, and sets no status.
    QVERIFY(!modem.status);
}

void TestWorkInProcess::watchJob_data()
{
    QTest::addColumn<TWorkRequest>("request");
    QTest::addColumn<TPhoneScript>("script");
    QTest::addColumn<QStringList>("written");  // after the watch's setup
    QTest::addColumn<QStringList>("clientPrinted");
    QTest::addColumn<int>("status");

    // One stored message used by both rows, read for the +CMTI that is said at 1000 ms.
    const std::string message = stored(0, deliver("491701234567", "Hello"));
    // The +CMTI comes at 1000 ms, while the client's work is on the line.
    QTest::newRow("a send: the +CMTI read after its result")
        << sendRequest({"333"}, "Hi")
        << TPhoneScript{{"AT+CMGS=*", Prompt, Sent(17), 3000}, {"AT+CMGR=3", message}}
        << lines({"AT+CMGF=0"}) + submit(HiTo333) + lines({"AT+CMGR=3"})
        << QStringList{"err: 333: waiting for the network\u2026", "out: 333 sent ref=17"} << 0;
    // The client's list selects ME, and its AT+CMGL is answered at 2 s. The +CMTI at 1 s is read
    // only after SM is selected again. The client's block shows "read" because of the stat 1 in
    // "+CMGL: 7,1".
    QTest::newRow("a list of ME: the +CMTI read once SM is selected again")
        << listRequest("ME")
        << TPhoneScript{{"AT+CPMS?", answer("+CPMS: \"SM\",1,30,\"SM\",1,30,\"SM\",1,30")},
                        {"AT+CPMS=\"ME\"", answer("+CPMS: 1,100,1,30,1,30")},
                        {"AT+CMGL=4",
                         "\r\n+CMGL: 7,1,," + octets(deliver("491701234567", "Old")) + "\r\n" +
                             deliver("491701234567", "Old") + "\r\n\r\nOK\r\n",
                         {}, 2000},
                        {"AT+CPMS=\"SM\"", answer("+CPMS: 1,30,1,30,1,30")},
                        {"AT+CMGR=3", message}}
        << lines({"AT+CMGF=0", "AT+CPMS?", "AT+CPMS=\"ME\"", "AT+CMGL=4", "AT+CPMS=\"SM\"", "AT+CMGR=3"})
        << block("7", "Old", "1/1", "read") << 0;
}

void TestWorkInProcess::watchJob()
{
    QFETCH(TWorkRequest, request);
    QFETCH(TPhoneScript, script);
    QFETCH(QStringList, written);
    QFETCH(QStringList, clientPrinted);
    QFETCH(int, status);

    TScriptedModem modem;
    modem.phone.Script(joined(WatchSetup, script));
    TMemoryTurns turns;
    TWorkRequest options;
    options.kind = TWorkRequest::TKind::Watch;
    // quiet leaves WatchingLine off the watch's console, so the console holds only the block of
    // the message read.
    options.quiet = true;
    TWatcher watcher(modem.work, options, sharedWith(&turns));
    watcher.Reports().SetMemoryTurns(&turns);
    watcher.Start([] {});
    modem.clock.Settle();
    // The setup is checked on its own first, so that the row's expected lines can start after it.
    QCOMPARE(modem.Written(), WatchSetupWritten);

    // The client's lines are kept apart from the watch's console, and the two are compared
    // separately.
    TCollectingConsole client;
    std::optional<int> ended;
    bool released = false;
    // Each request starts through the command table, by its kind, just as an ordinary run does.
    const TStartWork start = [](const TWorkRequest &r, TPhoneSession &phone, const TWorkShared &shared) {
        return CommandOf(r.kind)->start(r, phone, shared);
    };
    // released and ended record the job's two callbacks. The row's status is compared with ended.
    TWatchJob job(request, {modem.session, watcher.Reports(), nullptr, turns, Port}, start, client,
                  [&] { released = true; }, [&](int s) { ended = s; });
    job.Start();
    // The +CMTI comes while the client's command is still waiting on the line.
    modem.phone.SayAt(1000, "\r\n+CMTI: \"SM\",3\r\n");
    modem.clock.Advance(10000);
    QCOMPARE(modem.Written(), WatchSetupWritten + written);
    QCOMPARE(client.lines, clientPrinted);
    QCOMPARE(ended.value_or(-1), status);
    QVERIFY(released);
    // The watch's own message, on the watch's console; the watch goes on.
    QCOMPARE(modem.console.lines, block("3", "Hello"));
    QVERIFY(!modem.status);
}

void TestWorkInProcess::lateAnswerStaysWithItsCommand_data()
{
    QTest::addColumn<TPhoneScript>("script");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("printed");

    // 333's result comes a second after the 60 s wait, 444's own two seconds
    // after its body: taken for 444, the late one would make it "sent ref=17".
    const std::string cmgs = "AT+CMGS=" + std::to_string(HiTo333.size() / 2 - 1);
    const QStringList written = lines({"AT+CMGF=0"}) + submit(HiTo333) + submit(HiTo444);
    const QStringList printed{"err: 333: waiting for the network\u2026",
                              "out: 333 failed: no answer within 60 s (it may or may not have been sent)",
                              "err: 444: waiting for the network\u2026", "out: 444 sent ref=18"};
    // 333's result comes at 61 s after its prompt, one second past the wait. 444's result comes
    // two seconds after its own prompt.
    QTest::newRow("echo off: the next command waits for the late final")
        << TPhoneScript{{"AT+CMGF=0", Ok},
                        {"AT+CMGS=*", Prompt, Sent(17), 61000},
                        {"AT+CMGS=*", Prompt, Sent(18), 2000}}
        << written << printed;
    // The phone echoes each command line; the late result comes between
    // 444's line and its echo.
    QTest::newRow("echo on: what comes before the next command's echo is dropped")
        << TPhoneScript{{"AT+CMGF=0", "AT+CMGF=0\r" + Ok},
                        {"AT+CMGS=*", cmgs + "\r" + Prompt},
                        {"AT+CMGS=*", Sent(17) + cmgs + "\r" + Prompt, Sent(18), 2000}}
        << written << printed;
}

void TestWorkInProcess::lateAnswerStaysWithItsCommand()
{
    QFETCH(TPhoneScript, script);
    QFETCH(QStringList, written);
    QFETCH(QStringList, printed);

    const TWorkRequest request = sendRequest({"333", "444"}, "Hi");
    TScriptedModem modem(CommandWaitSeconds(request));
    modem.phone.Script(script);
    const std::unique_ptr<TWork> work = SendEntry.start(request, modem.work, sharedWith());
    // At exactly 60 s, only the first three lines have been written: AT+CMGF=0, the AT+CMGS line
    // and the body for 333. 444 has not been asked yet.
    modem.clock.Advance(60000);
    QCOMPARE(modem.Written(), written.mid(0, 3));  // 333's wait is not over yet
    // Another 10 s lets the late result arrive and 444 run to its end.
    modem.clock.Advance(10000);
    QCOMPARE(modem.Written(), written);
    QCOMPARE(modem.console.lines, printed);
    QCOMPARE(modem.status.value_or(-1), 1);
}

void TestWorkInProcess::interrupted_data()
{
    QTest::addColumn<TWorkRequest>("request");
    QTest::addColumn<TPhoneScript>("script");
    QTest::addColumn<TInterrupts>("interrupts");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<int>("status");
    // The work's end must land in the 10 ms after this time, matching the 10 ms steps in
    // interrupted.
    QTest::addColumn<qint64>("endedAt");  // on the clock: the work's end

    const TPhoneAnswer mode{"AT+CMGF=0", Ok};
    const QStringList modeWritten = lines({"AT+CMGF=0"});
    const QString waiting333 = "err: 333: waiting for the network\u2026";
    const QString waiting444 = "err: 444: waiting for the network\u2026";
    // Status 130 and 143 are 128 plus the signal numbers of SIGINT and SIGTERM, the usual shell
    // exit codes.
    const QStringList notSent444And555{"out: 444 not sent: interrupted", "out: 555 not sent: interrupted"};
    const TWorkRequest three = sendRequest({"333", "444", "555"}, "Hi");
    // The AT+CMGS line for the three one-part bodies, here "AT+CMGS=12". A row checks it when no
    // prompt ever comes.
    const std::string cmgs = "AT+CMGS=" + octets(HiTo333);

    // SIGINT comes at 1 s and the result at 2 s. 333 still counts as sent, the other two are not
    // asked, and the end falls at about 2050 ms.
    QTest::newRow("SIGINT while the first of three awaits its result: it is sent, no further AT+CMGS")
        << three << TPhoneScript{mode, {"AT+CMGS=*", Prompt, Sent(17), 2000}, {"AT+CMGS=*", Prompt, Sent(18)}}
        << TInterrupts{{1000, SIGINT}} << modeWritten + submit(HiTo333)
        << QStringList{waiting333, "out: 333 sent ref=17"} + notSent444And555 << 130 << qint64(2050);
    // SIGTERM comes at 1.5 s, during 444's wait. The refusal it is waiting for still counts, 555
    // is not asked, and the status is 143.
    QTest::newRow("SIGTERM while the second awaits its result: 143, the third not sent")
        << three
        << TPhoneScript{mode, {"AT+CMGS=*", Prompt, Sent(17), 1000}, {"AT+CMGS=*", Prompt, error(330), 1000},
                        {"AT+CMGS=*", Prompt, Sent(19)}}
        << TInterrupts{{1500, SIGTERM}} << modeWritten + submit(HiTo333) + submit(HiTo444)
        << QStringList{waiting333, "out: 333 sent ref=17", waiting444,
                       "out: 444 failed: +CMS ERROR 330 (SMSC address unknown)", "out: 555 not sent: interrupted"}
        << 143 << qint64(2110);
    // The signal comes before AT+CMGF=0 is answered at 2 s. No AT+CMGS follows, and all three are
    // "not sent".
    QTest::newRow("SIGINT while AT+CMGF=0 is answered: no message sent")
        << three << TPhoneScript{{"AT+CMGF=0", Ok, {}, 2000}} << TInterrupts{{1000, SIGINT}} << modeWritten
        << QStringList{"out: 333 not sent: interrupted"} + notSent444And555 << 130 << qint64(2000);
    {
        // 161 characters: two parts; both go once the first is under way.
        const TWorkRequest twoParts = sendRequest({"333", "444"}, QString(161, QLatin1Char('a')));
        QStringList written = modeWritten;
        for (const TSmsPart &p : twoParts.encoded[0].encoded.parts)
            written += submit(p.pdu);
        // SIGINT at 0.5 s, during part 1. Part 2 still goes so that 333 is whole, but 444 is not
        // asked.
        QTest::newRow("SIGINT during the first part of two: the second part still goes, the next recipient not")
            << twoParts
            << TPhoneScript{mode, {"AT+CMGS=*", Prompt, Sent(17), 1000}, {"AT+CMGS=*", Prompt, Sent(18), 1000}}
            << TInterrupts{{500, SIGINT}} << written
            << QStringList{"err: 333 part 1/2: waiting for the network\u2026",
                           "err: 333 part 2/2: waiting for the network\u2026", "out: 333 sent 2 parts ref=17,18",
                           "out: 444 not sent: interrupted"}
            << 130 << qint64(2100);
    }
    // The ones not sent still get a JSON line each, with references [-1] and the error
    // "interrupted".
    QTest::newRow("--json: the ones not sent say why")
        << asJson(three) << TPhoneScript{mode, {"AT+CMGS=*", Prompt, Sent(17), 2000}} << TInterrupts{{1000, SIGINT}}
        << modeWritten + submit(HiTo333)
        << QStringList{waiting333, R"(out: {"references":[17],"result":"sent","to":"333","type":"send"})",
                       R"(out: {"error":"interrupted","references":[-1],"result":"not sent","to":"444","type":"send"})",
                       R"(out: {"error":"interrupted","references":[-1],"result":"not sent","to":"555","type":"send"})"}
        << 130 << qint64(2050);
    // The script gives no prompt after the AT+CMGS line. The second SIGINT writes "<ESC>" and ends
    // the work at 1.5 s.
    QTest::newRow("a second SIGINT while the phone has not given its prompt: ESC, and the end at once")
        << three << TPhoneScript{mode} << TInterrupts{{1000, SIGINT}, {1500, SIGINT}}
        << modeWritten + QStringList{QString::fromStdString(cmgs) + "<CR>", "<ESC>"}
        << QStringList{"out: 333 not sent: interrupted"} + notSent444And555 << 130 << qint64(1500);
    // The result is due at 5 s, but the second signal at 1.2 s ends the work there. 333's outcome
    // is left open.
    QTest::newRow("a second SIGINT while the result is awaited: it may have gone out")
        << three << TPhoneScript{mode, {"AT+CMGS=*", Prompt, Sent(17), 5000}}
        << TInterrupts{{1000, SIGINT}, {1200, SIGINT}} << modeWritten + submit(HiTo333)
        << QStringList{waiting333,
                       "out: 333 failed: interrupted before the phone answered (it may or may not have been sent)"} +
               notSent444And555
        << 130 << qint64(1200);
    {
        TWorkRequest waiting = sendRequest({"333", "444"}, "Hi", -1, 30);
        const TPhoneScript reportsOn{{"AT+CMGF=0", Ok, {}, 0, true},
                                     {"AT+CSMS?", answer("+CSMS: 0,1,1,1")}, NoCnmiList,
                                     {"AT+CNMI=2,1,0,1,0", Ok}};
        // 333's report arrived with its result. At 8 s, only 444 is still waiting, and it is the
        // one marked interrupted.
        QTest::newRow("SIGINT while the reports are awaited: those not in said so")
            << waiting
            << joined(reportsOn, {{"AT+CMGS=*", Prompt, cds(statusReport(17, "333", 0x00)) + Sent(17)},
                                  {"AT+CMGS=*", Prompt, Sent(18)}})
            << TInterrupts{{8000, SIGINT}}
            << lines({"AT+CMGF=0", "AT+CSMS?", "AT+CNMI=?", "AT+CNMI=2,1,0,1,0", "AT+CMGF=0"}) + submit(HiTo333) +
                   submit(HiTo444)
            << QStringList{waiting333, "out: 333 sent ref=17", waiting444, "out: 444 sent ref=18",
                           "out: 333 delivered 2026-12-16T10:15:02+01:00",
                           "out: 444 no delivery report: interrupted"}
            << 130 << qint64(8000);
        // The signal comes at 0 ms, so only AT+CMGF=0 is written. Not even AT+CSMS? follows, and
        // both recipients are "not sent".
        QTest::newRow("SIGINT while the reports are turned on: nothing sent once AT+CMGF=0 is answered")
            << waiting << joined(reportsOn, {{"AT+CMGS=*", Prompt, Sent(17)}}) << TInterrupts{{0, SIGINT}}
            << lines({"AT+CMGF=0"}) << QStringList{"out: 333 not sent: interrupted", "out: 444 not sent: interrupted"}
            << 130 << qint64(0);
    }

    // Any other work: the command on the line answered, no other asked.
    QTest::newRow("query: its answer printed, then 130")
        << queryRequest("model") << TPhoneScript{{"AT+GMM", answer("SP-100"), {}, 2000}}
        << TInterrupts{{1000, SIGINT}} << lines({"AT+GMM"}) << QStringList{"out: SP-100"} << 130 << qint64(2000);
    // The answer for index 3 still counts. AT+CMGD=4 is never written, and SIGTERM gives 143.
    QTest::newRow("delete: the index on the line deleted, the next not asked")
        << deleteRequest({3, 4}) << TPhoneScript{{"AT+CMGD=3", Ok, {}, 2000}, {"AT+CMGD=4", Ok}}
        << TInterrupts{{1000, SIGTERM}} << lines({"AT+CMGD=3"}) << QStringList{"out: 3 deleted"} << 143
        << qint64(2000);
    // The memory name SM comes from the AT+CPMS? answer. The signal stops the work before AT+CMGL.
    QTest::newRow("list: AT+CPMS? answered, AT+CMGL not asked")
        << listRequest("") << TPhoneScript{{"AT+CMGF=0", Ok}, {"AT+CPMS?", answer("+CPMS: \"SM\",0,30"), {}, 2000}}
        << TInterrupts{{1000, SIGINT}} << lines({"AT+CMGF=0", "AT+CPMS?"})
        << QStringList{"err: vorsms: listing memory SM"} << 130 << qint64(2000);
    {
        const std::string old = deliver("491701234567", "Old");
        // The AT+CMGL answer is still read and printed. Because turns are shared, SM is selected
        // again before the end.
        QTest::newRow("list of ME where others share the phone: what AT+CMGL read printed, SM selected again")
            << listRequest("ME")
            << TPhoneScript{{"AT+CMGF=0", Ok},
                            {"AT+CPMS?", answer("+CPMS: \"SM\",1,30,\"SM\",1,30,\"SM\",1,30")},
                            {"AT+CPMS=\"ME\"", answer("+CPMS: 1,100,1,30,1,30")},
                            {"AT+CMGL=4", "\r\n+CMGL: 7,1,," + octets(old) + "\r\n" + old + "\r\n\r\nOK\r\n", {}, 2000},
                            {"AT+CPMS=\"SM\"", answer("+CPMS: 1,30,1,30,1,30")}}
            << TInterrupts{{1000, SIGINT}}
            << lines({"AT+CMGF=0", "AT+CPMS?", "AT+CPMS=\"ME\"", "AT+CMGL=4", "AT+CPMS=\"SM\""})
            << block("7", "Old", "1/1", "read") << 130 << qint64(2000);
    }
    // With an empty script, the second signal ends the work at 1.5 s, with nothing printed.
    QTest::newRow("a second SIGINT: the end at once, the answer not awaited")
        << queryRequest("model") << TPhoneScript{} << TInterrupts{{1000, SIGINT}, {1500, SIGINT}}
        << lines({"AT+GMM"}) << QStringList{} << 130 << qint64(1500);
}

// The work over its own phone, interrupted as runcommand passes SIGINT and
// SIGTERM on: what the phone received, what was printed, the status and
// when the work ended.
void TestWorkInProcess::interrupted()
{
    QFETCH(TWorkRequest, request);
    QFETCH(TPhoneScript, script);
    QFETCH(TInterrupts, interrupts);
    QFETCH(QStringList, written);
    QFETCH(QStringList, printed);
    QFETCH(int, status);
    QFETCH(qint64, endedAt);

    TScriptedModem modem(CommandWaitSeconds(request));
    modem.phone.Script(script);
    for (const auto &[at, signal] : interrupts)
        modem.clock.Schedule(at, [&modem, signal = signal] { modem.work.Interrupt(signal); });
    TMemoryTurns turns;  // the phone shared, as a watch's client has it
    const std::unique_ptr<TWork> work = CommandOf(request.kind)->start(request, modem.work, sharedWith(&turns));
    // Settle first runs whatever is due at 0 ms, such as a signal scheduled at 0.
    modem.clock.Settle();
    // Stepping in 10 ms pieces until a status is set measures the end to within 10 ms, and gives
    // up after 20 s.
    while (!modem.status && modem.clock.Now() < 20000)
        modem.clock.Advance(10);
    const TMillis ended = modem.clock.Now();
    modem.clock.Advance(20000);  // nothing more written after the end
    QCOMPARE(modem.Written(), written);
    QCOMPARE(modem.console.lines, printed);
    QCOMPARE(modem.status.value_or(-1), status);
    // The end must fall in [endedAt, endedAt + 10), one step of the loop above. The message shows
    // the time that was actually reached.
    QVERIFY2(ended >= endedAt && ended < endedAt + 10, qPrintable(QString::number(ended)));
}

void TestWorkInProcess::watchJobInterrupted_data()
{
    QTest::addColumn<qint64>("interruptAt");  // -1: before the job starts
    QTest::addColumn<int>("signal");
    QTest::addColumn<QStringList>("written");  // after the watch's setup
    QTest::addColumn<QStringList>("clientPrinted");
    QTest::addColumn<int>("status");

    const QStringList cmtiRead = lines({"AT+CMGR=3"});
    // At 0.5 s, 333's result is still due at 3 s. It is sent, 444 is not, and the watch then reads
    // its +CMTI.
    QTest::newRow("during the first of two: it is sent, the second not, the watch's +CMTI read after it")
        << qint64(500) << SIGINT << lines({"AT+CMGF=0"}) + submit(HiTo333) + cmtiRead
        << QStringList{"err: 333: waiting for the network\u2026", "out: 333 sent ref=17",
                       "out: 444 not sent: interrupted"}
        << 130;
    // SIGTERM, and then the SIGHUP the test sends 100 ms later, still give 143 and the same lines
    // as a single signal.
    QTest::newRow("twice: a watch's phone is interrupted once, the message on the line still answered")
        << qint64(500) << SIGTERM << lines({"AT+CMGF=0"}) + submit(HiTo333) + cmtiRead
        << QStringList{"err: 333: waiting for the network\u2026", "out: 333 sent ref=17",
                       "out: 444 not sent: interrupted"}
        << 143;
    // Interrupted before Start, the job writes nothing, and only the watch's read of the +CMTI
    // reaches the phone.
    QTest::newRow("while queued: nothing written for it") << qint64(-1) << SIGINT << cmtiRead
                                                          << QStringList{"out: 333 not sent: interrupted",
                                                                         "out: 444 not sent: interrupted"}
                                                          << 130;
}

// A client's send as the watch runs it, interrupted by the client: it stops
// after the message on the line, and the watch goes on with its own.
void TestWorkInProcess::watchJobInterrupted()
{
    QFETCH(qint64, interruptAt);
    QFETCH(int, signal);
    QFETCH(QStringList, written);
    QFETCH(QStringList, clientPrinted);
    QFETCH(int, status);

    TScriptedModem modem;
    // The watch's setup, then 333's result at 3 s, then 444's result, then the watch's stored
    // message.
    modem.phone.Script(joined(WatchSetup, {{"AT+CMGS=*", Prompt, Sent(17), 3000},
                                           {"AT+CMGS=*", Prompt, Sent(18)},
                                           {"AT+CMGR=3", stored(0, deliver("491701234567", "Hello"))}}));
    TMemoryTurns turns;
    TWorkRequest options;
    options.kind = TWorkRequest::TKind::Watch;
    options.quiet = true;
    TWatcher watcher(modem.work, options, sharedWith(&turns));
    watcher.Reports().SetMemoryTurns(&turns);
    watcher.Start([] {});
    modem.clock.Settle();

    TCollectingConsole client;
    std::optional<int> ended;
    const TStartWork start = [](const TWorkRequest &r, TPhoneSession &phone, const TWorkShared &shared) {
        return CommandOf(r.kind)->start(r, phone, shared);
    };
    // The client's send to 333 and 444 runs through the same command table as in watchJob.
    TWatchJob job(sendRequest({"333", "444"}, "Hi"), {modem.session, watcher.Reports(), nullptr, turns, Port}, start,
                  client, [] {}, [&](int s) { ended = s; });
    // A negative time interrupts the job before Start, while it is still waiting its turn.
    if (interruptAt < 0) {
        job.Interrupt(signal);
    } else {
        modem.clock.Schedule(interruptAt, [&] { job.Interrupt(signal); });
        // A second interruption (a client that hangs up after it) changes nothing.
        modem.clock.Schedule(interruptAt + 100, [&] { job.Interrupt(SIGHUP); });
    }
    job.Start();
    // The +CMTI at 1 s arrives while 333's result is still awaited, so it is read only after that
    // result.
    modem.phone.SayAt(1000, "\r\n+CMTI: \"SM\",3\r\n");
    modem.clock.Advance(10000);
    QCOMPARE(modem.Written(), WatchSetupWritten + written);
    QCOMPARE(client.lines, clientPrinted);
    QCOMPARE(ended.value_or(-1), status);
    QCOMPARE(modem.console.lines, block("3", "Hello"));
    QVERIFY(!modem.status);  // the watch goes on
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestWorkInProcess)
#include "tst_workinprocess.moc"
