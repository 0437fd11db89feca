// vorsms list, delete and watch against the simulated phone holding the
// sample inbox (7-bit, UCS-2, 8-bit, parts stored out of order, a part
// missing, an alphanumeric sender, a zone west of UTC), over a pty.
#include "ptypair.h"
#include "simphoneprocess.h"
#include "vorsmsrun.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

using Run = VorsmsRun;

// Blank lines kept: they part the blocks of list and watch.
Run vorsms(const QStringList &args)
{
    return RunVorsms(args, {}, {}, true, 30000);
}

// Every phone here has no delays.
class Phone : public SimphoneProcess {
public:
    // The args are taken by value, so appending the instant profile changes only this copy; every
    // test's phone gets it after its own arguments.
    explicit Phone(QStringList args)
        : SimphoneProcess(args << QStringLiteral("--profile") << QStringLiteral("instant"))
    {
    }
};

// A line that is not a JSON object yields an empty QJsonObject, so a malformed line fails on the
// field comparisons instead of being dropped.
QList<QJsonObject> objects(const QStringList &lines)
{
    QList<QJsonObject> out;
    for (const QString &line : lines)
        out << QJsonDocument::fromJson(line.toUtf8()).object();
    return out;
}

// A value that is not an array gives an empty list, so an absent "missing" field compares equal to
// QList<int>{}.
QList<int> ints(const QJsonValue &v)
{
    QList<int> out;
    for (const QJsonValue x : v.toArray())
        out << x.toInt();
    return out;
}

// Arguments that load the sample inbox into the simulated phone; INBOX_SAMPLE is a macro supplied
// by the build.
const QStringList Sample{"--inbox", INBOX_SAMPLE};

}  // namespace

// Each slot starts its own Phone, so a delete or a read mark made in one test never reaches
// another.
class TestVorsmsInbox : public QObject {
    Q_OBJECT
private slots:
    void listReadsEachMessage_data();
    void listReadsEachMessage();
    void listPrintsBlocks();
    void listUnreadOnly();
    void listChoosesTheMemory_data();
    void listChoosesTheMemory();
    void deleteRemovesThoseIndexes_data();
    void deleteRemovesThoseIndexes();
    void badInputWritesNothing_data();
    void badInputWritesNothing();
    void watchPrintsArrivals();
};

// The nine stored slots 1 to 9 come out as seven JSON lines, because the three parts in slots 4, 5
// and 6 join into one; "position" is the 0-based order of that line.
void TestVorsmsInbox::listReadsEachMessage_data()
{
    QTest::addColumn<int>("position");  // among the JSON lines
    QTest::addColumn<QList<int>>("indexes");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("senderType");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("have");
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<int>>("missing");
    QTest::addColumn<QString>("text");

    QTest::newRow("7-bit") << 0 << QList<int>{1} << "unread" << "+15550100123" << "international"
                           << "2024-03-05T14:07:09+02:00" << "gsm" << 1 << 1 << QList<int>{} << "Hello from Simnet";
    QTest::newRow("UCS-2 Cyrillic") << 1 << QList<int>{2} << "unread" << "+79161234567" << "international"
                                    << "2024-03-05T16:07:09+03:00" << "ucs2" << 1 << 1 << QList<int>{}
                                    << QString::fromUtf8("Привет, мир!");
    QTest::newRow("8-bit data as hex, national sender")
        << 2 << QList<int>{3} << "unread" << "5551234" << "unknown" << "2024-03-05T14:07:09+02:00" << "8bit" << 1
        << 1 << QList<int>{} << "01027F80FEFF";
    // Slots 4, 5 and 6 hold parts 2, 1 and 3, so "indexes" lists them in part order as 5, 4, 6,
    // and the text reads part 1 first.
    QTest::newRow("three parts stored 2,1,3, joined in part order")
        << 3 << QList<int>{5, 4, 6} << "unread" << "+15550100123" << "international" << "2024-03-05T14:10:00+02:00"
        << "gsm" << 3 << 3 << QList<int>{}
        << "This is the first part of a long message, the second part follows it, and the third part ends it.";
    // Only part 1 of 2 is stored: have 1, total 2, missing {2}, and the text ends in a marker that
    // names the gap.
    QTest::newRow("UCS-2 part 2 of 2 missing, named")
        << 4 << QList<int>{7} << "unread" << "+79161234567" << "international" << "2024-03-06T09:00:00+03:00"
        << "ucs2" << 1 << 2 << QList<int>{2} << QString::fromUtf8("Часть первая, [part 2 missing]");
    QTest::newRow("alphanumeric sender") << 5 << QList<int>{8} << "unread" << "Simnet" << "alphanumeric"
                                         << "2024-03-05T14:07:09+02:00" << "gsm" << 1 << 1 << QList<int>{}
                                         << "Your balance is 5.00";
    // This is the only message already read, which is why the unread listing below has six lines
    // and never index 9.
    QTest::newRow("zone -05:00, already read") << 6 << QList<int>{9} << "read" << "+12125550100" << "international"
                                               << "2024-11-03T08:30:00-05:00" << "gsm" << 1 << 1 << QList<int>{}
                                               << "Meeting at noon";
}

// Only "position" is fetched; QTEST reads each other column by name from the current row.
void TestVorsmsInbox::listReadsEachMessage()
{
    QFETCH(int, position);
    Phone phone(Sample);
    QVERIFY(!phone.path().isEmpty());
    const Run r = vorsms({"list", "--json", "--port", phone.path()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Seven lines: nine slots, less two because three parts make one message.
    QCOMPARE(r.out.size(), 7);
    // AT+CMGL=4 is the 27.005 PDU-mode request for every stored message.
    QVERIFY(phone.log().contains("AT+CMGL=4"));
    // value() returns an empty object past the end, so a short listing fails the comparisons
    // rather than crashing.
    const QJsonObject o = objects(r.out).value(position);
    QTEST(ints(o.value("indexes")), "indexes");
    QTEST(o.value("status").toString(), "status");
    QTEST(o.value("sender").toString(), "sender");
    QTEST(o.value("sender_type").toString(), "senderType");
    QTEST(o.value("time").toString(), "time");
    QTEST(o.value("encoding").toString(), "encoding");
    QTEST(o.value("parts").toObject().value("have").toInt(), "have");
    QTEST(o.value("parts").toObject().value("total").toInt(), "total");
    QTEST(ints(o.value("missing")), "missing");
    QTEST(o.value("text").toString(), "text");
    // The sample gives every message the same service centre, so this check needs no column.
    QCOMPARE(o.value("centre").toString(), QStringLiteral("+15550100999"));
}

void TestVorsmsInbox::listPrintsBlocks()
{
    Phone phone(Sample);
    // Without --json the listing is plain text blocks of "key: value" lines.
    const Run r = vorsms({"list", "--all", "--port", phone.path()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Seven blocks need six separators, and a blank line arrives as an empty string in r.out.
    QCOMPARE(r.out.count(QString()), 6);  // a blank line between two of the 7 blocks
    const int at = int(r.out.indexOf("index: 7"));
    QVERIFY2(at >= 0, qPrintable(r.out.join('\n')));
    // A block is eight lines, index through text; this one shows the missing part as "parts: 1/2,
    // missing 2".
    const QStringList block = r.out.mid(at, 8);
    QCOMPARE(block, (QStringList{"index: 7", "status: unread", "from: +79161234567 (international)",
                                 "centre: +15550100999", "time: 2024-03-06T09:00:00+03:00", "encoding: ucs2",
                                 "parts: 1/2, missing 2", QString::fromUtf8("text: Часть первая, [part 2 missing]")}));
}

// AT+CMGL=0 lists the unread ones and marks them read.
void TestVorsmsInbox::listUnreadOnly()
{
    Phone phone(Sample);
    const Run first = vorsms({"list", "--unread", "--json", "--port", phone.path()});
    QVERIFY2(first.code == 0, qPrintable(first.err));
    // Six of the seven messages are unread; the one in slot 9 is not.
    QCOMPARE(first.out.size(), 6);
    for (const QJsonObject &o : objects(first.out))
        QVERIFY(!ints(o.value("indexes")).contains(9));
    QVERIFY(phone.log().contains("AT+CMGL=0"));
    // The same phone answers again, so after the first listing marked the messages read, the
    // second unread listing prints nothing and still succeeds.
    const Run again = vorsms({"list", "--unread", "--port", phone.path()});
    QCOMPARE(again.code, 0);
    QCOMPARE(again.out, QStringList{});
}

// AT+CPMS selects the memory listed; without --memory the phone is asked
// which memory it reads, and vorsms says so.
void TestVorsmsInbox::listChoosesTheMemory_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("messages");
    QTest::addColumn<QString>("command");  // what the phone got before the listing
    QTest::addColumn<QString>("said");     // on standard error
    // Without --memory vorsms sends AT+CPMS? and reports on standard error the memory the phone
    // named.
    QTest::newRow("none given: the phone says SM") << QStringList{} << 0 << 7 << "AT+CPMS?" << "listing memory SM";
    QTest::newRow("SM chosen") << QStringList{"--memory", "SM"} << 0 << 7 << "AT+CPMS=\"SM\"" << "";
    // The phone refuses the memory with error 302; vorsms exits 1, lists nothing, and quotes the
    // command and the error.
    QTest::newRow("a memory this phone lacks: refused, nothing listed")
        << QStringList{"--memory", "ME"} << 1 << 0 << "AT+CPMS=\"ME\""
        << "the phone answered AT+CPMS=\"ME\" with +CMS ERROR: 302 (operation not allowed)";
}

void TestVorsmsInbox::listChoosesTheMemory()
{
    QFETCH(QStringList, flags);
    QFETCH(int, code);
    QFETCH(int, messages);
    QFETCH(QString, command);
    QFETCH(QString, said);
    Phone phone(Sample);
    const Run r = vorsms(QStringList{"list", "--json", "--port", phone.path()} + flags);
    QVERIFY2(r.code == code, qPrintable(r.err));
    QCOMPARE(r.out.size(), messages);
    QVERIFY2(phone.log().contains(command), qPrintable(phone.log()));
    // AT+CMGL is sent exactly when the memory was accepted, so the refused row must show no
    // listing command at all.
    QCOMPARE(phone.log().contains("AT+CMGL"), code == 0);
    // An empty "said" means the memory was given, so no "listing memory" note may appear.
    if (said.isEmpty())
        QVERIFY2(!r.err.contains("listing memory"), qPrintable(r.err));
    else
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
}

void TestVorsmsInbox::deleteRemovesThoseIndexes_data()
{
    QTest::addColumn<QStringList>("indexes");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("lines");
    // "left" is sorted ascending, while a listing gives parts in part order.
    QTest::addColumn<QList<int>>("left");  // every index list still lists

    QTest::newRow("one") << QStringList{"2"} << 0 << QStringList{"2 deleted"} << QList<int>{1, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("the three parts of one message")
        << QStringList{"4", "5", "6"} << 0 << QStringList{"4 deleted", "5 deleted", "6 deleted"}
        << QList<int>{1, 2, 3, 7, 8, 9};
    // Deleting part 1 leaves slots 4 and 6 listed as a message with a gap.
    QTest::newRow("one part of a message: the rest shown with the gap")
        << QStringList{"5"} << 0 << QStringList{"5 deleted"} << QList<int>{1, 2, 3, 4, 6, 7, 8, 9};
    // The repeated index fails with error 321 and the exit code becomes 1, but the first deletion
    // stands.
    QTest::newRow("twice the same: the second refused")
        << QStringList{"9", "9"} << 1 << QStringList{"9 deleted", "9 failed: +CMS ERROR 321 (invalid memory index)"}
        << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
    // A failing index does not stop the ones after it: 1 is still deleted, and the run still exits
    // 1.
    QTest::newRow("an empty slot, then a full one")
        << QStringList{"30", "1"} << 1 << QStringList{"30 failed: +CMS ERROR 321 (invalid memory index)", "1 deleted"}
        << QList<int>{2, 3, 4, 5, 6, 7, 8, 9};
}

void TestVorsmsInbox::deleteRemovesThoseIndexes()
{
    QFETCH(QStringList, indexes);
    QFETCH(int, code);
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, left);
    Phone phone(Sample);
    const Run r = vorsms(QStringList{"delete", "--port", phone.path()} + indexes);
    QCOMPARE(r.code, code);
    QCOMPARE(r.out, lines);
    // A second run against the same phone shows what the deletion left.
    const Run listed = vorsms({"list", "--json", "--port", phone.path()});
    QCOMPARE(listed.code, 0);
    QList<int> still;
    for (const QJsonObject &o : objects(listed.out))
        still += ints(o.value("indexes"));
    // Sorting is needed because a message's indexes come in part order, as in 5, 4, 6.
    std::sort(still.begin(), still.end());
    QCOMPARE(still, left);
}

void TestVorsmsInbox::badInputWritesNothing_data()
{
    QTest::addColumn<QStringList>("args");  // the port goes after the command
    QTest::addColumn<QString>("complaint");

    QTest::newRow("delete without an index") << QStringList{"delete"} << "delete needs one INDEX or more";
    QTest::newRow("delete of a word") << QStringList{"delete", "first"} << "invalid INDEX 'first'";
    // "--" ends the options, so "-1" reaches vorsms as an index and not as a flag.
    QTest::newRow("delete of a negative index") << QStringList{"delete", "--", "-1"} << "invalid INDEX '-1'";
    QTest::newRow("delete of four digits") << QStringList{"delete", "1000"} << "invalid INDEX '1000'";
    QTest::newRow("list with an operand") << QStringList{"list", "all"} << "list takes no operand";
    QTest::newRow("watch with an operand") << QStringList{"watch", "7"} << "watch takes no operand";
    // 27.005 names the memories SM, ME, MT and SR; anything else is rejected before the port is
    // opened.
    QTest::newRow("list of a memory 27.005 does not name") << QStringList{"list", "--memory", "XX"}
                                                              << "invalid --memory 'XX': give SM, ME, MT or SR";
}

void TestVorsmsInbox::badInputWritesNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, complaint);
    // No phone answers this pty; any byte vorsms wrote would wait in it.
    PtyPair pty;
    // The command stays first and the port follows it, so the "--" of the negative-index row still
    // comes after every option.
    const Run r = vorsms(QStringList{args[0], "--port", pty.slavePath()} + args.mid(1));
    // Exit code 2 is the one these usage errors share, distinct from the 1 of a refused command.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(complaint), qPrintable(r.err));
    // Nothing on the pty shows that validation failed before any AT command was written.
    QCOMPARE(pty.drain(), QByteArray());
}

// The messages arrive one by one after the watch switched indications on;
// the parts of a message print once, joined; the one whose part never comes
// prints when the watch ends, its gap named. Kept on the phone, so each
// keeps the slot it arrived in. The first comes once the watch has listed
// the (empty) phone, on a slow build too, and the history is the test's own:
// one that held the incomplete message from another test's list would keep
// the watch from printing it again.
void TestVorsmsInbox::watchPrintsArrivals()
{
    // The phone starts empty and delivers the sample messages one at a time, the first after 3000
    // and the rest every 600 after it.
    Phone phone({"--arrivals", INBOX_SAMPLE, "--first-arrival", "3000", "--arrival-every", "600"});
    // A fresh directory gives the watch a history of its own, as the comment above requires.
    QTemporaryDir dir;
    QProcess watch;
    watch.start(QStringLiteral(VORSMS_BINARY), {"watch", "--json", "--keep", "--history",
                                                dir.filePath("history.sqlite"), "--port", phone.path()});
    QVERIFY(watch.waitForStarted());
    QByteArray out;
    // The 20-second deadline caps the wait if fewer lines ever come.
    QDeadlineTimer deadline(20000);
    // Six messages print as they complete; the seventh, whose part 2 never arrives, prints only
    // when the watch ends, so the loop waits for six lines.
    while (out.count('\n') < 6 && !deadline.hasExpired()) {
        watch.waitForReadyRead(200);
        out += watch.readAllStandardOutput();
    }
    ::kill(pid_t(watch.processId()), SIGINT);
    QVERIFY(watch.waitForFinished(5000));
    QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
    QCOMPARE(watch.exitCode(), 0);
    // The line printed during shutdown is read only after the process has finished.
    out += watch.readAllStandardOutput();
    const QString err = QString::fromUtf8(watch.readAllStandardError());
    QVERIFY2(err.contains("watching"), qPrintable(err));
    // new messages announced, status reports routed too
    QVERIFY(phone.log().contains("AT+CNMI=2,1,0,1,0"));

    // SkipEmptyParts drops the empty piece after the last newline.
    const QList<QJsonObject> got = objects(QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts));
    QStringList texts;
    for (const QJsonObject &o : got)
        texts << o.value("text").toString();
    // The lines follow arrival order, with the incomplete message last because it prints only at
    // shutdown.
    QCOMPARE(texts, (QStringList{"Hello from Simnet", QString::fromUtf8("Привет, мир!"), "01027F80FEFF",
                                 "This is the first part of a long message, the second part follows it, and the third "
                                 "part ends it.",
                                 "Your balance is 5.00", "Meeting at noon",
                                 QString::fromUtf8("Часть первая, [part 2 missing]")}));
    // With --keep each part stays in the slot it arrived in, so the three parts again show as 5,
    // 4, 6.
    QCOMPARE(ints(got[3].value("indexes")), (QList<int>{5, 4, 6}));
    QCOMPARE(got[5].value("time").toString(), QStringLiteral("2024-11-03T08:30:00-05:00"));
    QCOMPARE(got[4].value("sender_type").toString(), QStringLiteral("alphanumeric"));
}

QTEST_GUILESS_MAIN(TestVorsmsInbox)
#include "tst_vorsmsinbox.moc"
