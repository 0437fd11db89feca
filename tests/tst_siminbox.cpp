// The simulated phone's message memory: AT+CPMS, AT+CMGL, AT+CMGR, AT+CMGD
// at byte level, the store's rules, inbox files, messages sent to its own
// number coming back as SMS-DELIVER, +CMTI on a real pty, and the sample
// inbox read by python3-gammu.
#include "atengine.h"
#include "deliverpdu.h"
#include "inboxfile.h"
#include "phoneservice.h"
#include "ptyhostend.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <unistd.h>

// Lets QList<int> serve as a QTest data column, as the deletion, inbox-text and announcement
// tables use it for slot lists, statuses and line numbers.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// From tests/data/inbox-sample.txt: a 7-bit message (34 TPDU octets) and the
// one from the alphanumeric sender (37).
const QByteArray Plain = "07915155100099F9040B915155100021F300004230504170908011C8329BFD0699E5EF36689A6EBBCB74";
const QByteArray Alpha = "07915155100099F9040BD0D374DB5DA60300004230504170908014D9775D0E1287D961F7B80C4ACF4135170C06";
// SMS-SUBMITs to the phone's own number +15550100200, no centre part.
const QByteArray ToSelf = "0001000B915155100002F0000008E8329BFD06B5CB";                    // "hello me", 20
const QByteArray ToSelfUdh = "0041000B915155100002F000000F050003420201E061391DF4769701";     // part 1 of 2, 27
const QByteArray ToSelfNational = "0001000B815155100002F0000005ECF738CC06";                  // "local", 18
const QByteArray ToOther = "0001000B915155100002F10000056F3ABA2C07";                         // +15550100201, 18

// Builds the AT+CMGS line for a hex PDU whose first octet is the centre length; the count leaves
// out that octet and the centre it announces. For ToSelf, 42 hex digits are 21 octets, less 1 and
// less a centre length of 0, giving "AT+CMGS=20\r". With "0591214365F7" in front the PDU has 26
// octets, and 26 - 1 - 5 is again 20.
QByteArray cmgsFor(const QByteArray &submit)
{
    return "AT+CMGS=" + QByteArray::number(submit.size() / 2 - 1 - submit.left(2).toInt(nullptr, 16)) + "\r";
}

// The engine with echo off, a fixed clock and slot 1 REC UNREAD, slot 2 REC READ.
struct StockedPhone {
    // Echo is switched off in the constructor, so every reply read from this engine carries no
    // copy of the command it answers.
    AtEngine engine;
    // The default clock reads 2024-03-05 14:07:09 at +02:00, so any SMS-DELIVER the engine builds
    // here carries zone octet 0x80, eight quarter-hours with their digits swapped.
    explicit StockedPhone(const QDateTime &now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone(2 * 3600)))
    {
        // The clock is set before anything is sent, so time stamps of messages the engine stores
        // for itself come from now.
        engine.setClock([now] { return now; });
        engine.feed("ATE0\r");
        // The order of the two stores fixes slot 1 as REC UNREAD and slot 2 as REC READ, which the
        // expected CMGL, CMGR, CMGD and CPMS replies count on.
        engine.inbox().store(MessageStatus::RecUnread, Plain);
        engine.inbox().store(MessageStatus::RecRead, Alpha);
    }
    // Feeds raw bytes and joins everything the engine answers into one buffer; callers add the
    // closing "\r" themselves.
    QByteArray say(const QByteArray &bytes) { return engine.feed(bytes).joined(); }
    // Runs the two-step send: the command line gets the "> " prompt, and only then is the PDU
    // sent, closed by Ctrl-Z (0x1A). The result holds the prompt and the final reply together, so
    // callers can look for "+CMGS:" in it.
    QByteArray submit(const QByteArray &pdu)
    {
        const QByteArray prompt = say(cmgsFor(pdu));
        return prompt + say(pdu + "\x1A");
    }
};

// One parsed answer of the helper script; a key missing from its JSON leaves the string fields
// empty.
struct GammuDeliver {
    QString error, number, smsc, text, coding, type, datetime, udh;
    // id and part stay -1 and parts 0 for a message without a concatenation header, the same
    // defaults the toInt calls below use.
    int id = -1, part = -1, parts = 0;
};

// python3-gammu's reading of each PDU, in order, through gammu_deliver.py.
QList<GammuDeliver> gammuRead(const QList<QByteArray> &pdus)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(GAMMU_DELIVER_SCRIPT)});
    // Sized before anything runs, so each answer lands at the position of its PDU, whatever the
    // script prints.
    QList<GammuDeliver> out(pdus.size());
    if (!p.waitForStarted(30000))
        return out;
    // All PDUs go out one per line, then standard input is closed so the script sees end of input
    // and can finish; the output is read only after it has exited.
    for (const QByteArray &pdu : pdus)
        p.write(pdu + '\n');
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // Output that ends in a newline splits into one more, empty, element; only the first
    // out.size() lines are looked at, so it is never used.
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    for (int i = 0; i < out.size(); ++i) {
        // A PDU without an answer line gets an error naming it unanswered, with the script's
        // standard error attached for the failure message.
        if (i >= lines.size()) {
            out[i].error = QStringLiteral("no answer: ") + QString::fromUtf8(p.readAllStandardError());
            continue;
        }
        const QJsonObject o = QJsonDocument::fromJson(lines[i]).object();
        GammuDeliver &g = out[i];
        g.error = o.value("error").toString();
        g.number = o.value("number").toString();
        g.smsc = o.value("smsc").toString();
        g.text = o.value("text").toString();
        g.coding = o.value("coding").toString();
        g.type = o.value("type").toString();
        g.datetime = o.value("datetime").toString();
        g.udh = o.value("udh").toString();
        // Defaults match the struct: -1 where the script sends no id or part, 0 where it sends no
        // parts.
        g.id = o.value("id").toInt(-1);
        g.part = o.value("part").toInt(-1);
        g.parts = o.value("parts").toInt();
    }
    return out;
}

// Probes whether python3 can import gammu. A timeout, crash or non-zero exit counts as missing,
// and the probe's standard error goes into why, which the gammu tests pass to QSKIP.
bool gammuMissing(QString *why)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import gammu")});
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        *why = QStringLiteral("python3-gammu not importable: ") + QString::fromUtf8(p.readAllStandardError());
    return !ok;
}

// The zone octet of TP-SCTS, found by walking the DELIVER's header fields.
quint8 zoneOctet(const QByteArray &hex)
{
    // Walks the hex SMS-DELIVER octet by octet to the time stamp; for Plain the steps below give
    // 8, 9, 17, 19 and finally octet 25.
    const QByteArray o = QByteArray::fromHex(hex);
    // The first octet is the centre length, so the TPDU starts past it; Plain's 0x07 puts it at
    // octet 8.
    int at = 1 + quint8(o[0]);          // centre part
    at += 1;                             // first octet
    // The address length counts digits, so its octets are half of it rounded up, plus the length
    // and type octets: 0x0B gives 2 + 6 = 8, moving at from 9 to 17 in Plain.
    at += 2 + (quint8(o[at]) + 1) / 2;   // originating address
    at += 2;                             // PID, DCS
    // The time stamp is seven octets and the zone is the last, six past its start; in Plain at is
    // 19 and octet 25 holds 0x80.
    return quint8(o[at + 6]);
}

// Keeps the sample's message lines in file order, trimmed, leaving out blank lines and lines
// starting with '#'. The gammu rows index this list from 0, not by file line. A file that cannot
// be opened gives an empty list, which then fails the size check of nine.
QList<QByteArray> sampleLines()
{
    QFile f(QStringLiteral(INBOX_SAMPLE));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (!l.trimmed().isEmpty() && !l.startsWith('#'))
            lines += l.trimmed();
    return lines;
}

// Runs the simulator binary for one test and stops it when the object goes out of scope: terminate
// first, kill if it is still running after three seconds. Its standard output is read line by line
// for the device path and the simulator's log lines.
class PhoneProcess {
public:
    explicit PhoneProcess(const QStringList &args) { process_.start(QStringLiteral(SIMPHONE_BINARY), args); }
    ~PhoneProcess()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000)) {
                process_.kill();
                process_.waitForFinished(3000);
            }
        }
    }
    QProcess &process() { return process_; }
    // Consumes standard output until a line starts with prefix and returns it trimmed; lines
    // before it are dropped, so successive calls must ask in the order the simulator logs. Gives
    // an empty string once timeoutMs has passed.
    QString lineStartingWith(const QString &prefix, int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (!process_.canReadLine()) {
                // Keeps the wait at least 1 ms, so a deadline about to expire never hands
                // waitForReadyRead zero or -1, which it treats as no limit.
                process_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
                continue;
            }
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (line.startsWith(prefix))
                return line;
        }
        return {};
    }
    // 18 is the length of "simphone: serving ", so the rest of that log line is the pty path;
    // without the line the path is empty and the pty fails to open.
    QString devicePath() { return lineStartingWith(QStringLiteral("simphone: serving ")).mid(18); }

private:
    QProcess process_;
};

}  // namespace

// Each *_data slot feeds the rows of the slot of the same name. The command, file and time-stamp
// tests drive AtEngine and the parsers in the test's own process; the program tests run simphone
// on a real pty, and the last one a PhoneService.
class TestSimInbox : public QObject {
    Q_OBJECT
private slots:
    void answersStorageCommand_data();
    void answersStorageCommand();
    void refusesListingInTextMode_data();
    void refusesListingInTextMode();
    void marksReadOnlyWhatWasListedOrRead();
    void deletesByFlag_data();
    void deletesByFlag();
    void deletesExactlyTheIndexesGiven();
    void keepsToItsCapacity();
    void shapesListingLikeOtherReplies();
    void readsInboxText_data();
    void readsInboxText();
    void buildsTimestamp_data();
    void buildsTimestamp();
    void storesMessagesSentToItself_data();
    void storesMessagesSentToItself();
    void announcesOnlyWhenAsked_data();
    void announcesOnlyWhenAsked();
    void refusesBrokenDeliveries_data();
    void refusesBrokenDeliveries();
    void sampleInboxReadsInGammu_data();
    void sampleInboxReadsInGammu();
    void sampleInboxLoads();
    void programAnnouncesMessageToItself();
    void programServesInboxAndArrivals();
    void programRefusesBadInbox_data();
    void programRefusesBadInbox();
    void serviceDeliversAndAnnounces();
};

// ---------------------------------------------------------------- commands

void TestSimInbox::answersStorageCommand_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");

    // In "+CMGL: 1,0,,34" the fields are the slot, its status (0 unread, 1 read), an empty alpha
    // field and the TPDU length, 34 for Plain and 37 for Alpha.
    const QByteArray one = "+CMGL: 1,0,,34\r\n" + Plain;
    const QByteArray two = "+CMGL: 2,1,,37\r\n" + Alpha;
    // The two stocked messages counted against the 30-slot memory, once for each of the three
    // memories.
    QTest::newRow("CPMS? shows SM three times") << QByteArray("AT+CPMS?")
        << QByteArray("\r\n+CPMS: \"SM\",2,30,\"SM\",2,30,\"SM\",2,30\r\n\r\nOK\r\n");
    QTest::newRow("CPMS=? offers SM, and SR to read reports") << QByteArray("AT+CPMS=?")
        << QByteArray("\r\n+CPMS: (\"SM\",\"SR\"),(\"SM\"),(\"SM\")\r\n\r\nOK\r\n");
    QTest::newRow("CPMS=SM") << QByteArray("AT+CPMS=\"SM\"") << QByteArray("\r\n+CPMS: 2,30,2,30,2,30\r\n\r\nOK\r\n");
    QTest::newRow("CPMS=SM,SM,SM lower case") << QByteArray("at+cpms=\"sm\",\"sm\",\"sm\"")
        << QByteArray("\r\n+CPMS: 2,30,2,30,2,30\r\n\r\nOK\r\n");
    // A memory other than SM gets +CMS ERROR 302, while a command that cannot be parsed gets a
    // bare ERROR, as the rows below show.
    QTest::newRow("CPMS=ME is not kept") << QByteArray("AT+CPMS=\"ME\"") << QByteArray("\r\n+CMS ERROR: 302\r\n");
    QTest::newRow("CPMS=SM,MT is not kept") << QByteArray("AT+CPMS=\"SM\",\"MT\"") << QByteArray("\r\n+CMS ERROR: 302\r\n");
    QTest::newRow("malformed: CPMS unquoted") << QByteArray("AT+CPMS=SM") << QByteArray("\r\nERROR\r\n");
    QTest::newRow("malformed: CPMS four memories") << QByteArray("AT+CPMS=\"SM\",\"SM\",\"SM\",\"SM\"")
                                                   << QByteArray("\r\nERROR\r\n");
    // Each entry is its header line and its PDU, entries separated by CRLF, with a blank line
    // before OK.
    QTest::newRow("CMGL=4 lists all") << QByteArray("AT+CMGL=4") << "\r\n" + one + "\r\n" + two + "\r\n\r\nOK\r\n";
    QTest::newRow("CMGL=0 the unread") << QByteArray("AT+CMGL=0") << "\r\n" + one + "\r\n\r\nOK\r\n";
    // With no status given the listing is that of status 0.
    QTest::newRow("CMGL alone is REC UNREAD") << QByteArray("AT+CMGL") << "\r\n" + one + "\r\n\r\nOK\r\n";
    QTest::newRow("CMGL=1 the read") << QByteArray("AT+CMGL=1") << "\r\n" + two + "\r\n\r\nOK\r\n";
    // Nothing is stored unsent, so the reply is OK alone.
    QTest::newRow("CMGL=2 nothing unsent") << QByteArray("AT+CMGL=2") << QByteArray("\r\nOK\r\n");
    QTest::newRow("CMGL=? the stats") << QByteArray("AT+CMGL=?") << QByteArray("\r\n+CMGL: (0-4)\r\n\r\nOK\r\n");
    QTest::newRow("malformed: CMGL=5") << QByteArray("AT+CMGL=5") << QByteArray("\r\n+CMS ERROR: 304\r\n");
    QTest::newRow("malformed: CMGL=\"ALL\" in PDU mode") << QByteArray("AT+CMGL=\"ALL\"")
                                                         << QByteArray("\r\n+CMS ERROR: 304\r\n");
    QTest::newRow("CMGR=2") << QByteArray("AT+CMGR=2") << "\r\n+CMGR: 1,,37\r\n" + Alpha + "\r\n\r\nOK\r\n";
    // Slot 1 is still reported with status 0; it is marked read only after this reply, which
    // marksReadOnlyWhatWasListedOrRead checks.
    QTest::newRow("CMGR=1 gives the stat before reading") << QByteArray("AT+CMGR=1")
                                                          << "\r\n+CMGR: 0,,34\r\n" + Plain + "\r\n\r\nOK\r\n";
    QTest::newRow("CMGR of an empty slot") << QByteArray("AT+CMGR=3") << QByteArray("\r\n+CMS ERROR: 321\r\n");
    // Slots count from 1 to 30, so 0 and 31 are outside and answered like an empty slot, with 321.
    QTest::newRow("CMGR=0, no such slot") << QByteArray("AT+CMGR=0") << QByteArray("\r\n+CMS ERROR: 321\r\n");
    QTest::newRow("CMGR past the capacity") << QByteArray("AT+CMGR=31") << QByteArray("\r\n+CMS ERROR: 321\r\n");
    QTest::newRow("malformed: CMGR without a number") << QByteArray("AT+CMGR=x") << QByteArray("\r\nERROR\r\n");
    QTest::newRow("CMGR=?") << QByteArray("AT+CMGR=?") << QByteArray("\r\nOK\r\n");
    // The used slots first, then the deletion flags accepted.
    QTest::newRow("CMGD=? the used slots") << QByteArray("AT+CMGD=?")
                                           << QByteArray("\r\n+CMGD: (1,2),(0-4)\r\n\r\nOK\r\n");
    QTest::newRow("CMGD=2") << QByteArray("AT+CMGD=2") << QByteArray("\r\nOK\r\n");
    QTest::newRow("CMGD=2,0") << QByteArray("AT+CMGD=2,0") << QByteArray("\r\nOK\r\n");
    QTest::newRow("CMGD of an empty slot") << QByteArray("AT+CMGD=3") << QByteArray("\r\n+CMS ERROR: 321\r\n");
    // With flag 4 the index is not looked at, so the empty slot 3 still gives OK.
    QTest::newRow("CMGD=3,4 ignores the empty index") << QByteArray("AT+CMGD=3,4") << QByteArray("\r\nOK\r\n");
    QTest::newRow("malformed: CMGD flag 5") << QByteArray("AT+CMGD=1,5") << QByteArray("\r\n+CMS ERROR: 304\r\n");
    QTest::newRow("malformed: CMGD no index") << QByteArray("AT+CMGD=") << QByteArray("\r\nERROR\r\n");
    // Type 145 marks the own number as written in international form.
    QTest::newRow("CNUM the own number") << QByteArray("AT+CNUM")
                                         << QByteArray("\r\n+CNUM: ,\"+15550100200\",145\r\n\r\nOK\r\n");
}

void TestSimInbox::answersStorageCommand()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    StockedPhone phone;
    // Each row starts from a fresh StockedPhone, so rows that delete or mark messages leave the
    // other rows untouched.
    QCOMPARE(phone.say(command + "\r"), reply);
}

void TestSimInbox::refusesListingInTextMode_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    // In text mode, set by CMGF=1 in the test, listing "ALL" gives 302, where PDU mode refused it
    // with 304.
    QTest::newRow("CMGL=\"ALL\"") << QByteArray("AT+CMGL=\"ALL\"") << QByteArray("\r\n+CMS ERROR: 302\r\n");
    QTest::newRow("CMGL=4") << QByteArray("AT+CMGL=4") << QByteArray("\r\n+CMS ERROR: 302\r\n");
    QTest::newRow("CMGR=1") << QByteArray("AT+CMGR=1") << QByteArray("\r\n+CMS ERROR: 302\r\n");
    QTest::newRow("CMGD=1 works in either mode") << QByteArray("AT+CMGD=1") << QByteArray("\r\nOK\r\n");
    // The test command lists the statuses by their text names instead of 0-4.
    QTest::newRow("CMGL=? names the text stats")
        << QByteArray("AT+CMGL=?")
        << QByteArray("\r\n+CMGL: (\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO SENT\",\"ALL\")\r\n\r\nOK\r\n");
}

void TestSimInbox::refusesListingInTextMode()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    StockedPhone phone;
    // Switches to text mode before the row's command; the stock stays in PDU form.
    QCOMPARE(phone.say("AT+CMGF=1\r"), QByteArray("\r\nOK\r\n"));
    QCOMPARE(phone.say(command + "\r"), reply);
    // Refused listings leave the unread unread.
    if (reply.contains("302"))
        QCOMPARE(phone.engine.inbox().peek(1).status, MessageStatus::RecUnread);
}

void TestSimInbox::marksReadOnlyWhatWasListedOrRead()
{
    // A third stored REC UNREAD takes slot 3; then reading it, listing read, listing unread twice
    // and listing all trace which statuses change.
    StockedPhone phone;
    phone.engine.inbox().store(MessageStatus::RecUnread, Plain);  // slot 3
    // The reply shows status 0, the state before this read.
    QVERIFY(phone.say("AT+CMGR=3\r").startsWith("\r\n+CMGR: 0,,34\r\n"));
    QCOMPARE(phone.engine.inbox().peek(3).status, MessageStatus::RecRead);
    QCOMPARE(phone.engine.inbox().peek(1).status, MessageStatus::RecUnread);
    QVERIFY(phone.say("AT+CMGL=1\r").contains("+CMGL: 3,1,,34"));  // listing the read leaves slot 1 alone
    QCOMPARE(phone.engine.inbox().peek(1).status, MessageStatus::RecUnread);
    // Listing the unread finds slot 1 and marks it read, so the next unread listing below is
    // empty.
    QVERIFY(phone.say("AT+CMGL=0\r").contains("+CMGL: 1,0,,34"));
    QCOMPARE(phone.say("AT+CMGL=0\r"), QByteArray("\r\nOK\r\n"));  // now read
    // Slot 1 now comes first in the full listing with status 1.
    QVERIFY(phone.say("AT+CMGL=4\r").startsWith("\r\n+CMGL: 1,1,,34\r\n"));
}

void TestSimInbox::deletesByFlag_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<QList<int>>("left");
    // Slots 1..5: REC UNREAD, REC READ, STO UNSENT, STO SENT, REC READ.
    QTest::newRow("0 deletes the index only") << 0 << QList<int>{1, 3, 4, 5};
    // Flag 1 removes every REC READ, slots 2 and 5, whatever the index.
    QTest::newRow("1 all read") << 1 << QList<int>{1, 3, 4};
    // Flag 2 also removes STO SENT, slot 4.
    QTest::newRow("2 read and sent") << 2 << QList<int>{1, 3};
    // Flag 3 also removes STO UNSENT, slot 3, leaving only the unread.
    QTest::newRow("3 read, sent and unsent") << 3 << QList<int>{1};
    // Flag 4 empties the memory.
    QTest::newRow("4 everything") << 4 << QList<int>{};
}

void TestSimInbox::deletesByFlag()
{
    QFETCH(int, flag);
    QFETCH(QList<int>, left);
    // A bare engine with an empty memory, so the five stores below fill slots 1 to 5 in order.
    AtEngine engine;
    engine.feed("ATE0\r");
    for (MessageStatus s : {MessageStatus::RecUnread, MessageStatus::RecRead, MessageStatus::StoUnsent,
                            MessageStatus::StoSent, MessageStatus::RecRead})
        engine.inbox().store(s, Plain);
    // The index is always 2, a REC READ, so every flag takes slot 2 with its class and flag 0
    // takes only it.
    QCOMPARE(engine.feed("AT+CMGD=2," + QByteArray::number(flag) + "\r").joined(), QByteArray("\r\nOK\r\n"));
    QCOMPARE(engine.inbox().indexes(), left);
}

void TestSimInbox::deletesExactlyTheIndexesGiven()
{
    AtEngine engine;
    engine.feed("ATE0\r");
    // Even i stores Plain into slots 1, 3 and 5, odd i Alpha into 2 and 4, all REC READ.
    for (int i = 0; i < 5; ++i)
        engine.inbox().store(MessageStatus::RecRead, i % 2 ? Alpha : Plain);
    // Three commands in one feed each get their reply in order; the second delete of 4 finds the
    // slot empty and gives 321.
    const AtOutput out = engine.feed("AT+CMGD=2\rAT+CMGD=4\rAT+CMGD=4\r");
    QCOMPARE(out.joined(), QByteArray("\r\nOK\r\n\r\nOK\r\n\r\n+CMS ERROR: 321\r\n"));
    // One event for each command, the refused one included, each with its own detail.
    QCOMPARE(out.events.size(), 3);
    QCOMPARE(out.events[0].detail, QStringLiteral("deleted 2"));
    QCOMPARE(out.events[2].detail, QStringLiteral("slot 4 is empty"));
    QCOMPARE(engine.inbox().indexes(), (QList<int>{1, 3, 5}));
    const QByteArray listed = engine.feed("AT+CMGL=4\r").joined();
    QCOMPARE(listed.count("+CMGL: "), 3);
    // Slot 3 still holds Plain, listed with status 1 and length 34.
    QVERIFY(listed.contains("+CMGL: 3,1,,34\r\n" + Plain));
    // A new message takes the lowest free slot, as a SIM fills them.
    QCOMPARE(engine.inbox().store(MessageStatus::RecUnread, Plain), 2);
}

void TestSimInbox::keepsToItsCapacity()
{
    StockedPhone phone;
    // The stocked two plus slots 3 to DefaultCapacity fill the memory; each store returns the slot
    // it took.
    for (int i = 3; i <= Inbox::DefaultCapacity; ++i)
        QCOMPARE(phone.engine.inbox().store(MessageStatus::RecUnread, Plain), i);
    // A store into a full memory returns 0 and takes no slot.
    QCOMPARE(phone.engine.inbox().store(MessageStatus::RecUnread, Plain), 0);
    QCOMPARE(phone.say("AT+CPMS?\r"), QByteArray("\r\n+CPMS: \"SM\",30,30,\"SM\",30,30,\"SM\",30,30\r\n\r\nOK\r\n"));
    // A delivery into a full memory yields a MessageStored event with index 0 and the reason
    // "memory full".
    const AtOutput out = phone.engine.receive(Plain, QStringLiteral("test"));
    QCOMPARE(out.events.size(), 1);
    QCOMPARE(out.events[0].kind, AtEvent::Kind::MessageStored);
    QCOMPARE(out.events[0].index, 0);
    QCOMPARE(out.events[0].detail, QStringLiteral("memory full"));
    // Sending to itself still goes out; it just does not come back.
    QVERIFY(phone.submit(ToSelf).contains("+CMGS: 1"));
    // The first send to itself found no free slot, so the count stays 30.
    QCOMPARE(phone.engine.inbox().used(), 30);
    // Freeing slot 7 lets the next send to itself come back there, the lowest free slot, as REC
    // UNREAD; its reference goes on to 2.
    QVERIFY(phone.say("AT+CMGD=7\r").endsWith("OK\r\n"));
    QVERIFY(phone.submit(ToSelf).contains("+CMGS: 2"));
    QCOMPARE(phone.engine.inbox().peek(7).status, MessageStatus::RecUnread);
}

void TestSimInbox::shapesListingLikeOtherReplies()
{
    // crCrLf ends each line with "\r\r\n" and leadingBlank puts a space before the information
    // line; the expected reply shows the PDU line and OK follow the same rule as +CMGR.
    AtBehaviour manners;
    manners.echo = false;
    manners.crCrLf = true;
    manners.leadingBlank = true;
    AtEngine engine({}, manners);
    engine.inbox().store(MessageStatus::RecUnread, Plain);
    QCOMPARE(engine.feed("AT+CMGR=1\r").joined(),
             "\r\n +CMGR: 0,,34\r\r\n" + Plain + "\r\r\n\r\nOK\r\r\n");
}

// ---------------------------------------------------------------- inbox files

void TestSimInbox::readsInboxText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QList<int>>("statuses");
    // The file lines of the entries, counting from 1 and including comments and blanks.
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("one PDU") << Plain << QString() << QList<int>{0} << QList<int>{1};
    QTest::newRow("comments, blanks and a status")
        << QByteArray("# the inbox\n\n" + Plain + "\n  \n1," + Alpha + "\n") << QString() << QList<int>{0, 1}
        << QList<int>{3, 5};
    // Spaces around status and comma are allowed; lower-case hex is accepted and kept upper case,
    // which readsInboxText checks.
    QTest::newRow("lower case, CR LF, blanks round the comma")
        << QByteArray(Plain.toLower() + "\r\n 0 , " + Alpha + "\r\n") << QString() << QList<int>{0, 0}
        << QList<int>{1, 2};
    // Status 3 takes an SMS-SUBMIT, without a centre part.
    QTest::newRow("stored SMS-SUBMIT as STO SENT") << QByteArray("3," + ToSelf) << QString() << QList<int>{3}
                                                   << QList<int>{1};
    // An empty file is no error and gives no entries.
    QTest::newRow("empty file") << QByteArray() << QString() << QList<int>{} << QList<int>{};
    QTest::newRow("malformed: odd digits") << QByteArray(Plain + "\n" + Alpha.chopped(1))
        << QStringLiteral("line 2: odd number of hex digits") << QList<int>{} << QList<int>{};
    // The first bad digit is named, and the line count includes the comment line.
    QTest::newRow("malformed: not hex") << QByteArray("# x\n07915155100099F9040B91XY")
        << QStringLiteral("line 2: 'X' is not a hex digit") << QList<int>{} << QList<int>{};
    QTest::newRow("malformed: status 4") << QByteArray("4," + Plain)
        << QStringLiteral("line 1: status \"4\" is not 0..3") << QList<int>{} << QList<int>{};
    QTest::newRow("malformed: status word") << QByteArray("READ," + Plain)
        << QStringLiteral("line 1: status \"READ\" is not 0..3") << QList<int>{} << QList<int>{};
    // Dropping two hex digits removes one octet, leaving 14 of the 15 that the length field asks
    // for.
    QTest::newRow("malformed: user data short") << QByteArray(Plain.chopped(2))
        << QStringLiteral("line 1: user data of 14 octets where its length needs 15") << QList<int>{} << QList<int>{};
    QTest::newRow("malformed: octet after the user data") << QByteArray(Plain + "00")
        << QStringLiteral("line 1: 1 octets after the user data") << QList<int>{} << QList<int>{};
    QTest::newRow("malformed: SUBMIT as received") << QByteArray("0," + ToSelf)
        << QStringLiteral("line 1: a received message needs an SMS-DELIVER, not message type 1") << QList<int>{}
        << QList<int>{};
    QTest::newRow("malformed: DELIVER as sent") << QByteArray("3," + Plain)
        << QStringLiteral("line 1: a stored outgoing message needs an SMS-SUBMIT, not message type 0")
        << QList<int>{} << QList<int>{};
    // Replacing the leading "0791" with "0C91" claims a 12-octet centre, one over the limit of 11.
    QTest::newRow("malformed: centre too long") << QByteArray("0C91" + Plain.mid(4))
        << QStringLiteral("line 1: service-centre length 12 is over 11 octets") << QList<int>{} << QList<int>{};
    // Forty hex digits are 20 octets, which stop inside the time stamp spanning octets 19 to 25 of
    // Plain.
    QTest::newRow("malformed: ends in the time stamp") << QByteArray(Plain.left(40))
        << QStringLiteral("line 1: ends inside the service-centre time stamp") << QList<int>{} << QList<int>{};
    QTest::newRow("malformed: status without PDU") << QByteArray("1,") << QStringLiteral("line 1: no PDU")
                                                   << QList<int>{} << QList<int>{};
}

void TestSimInbox::readsInboxText()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    QFETCH(QList<int>, statuses);
    QFETCH(QList<int>, lines);
    // Any error ends the row; otherwise each entry's status and file line are compared, and its
    // PDU must already be upper case.
    const InboxFile file = parseInboxText(text);
    QCOMPARE(file.error, error);
    if (!error.isEmpty())
        return;
    QList<int> gotStatuses, gotLines;
    for (const InboxFileEntry &e : file.entries) {
        gotStatuses += int(e.status);
        gotLines += e.line;
        QCOMPARE(e.pdu, e.pdu.toUpper());
    }
    QCOMPARE(gotStatuses, statuses);
    QCOMPARE(gotLines, lines);
}

// ---------------------------------------------------------------- messages to itself

void TestSimInbox::buildsTimestamp_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QByteArray>("octets");
    // Each field is two decimal digits written swapped, year to second: 24 becomes "42", 03 "30",
    // 14 "41"; the last octet is the zone in quarter-hours.
    QTest::newRow("+02:00, 8 quarters") << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone(7200))
                                        << QByteArray("42305041709080");
    // -05:00 is 20 quarters, swapped as 0x02, and bit 3 set for the minus sign gives 0x0A.
    QTest::newRow("-05:00, 20 quarters and the sign") << QDateTime(QDate(2024, 11, 3), QTime(8, 30, 0), QTimeZone(-18000))
                                                      << QByteArray("4211308003000A");
    QTest::newRow("UTC") << QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58), QTimeZone(0)) << QByteArray("13211332958500");
    // +05:45 is 23 quarters, written swapped as "32".
    QTest::newRow("+05:45, 23 quarters") << QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone(20700))
                                         << QByteArray("42102030405032");
    // -03:30 is 14 quarters, swapped 0x41, and the sign bit 0x08 makes it 0x49.
    QTest::newRow("-03:30, 14 quarters") << QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone(-12600))
                                         << QByteArray("42102030405049");
}

void TestSimInbox::buildsTimestamp()
{
    QFETCH(QDateTime, time);
    QFETCH(QByteArray, octets);
    QCOMPARE(timestampOctets(time).toHex().toUpper(), octets);
}

void TestSimInbox::storesMessagesSentToItself_data()
{
    QTest::addColumn<QByteArray>("submit");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("datetime");
    QTest::addColumn<int>("zone");
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("centre");

    const QDateTime plus2(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone(7200));
    // The centre column is the SMSC gammu reads; a submit without a centre part still yields a
    // DELIVER whose centre reads as +15550100999.
    QTest::newRow("7-bit, stored centre, +02:00") << ToSelf << plus2 << "hello me" << "2024-03-05T14:07:09" << 0x80
                                                  << -1 << "+15550100999";
    QTest::newRow("negative zone -05:00")
        << ToSelf << QDateTime(QDate(2024, 11, 3), QTime(8, 30, 0), QTimeZone(-18000)) << "hello me"
        << "2024-11-03T08:30:00" << 0x0A << -1 << "+15550100999";
    // The user-data header comes through: part 1, and the test also checks reference 0x42 and 2
    // parts.
    QTest::newRow("user-data header kept") << ToSelfUdh << plus2 << "part one" << "2024-03-05T14:07:09" << 0x80 << 1
                                           << "+15550100999";
    // The own number written in national form still counts as sent to itself, and gammu reads the
    // sender in international form.
    QTest::newRow("own number written nationally") << ToSelfNational << plus2 << "local" << "2024-03-05T14:07:09"
                                                   << 0x80 << -1 << "+15550100999";
    // "0591214365F7" replaces the empty centre octet "00", so the submit brings its own centre and
    // the DELIVER carries it.
    QTest::newRow("centre of the submit") << QByteArray("0591214365F7" + ToSelf.mid(2)) << plus2 << "hello me"
                                          << "2024-03-05T14:07:09" << 0x80 << -1 << "+1234567";
}

void TestSimInbox::storesMessagesSentToItself()
{
    QFETCH(QByteArray, submit);
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    QFETCH(QString, datetime);
    QFETCH(int, zone);
    QFETCH(int, part);
    QFETCH(QString, centre);
    QString why;
    // The skip comes before the engine runs, so a machine without python3-gammu skips the row
    // without failing it.
    if (gammuMissing(&why))
        QSKIP(qPrintable(why));

    // A bare engine with an empty memory, so the message comes back into slot 1.
    AtEngine engine;
    engine.setClock([now] { return now; });
    engine.feed("ATE0\r");
    engine.feed(cmgsFor(submit));
    const AtOutput out = engine.feed(submit + "\x1A");
    QVERIFY(out.joined().contains("+CMGS: 1"));
    // Two events: the second records the store in slot 1, and its line is the stored PDU itself.
    QCOMPARE(out.events.size(), 2);
    QCOMPARE(out.events[1].kind, AtEvent::Kind::MessageStored);
    QCOMPARE(out.events[1].index, 1);
    const StoredMessage m = engine.inbox().peek(1);
    QCOMPARE(m.status, MessageStatus::RecUnread);
    QCOMPARE(out.events[1].line, m.pdu);
    // The zone octet shows the offset of now reached the DELIVER, 0x0A for the -05:00 row.
    QCOMPARE(int(zoneOctet(m.pdu)), zone);

    const GammuDeliver g = gammuRead({m.pdu}).value(0);
    QVERIFY2(g.error.isEmpty(), qPrintable(g.error));
    QCOMPARE(g.type, QStringLiteral("Deliver"));
    QCOMPARE(g.number, QStringLiteral("+15550100200"));
    QCOMPARE(g.smsc, centre);
    QCOMPARE(g.text, text);
    QCOMPARE(g.datetime, datetime);
    QCOMPARE(g.part, part);
    // Only the row with a user-data header has a concatenation reference and count to check.
    if (part > 0) {
        QCOMPARE(g.udh, QStringLiteral("ConcatenatedMessages"));
        QCOMPARE(g.id, 0x42);
        QCOMPARE(g.parts, 2);
    }
}

void TestSimInbox::announcesOnlyWhenAsked_data()
{
    QTest::addColumn<QByteArray>("cnmi");
    QTest::addColumn<QByteArray>("submit");
    QTest::addColumn<QList<int>>("announced");
    QTest::addColumn<int>("stored");
    // The stocked two fill slots 1 and 2, so the message sent to itself lands in 3 and is
    // announced as 3.
    QTest::newRow("CNMI=2,1 announces") << QByteArray("AT+CNMI=2,1\r") << ToSelf << QList<int>{3} << 3;
    QTest::newRow("CNMI=1,1,0,0,0 announces") << QByteArray("AT+CNMI=1,1,0,0,0\r") << ToSelf << QList<int>{3} << 3;
    // "AT" alone keeps the power-on CNMI setting, which stores without a +CMTI.
    QTest::newRow("power-on CNMI stores quietly") << QByteArray("AT\r") << ToSelf << QList<int>{} << 3;
    QTest::newRow("CNMI=2,0 stores quietly") << QByteArray("AT+CNMI=2,0\r") << ToSelf << QList<int>{} << 3;
    // A submit to another number is sent but not stored, so two slots stay used.
    QTest::newRow("another number is not stored") << QByteArray("AT+CNMI=2,1\r") << ToOther << QList<int>{} << 2;
}

void TestSimInbox::announcesOnlyWhenAsked()
{
    QFETCH(QByteArray, cnmi);
    QFETCH(QByteArray, submit);
    QFETCH(QList<int>, announced);
    QFETCH(int, stored);
    StockedPhone phone;
    QVERIFY(phone.say(cnmi).endsWith("OK\r\n"));
    const QByteArray r = phone.submit(submit);
    QVERIFY2(r.contains("+CMGS: 1"), r.constData());
    // takeAnnouncements hands each announcement out once: the second call finds the list emptied.
    QCOMPARE(phone.engine.takeAnnouncements(), announced);
    QCOMPARE(phone.engine.takeAnnouncements(), QList<int>{});
    QCOMPARE(phone.engine.inbox().used(), stored);
}

void TestSimInbox::refusesBrokenDeliveries_data()
{
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<QString>("detail");
    QTest::newRow("malformed: a SUBMIT") << ToSelf
        << QStringLiteral("a received message needs an SMS-DELIVER, not message type 1");
    // Chopping four hex digits drops two octets, 13 of the 15 the length asks for.
    QTest::newRow("malformed: cut short") << Plain.chopped(4)
        << QStringLiteral("user data of 13 octets where its length needs 15");
    // The first character that is not hex is named in upper case, 'H' for "hello!".
    QTest::newRow("malformed: not hex") << QByteArray("hello!") << QStringLiteral("'H' is not a hex digit");
}

void TestSimInbox::refusesBrokenDeliveries()
{
    QFETCH(QByteArray, pdu);
    QFETCH(QString, detail);
    AtEngine engine;
    engine.feed("AT+CNMI=2,1\r");
    // Even with CNMI=2,1 a refused delivery stores and announces nothing; its one event carries
    // index 0 and the parser's reason.
    const AtOutput out = engine.receive(pdu, QStringLiteral("test"));
    QCOMPARE(out.events.size(), 1);
    QCOMPARE(out.events[0].index, 0);
    QCOMPARE(out.events[0].detail, detail);
    QCOMPARE(engine.inbox().used(), 0);
    QCOMPARE(engine.takeAnnouncements(), QList<int>{});
}

// ---------------------------------------------------------------- the sample inbox

void TestSimInbox::sampleInboxReadsInGammu_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("coding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("datetime");
    QTest::addColumn<int>("zone");  // the TP-SCTS zone octet as sent
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("parts");

    const QString seven = QStringLiteral("Default_No_Compression");
    const QString ucs2 = QStringLiteral("Unicode_No_Compression");
    // The line column indexes sampleLines from 0, skipping comments, not the file line.
    QTest::newRow("7-bit") << 0 << "+15550100123" << seven << "Hello from Simnet" << "2024-03-05T14:07:09" << 0x80
                           << -1 << 0;
    // +03:00 is 12 quarters, written swapped as 0x21.
    QTest::newRow("UCS-2 Cyrillic") << 1 << "+79161234567" << ucs2 << QString::fromUtf8("Привет, мир!")
                                    << "2024-03-05T16:07:09" << 0x21 << -1 << 0;
    // For 8-bit data the expected text is the hex of its bytes.
    QTest::newRow("8-bit") << 2 << "5551234" << "8bit" << "01027F80FEFF" << "2024-03-05T14:07:09" << 0x80 << -1 << 0;
    QTest::newRow("concatenated, stored first: part 2") << 3 << "+15550100123" << seven
                                                        << "the second part follows it, " << "2024-03-05T14:10:00"
                                                        << 0x80 << 2 << 3;
    QTest::newRow("concatenated: part 1") << 4 << "+15550100123" << seven
                                          << "This is the first part of a long message, " << "2024-03-05T14:10:00"
                                          << 0x80 << 1 << 3;
    QTest::newRow("concatenated: part 3") << 5 << "+15550100123" << seven << "and the third part ends it."
                                          << "2024-03-05T14:10:01" << 0x80 << 3 << 3;
    // Part 2 of this set is not in the sample; part 1 still reads with a count of 2.
    QTest::newRow("UCS-2 part 1 of 2, part 2 missing") << 6 << "+79161234567" << ucs2
                                                       << QString::fromUtf8("Часть первая, ") << "2024-03-06T09:00:00"
                                                       << 0x21 << 1 << 2;
    QTest::newRow("alphanumeric sender") << 7 << "Simnet" << seven << "Your balance is 5.00" << "2024-03-05T14:07:09"
                                         << 0x80 << -1 << 0;
    QTest::newRow("negative zone, REC READ") << 8 << "+12125550100" << seven << "Meeting at noon"
                                             << "2024-11-03T08:30:00" << 0x0A << -1 << 0;
}

void TestSimInbox::sampleInboxReadsInGammu()
{
    QFETCH(int, line);
    QFETCH(QString, number);
    QFETCH(QString, coding);
    QFETCH(QString, text);
    QFETCH(QString, datetime);
    QFETCH(int, zone);
    QFETCH(int, part);
    QFETCH(int, parts);
    QString why;
    if (gammuMissing(&why))
        QSKIP(qPrintable(why));
    const QList<QByteArray> lines = sampleLines();
    QCOMPARE(lines.size(), 9);
    // A status prefix is cut off at the comma; a line without one gives indexOf -1, and mid(0)
    // keeps the whole line.
    const QByteArray pdu = lines[line].mid(lines[line].indexOf(',') + 1);
    const GammuDeliver g = gammuRead({pdu}).value(0);
    QVERIFY2(g.error.isEmpty(), qPrintable(g.error));
    QCOMPARE(g.type, QStringLiteral("Deliver"));
    QCOMPARE(g.smsc, QStringLiteral("+15550100999"));
    QCOMPARE(g.number, number);
    QCOMPARE(g.coding, coding);
    QCOMPARE(g.text, text);
    QCOMPARE(g.datetime, datetime);
    QCOMPARE(int(zoneOctet(pdu)), zone);
    QCOMPARE(g.part, part);
    QCOMPARE(g.parts, parts);
    if (part > 0)
        QCOMPARE(g.id, parts == 3 ? 0x42 : 0x07);
}

void TestSimInbox::sampleInboxLoads()
{
    const InboxFile file = readInboxFile(QStringLiteral(INBOX_SAMPLE));
    QVERIFY2(file.ok(), qPrintable(file.error));
    QCOMPARE(file.entries.size(), 9);
    // The first eight lines carry no status or status 0 and load as REC UNREAD; the ninth loads as
    // REC READ.
    for (int i = 0; i < 8; ++i)
        QCOMPARE(file.entries[i].status, MessageStatus::RecUnread);
    QCOMPARE(file.entries[8].status, MessageStatus::RecRead);
}

// ---------------------------------------------------------------- on a pty

void TestSimInbox::programAnnouncesMessageToItself()
{
    // --no-chunk is passed and --own-number matches the number ToSelf is addressed to, so the send
    // comes back as a message.
    PhoneProcess phone({"--no-chunk", "--own-number", "+15550100200"});
    PtyHostEnd line(phone.devicePath());
    QVERIFY(line.isOpen());
    QVERIFY(line.send("ATE0\r"));
    // Only the end is checked: echo is still on when ATE0 arrives, so the reply may carry the
    // command.
    QVERIFY(line.readUntilSeen("OK\r\n").endsWith("OK\r\n"));
    QVERIFY(line.send("AT+CNMI=2,1\r"));
    QCOMPARE(line.readUntilSeen("OK\r\n"), QByteArray("\r\nOK\r\n"));
    QVERIFY(line.send(cmgsFor(ToSelf)));
    // The prompt has no line end, so the read stops on "> " itself.
    QCOMPARE(line.readUntilSeen("> "), QByteArray("\r\n> "));
    QVERIFY(line.send(ToSelf + "\x1A"));
    // The result first, then the announcement on its own once the line is idle.
    QCOMPARE(line.readUntilSeen("OK\r\n"), QByteArray("\r\n+CMGS: 1\r\n\r\nOK\r\n"));
    // Stops at the announcement's tail, so the whole +CMTI line is compared.
    QCOMPARE(line.readUntilSeen("\",1\r\n"), QByteArray("\r\n+CMTI: \"SM\",1\r\n"));
    // The simulator logs STORED before UNSOLICITED; lineStartingWith drops lines as it goes, so
    // these calls follow that order.
    QVERIFY(phone.lineStartingWith("STORED").startsWith("STORED index=1 (sent to itself) pdu=07915155100099F9"));
    QCOMPARE(phone.lineStartingWith("UNSOLICITED"), QStringLiteral("UNSOLICITED +CMTI: \"SM\",1"));

    QVERIFY(line.send("AT+CMGR=1\r"));
    const QByteArray read = line.readUntilSeen("OK\r\n");
    // The stored DELIVER is 26 octets and begins with the same centre part as Plain.
    QVERIFY2(read.startsWith("\r\n+CMGR: 0,,26\r\n07915155100099F9040B915155100002F00000"), read.constData());
    // CMD log lines give the command, its result and, for CMGD, what was deleted.
    QCOMPARE(phone.lineStartingWith("CMD AT+CMGR"), QStringLiteral("CMD AT+CMGR=1 => OK"));
    QVERIFY(line.send("AT+CMGD=1\r"));
    QCOMPARE(line.readUntilSeen("OK\r\n"), QByteArray("\r\nOK\r\n"));
    QCOMPARE(phone.lineStartingWith("CMD AT+CMGD"), QStringLiteral("CMD AT+CMGD=1 => OK (deleted 1)"));
}

void TestSimInbox::programServesInboxAndArrivals()
{
    QTemporaryDir dir;
    const QString arrivals = dir.filePath("arrivals.txt");
    QFile f(arrivals);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The comment line is skipped; Plain and Alpha arrive in file order.
    f.write("# two to come\n" + Plain + "\n" + Alpha + "\n");
    f.close();
    // The sample's nine messages take slots 1 to 9; the arrivals come every 500 ms into slots 10
    // and 11.
    PhoneProcess phone({"--no-chunk", "--inbox", INBOX_SAMPLE, "--arrivals", arrivals, "--arrival-every", "500"});
    PtyHostEnd line(phone.devicePath());
    QVERIFY(line.isOpen());
    QVERIFY(line.send("ATE0\r"));
    QVERIFY(line.readUntilSeen("OK\r\n").endsWith("OK\r\n"));
    QVERIFY(line.send("AT+CNMI=2,1\r"));
    QVERIFY(line.readUntilSeen("OK\r\n").endsWith("OK\r\n"));
    QVERIFY(line.send("AT+CPMS?\r"));
    // Nine used before any arrival: the sample is stored before the port is served.
    QVERIFY(line.readUntilSeen("OK\r\n").contains("+CPMS: \"SM\",9,30,"));
    // Three seconds leaves room for the arrival interval.
    QCOMPARE(line.readUntilSeen("\r\n+CMTI: \"SM\",10\r\n", 3000), QByteArray("\r\n+CMTI: \"SM\",10\r\n"));
    QCOMPARE(line.readUntilSeen("\r\n+CMTI: \"SM\",11\r\n", 3000), QByteArray("\r\n+CMTI: \"SM\",11\r\n"));
    QVERIFY(line.send("AT+CMGL=0\r"));
    const QByteArray listed = line.readUntilSeen("\r\nOK\r\n");
    QCOMPARE(listed.count("+CMGL: "), 10);  // the eight unread of the file and the two arrivals
    // Alpha arrived last, in slot 11, unread and 37 octets long.
    QVERIFY(listed.contains("+CMGL: 11,0,,37\r\n" + Alpha + "\r\n"));
    QVERIFY(!listed.contains("+CMGL: 9,"));  // the one the file gave as read
}

void TestSimInbox::programRefusesBadInbox_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("malformed: second line cut") << QByteArray("# x\n" + Plain + "\n" + Plain.chopped(2) + "\n")
        << QStringLiteral("line 3: user data of 14 octets where its length needs 15");
    // 31 copies of Plain are one over the 30 slots, so the count is refused.
    QTest::newRow("malformed: over capacity") << QByteArray((Plain + "\n").repeated(31))
                                              << QStringLiteral("--inbox: 31 messages, the memory holds 30");
}

void TestSimInbox::programRefusesBadInbox()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QFile f(dir.filePath("inbox.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    QProcess p;
    // simphone must end by itself with exit code 2 and name the problem on standard error, without
    // serving a pty.
    p.start(QStringLiteral(SIMPHONE_BINARY), {"--inbox", f.fileName()});
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
}

void TestSimInbox::serviceDeliversAndAnnounces()
{
    PhoneProfile profile;
    profile.chunked = false;
    // Every reply comes 150 ms after its command, which leaves a window while a reply is pending.
    profile.replyDelay = DelayRange::fixed(150);
    PhoneService phone(profile, 3);
    QVERIFY(phone.isOpen());
    PtyHostEnd line(phone.devicePath());
    QVERIFY(line.isOpen());
    QVERIFY(line.send("ATE0\r"));
    line.readUntilSeen("OK\r\n");
    QVERIFY(line.send("AT+CNMI=2,1\r"));
    line.readUntilSeen("OK\r\n");

    // While a command waits for its reply, the +CMTI holds back for it.
    QVERIFY(line.send("AT+CPMS?\r"));
    // 30 ms lets the command reach the service, well inside the 150 ms before its reply.
    QTest::qWait(30);
    // deliver accepts lower-case hex and returns the slot taken; the broken PDU returns 0 and
    // takes none.
    QCOMPARE(phone.deliver(Plain.toLower()), 1);
    QCOMPARE(phone.deliver(Plain.chopped(2)), 0);
    // The +CPMS reply already counts the delivered message, and the whole reply comes before the
    // +CMTI.
    QCOMPARE(line.readUntilSeen("\r\n+CMTI: \"SM\",1\r\n"),
             QByteArray("\r\n+CPMS: \"SM\",1,30,\"SM\",1,30,\"SM\",1,30\r\n\r\nOK\r\n\r\n+CMTI: \"SM\",1\r\n"));
    // The stored PDU is kept in upper case, whatever case it was delivered in.
    QCOMPARE(phone.inbox().peek(1).pdu, Plain);
    QStringList reports;
    // The timeline holds the service's log lines, the same reports simphone prints.
    for (const TimedEvent &e : phone.timeline().events)
        reports += e.text;
    QVERIFY(reports.contains(QStringLiteral("STORED index=1 (delivered) pdu=") + QString::fromLatin1(Plain)));
    QVERIFY(reports.contains(QStringLiteral("UNSOLICITED +CMTI: \"SM\",1")));
    // The refused delivery is logged as NOT STORED with the parser's reason, 14 of 15 octets.
    QVERIFY(std::any_of(reports.begin(), reports.end(), [](const QString &r) {
        return r.startsWith(QStringLiteral("NOT STORED (delivered) user data of 14 octets"));
    }));
}

QTEST_GUILESS_MAIN(TestSimInbox)
#include "tst_siminbox.moc"
