// vorsms watch and the phone's memory, as processes against the simulated
// phone: what was stored before the watch started printed and recorded once
// across restarts, each message deleted once the history holds it (and kept
// with --keep, --no-history, or a history that refuses to record), a full
// memory said once, +CMT parts joined, a message completed after a listing
// with a gap one history row, and a +CMTI read in the memory it names.
#include "simphoneprocess.h"
#include "vorsmsrun.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <csignal>
#include <functional>

namespace {

// From tests/data/inbox-sample.txt.
const QByteArray Latin =
    "07915155100099F9040B915155100021F300004230504170908011C8329BFD0699E5EF36689A6EBBCB74";
const QByteArray Cyrillic = "07915155100099F9040B919761214365F700084230506170902118041F04400438043204350442002C0020043C"
                            "043804400021";
const QByteArray Part2 = "07915155100099F9440B915155100021F300004230504101008023050003420302E8E832685E1EBFDD64103C2CA7"
                         "83CC6F36FB7D9F83D2741608";
const QByteArray Part1 = "07915155100099F9440B915155100021F300004230504101008031050003420301A8E8F41C949E83E8E832C89C96"
                         "CFE92078584E07BDCDA03088FD769F41EDF27C1E3E975920";
const QByteArray Part3 = "07915155100099F9440B915155100021F300004230504101108022050003420303C26E32888E2E83E8E8B49C0C82"
                         "87E57450D94D9E83D27417";
const QByteArray Alphanumeric =
    "07915155100099F9040BD0D374DB5DA60300004230504170908014D9775D0E1287D961F7B80C4ACF4135170C06";
const QString LongText =
    "This is the first part of a long message, the second part follows it, and the third part ends it.";
const QString LatinText = "Hello from Simnet";

QString textOf(const QString &line)
{
    return QJsonDocument::fromJson(line.toUtf8()).object().value("text").toString();
}

// Each JSON line's text, events as "event: memory full".
QStringList texts(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        out << (o.contains("event") ? "event: " + o.value("event").toString() : o.value("text").toString());
    }
    return out;
}

class Scratch {
public:
    QString file(const QString &name, const QList<QByteArray> &lines) const
    {
        QFile f(dir_.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(lines.join('\n') + '\n');
        return f.fileName();
    }
    QString history() const { return dir_.filePath("history.sqlite"); }

private:
    QTemporaryDir dir_;
};

// SQL on the history file: each row's columns joined by '|'.
QStringList rows(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QStringList out;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList cols;
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    cols << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
                out << cols.join('|');
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

QStringList receivedTexts(const QString &history)
{
    return rows(history, "SELECT text FROM messages WHERE kind = 'received' ORDER BY id");
}

// A watch run until until() holds (or 20 s), then ended by SIGINT.
VorsmsRun watch(const QStringList &args, const std::function<bool(const QStringList &out, const QString &err)> &until)
{
    QProcess p;
    p.start(QStringLiteral(VORSMS_BINARY), QStringList{"watch", "--json"} + args);
    VorsmsRun r;
    if (!p.waitForStarted())
        return r;
    QByteArray out, err;
    QDeadlineTimer deadline(20000);
    const auto lines = [&] { return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts); };
    while (!deadline.hasExpired()) {
        p.waitForReadyRead(100);
        out += p.readAllStandardOutput();
        err += p.readAllStandardError();
        if (err.contains("watching") && until(lines(), QString::fromUtf8(err)))
            break;
    }
    QTest::qWait(300);  // what it does next (a deletion) has time to come
    ::kill(pid_t(p.processId()), SIGINT);
    p.waitForFinished(10000);
    out += p.readAllStandardOutput();
    err += p.readAllStandardError();
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = lines();
    r.err = QString::fromUtf8(err);
    return r;
}

// What the phone's memory holds, without recording it.
QStringList stored(const SimphoneProcess &phone, const QString &memory = "SM")
{
    const VorsmsRun r = RunVorsms({"list", "--json", "--no-history", "--memory", memory, "--port", phone.path()});
    return texts(r.out);
}

bool atLeast(const QStringList &out, int n)
{
    return out.size() >= n;
}

}  // namespace

class TestWatchInbox : public QObject {
    Q_OBJECT
private slots:
    void storedBeforeStart_data();
    void storedBeforeStart();
    void refusingHistoryDeletesNothing();
    void memoryFull_data();
    void memoryFull();
    void deliveredPartsJoined();
    void completedAfterAGapIsOneRow();
    void announcedInAnotherMemory();
    void eachReadInItsMemory_data();
    void eachReadInItsMemory();
};

void TestWatchInbox::storedBeforeStart_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("everyRunPrints");
    QTest::addColumn<QStringList>("left");  // on the phone after three runs
    const QStringList all{LatinText, QString::fromUtf8("Привет, мир!"), LongText};
    QTest::newRow("deleted once recorded") << QStringList{} << false << QStringList{};
    QTest::newRow("--keep: held, printed once") << QStringList{"--keep"} << false << all;
    QTest::newRow("--no-history: printed each time, kept") << QStringList{"--no-history"} << true << all;
}

// Three runs of the watch against one phone: the first prints what was
// stored (the parts joined), the others print it again only without a
// history.
void TestWatchInbox::storedBeforeStart()
{
    QFETCH(QStringList, options);
    QFETCH(bool, everyRunPrints);
    QFETCH(QStringList, left);
    Scratch scratch;
    SimphoneProcess phone({"--profile", "instant", "--inbox",
                           scratch.file("inbox", {Latin, Cyrillic, Part2, Part1, Part3})});
    QVERIFY(!phone.path().isEmpty());
    const QStringList all{LatinText, QString::fromUtf8("Привет, мир!"), LongText};
    const QStringList args = QStringList{"--port", phone.path(), "--history", scratch.history()} + options;
    for (int run = 0; run < 3; ++run) {
        const bool prints = run == 0 || everyRunPrints;
        const int listings = phone.log().count("AT+CMGL=4");
        const VorsmsRun r = watch(args, [&](const QStringList &out, const QString &) {
            return prints ? atLeast(out, 3) : phone.log().count("AT+CMGL=4") > listings;
        });
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(texts(r.out), prints ? all : QStringList{});
    }
    QCOMPARE(stored(phone), left);
    QCOMPARE(receivedTexts(scratch.history()), everyRunPrints ? QStringList{} : all);
}

// Printed, but the history takes nothing: the watch ends with 3 and the
// phone keeps every part.
void TestWatchInbox::refusingHistoryDeletesNothing()
{
    Scratch scratch;
    SimphoneProcess phone({"--profile", "instant", "--inbox", scratch.file("inbox", {Latin, Part2, Part1, Part3})});
    QVERIFY(!phone.path().isEmpty());
    QCOMPARE(RunVorsms({"history", "--history", scratch.history()}).code, 0);  // the file made
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(scratch.history().toUtf8().constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db,
                          "CREATE TRIGGER refuse BEFORE INSERT ON messages BEGIN "
                          "SELECT RAISE(ABORT, 'the disk is full (as the test says)'); END",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    const VorsmsRun r = watch({"--port", phone.path(), "--history", scratch.history()},
                              [](const QStringList &out, const QString &) { return atLeast(out, 2); });
    QCOMPARE(r.code, 3);
    QCOMPARE(texts(r.out), (QStringList{LatinText, LongText}));
    QVERIFY2(r.err.contains("the disk is full"), qPrintable(r.err));
    QVERIFY(!phone.log().contains("AT+CMGD"));
    QCOMPARE(stored(phone), (QStringList{LatinText, LongText}));
}

void TestWatchInbox::memoryFull_data()
{
    QTest::addColumn<QStringList>("phoneOptions");
    QTest::addColumn<QStringList>("watchOptions");
    QTest::addColumn<bool>("recordedFirst");  // by a list run before the watch
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<int>("left");
    QTest::newRow("counted full by AT+CPMS?, what the history holds deleted")
        << QStringList{"--memory-size", "3", "--inbox", "three"} << QStringList{} << true
        << "the phone's message memory SM is full (3 of 3): the network holds new messages back until there is "
           "room; deleting what the history holds"
        << QStringList{"event: memory full"} << 0;
    QTest::newRow("^SMMEMFULL with --keep: said, nothing deleted")
        << QStringList{"--memory-size", "2", "--inbox", "one", "--arrivals", "two", "--first-arrival", "2500",
                       "--arrival-every", "300", "--memory-full-notice", "smmemfull"}
        << QStringList{"--keep"} << false
        << "the phone's message memory SM is full: the network holds new messages back until there is room; --keep "
           "leaves the messages there"
        << QStringList{LatinText, "Your balance is 5.00", "event: memory full"} << 2;
}

void TestWatchInbox::memoryFull()
{
    QFETCH(QStringList, phoneOptions);
    QFETCH(QStringList, watchOptions);
    QFETCH(bool, recordedFirst);
    QFETCH(QString, said);
    QFETCH(QStringList, printed);
    QFETCH(int, left);
    Scratch scratch;
    const QMap<QString, QList<QByteArray>> files{
        {"three", {Latin, Cyrillic, Alphanumeric}}, {"one", {Latin}}, {"two", {Alphanumeric, Cyrillic}}};
    for (QString &o : phoneOptions)
        if (files.contains(o))
            o = scratch.file(o, files[o]);
    SimphoneProcess phone(QStringList{"--profile", "instant"} + phoneOptions);
    QVERIFY(!phone.path().isEmpty());
    if (recordedFirst)
        QCOMPARE(RunVorsms({"list", "--port", phone.path(), "--history", scratch.history()}).code, 0);
    const VorsmsRun r = watch(QStringList{"--port", phone.path(), "--history", scratch.history()} + watchOptions,
                              [&](const QStringList &out, const QString &) { return atLeast(out, printed.size()); });
    QCOMPARE(texts(r.out), printed);
    QCOMPARE(r.err.count(said), 1);
    QCOMPARE(r.err.count("is full"), 1);
    const QJsonObject event = QJsonDocument::fromJson(r.out.back().toUtf8()).object();
    QCOMPARE(event.value("memory").toString(), QStringLiteral("SM"));
    QCOMPARE(stored(phone).size(), left);
}

// A phone that hands each message over (+CMT): the parts of one, out of
// order, printed once joined, one history row; nothing read or deleted.
void TestWatchInbox::deliveredPartsJoined()
{
    Scratch scratch;
    SimphoneProcess phone({"--profile", "instant", "--deliver-direct", "--arrivals",
                           scratch.file("arrivals", {Part2, Latin, Part1, Part3}), "--first-arrival", "2500",
                           "--arrival-every", "200"});
    QVERIFY(!phone.path().isEmpty());
    const VorsmsRun r = watch({"--port", phone.path(), "--history", scratch.history()},
                              [](const QStringList &out, const QString &) { return atLeast(out, 2); });
    QCOMPARE(texts(r.out), (QStringList{LatinText, LongText}));
    QCOMPARE(receivedTexts(scratch.history()), (QStringList{LatinText, LongText}));
    QCOMPARE(rows(scratch.history(), "SELECT parts FROM messages WHERE text LIKE 'This is%'"), QStringList{"3"});
    QVERIFY(!phone.log().contains("AT+CMGR") && !phone.log().contains("AT+CMGD"));
}

// list records the message with its third part missing; the part comes
// while the watch runs: the message, whole, takes that row.
void TestWatchInbox::completedAfterAGapIsOneRow()
{
    Scratch scratch;
    SimphoneProcess phone({"--profile", "instant", "--inbox", scratch.file("inbox", {Part2, Part1}), "--arrivals",
                           scratch.file("arrivals", {Part3}), "--first-arrival", "2500"});
    QVERIFY(!phone.path().isEmpty());
    QCOMPARE(RunVorsms({"list", "--port", phone.path(), "--history", scratch.history()}).code, 0);
    const QStringList gapped = receivedTexts(scratch.history());
    QCOMPARE(gapped.size(), 1);
    QVERIFY(gapped.front().endsWith("[part 3 missing]"));
    const VorsmsRun r = watch({"--port", phone.path(), "--history", scratch.history()},
                              [](const QStringList &out, const QString &) { return atLeast(out, 1); });
    QCOMPARE(texts(r.out), QStringList{LongText});
    QCOMPARE(receivedTexts(scratch.history()), QStringList{LongText});
    QCOMPARE(stored(phone), QStringList{});
}

// A module that stores new messages in ME while SM is selected: the
// +CMTI's memory selected for the read and the deletion, then SM again. SM
// held a message at the same index, read and deleted at the start: a read
// in SM would find its slot empty.
void TestWatchInbox::announcedInAnotherMemory()
{
    Scratch scratch;
    SimphoneProcess phone({"--profile", "instant", "--new-message-memory", "ME", "--inbox",
                           scratch.file("inbox", {Latin}), "--arrivals", scratch.file("arrivals", {Alphanumeric}),
                           "--first-arrival", "2500"});
    QVERIFY(!phone.path().isEmpty());
    const VorsmsRun r = watch({"--port", phone.path(), "--history", scratch.history()},
                              [](const QStringList &out, const QString &) { return atLeast(out, 2); });
    QCOMPARE(texts(r.out), (QStringList{LatinText, "Your balance is 5.00"}));
    const QString log = phone.log();
    const QRegularExpression order(R"(\+CMTI: "ME",(\d+)[\s\S]*AT\+CPMS="ME"[\s\S]*AT\+CMGR=(\d+)[\s\S]*AT\+CMGD=(\d+))"
                                   R"([\s\S]*AT\+CPMS="SM")");
    const QRegularExpressionMatch m = order.match(log);
    QVERIFY2(m.hasMatch(), qPrintable(log.right(3000)));
    QCOMPARE(m.captured(2), m.captured(1));
    QCOMPARE(m.captured(3), m.captured(1));
    QCOMPARE(stored(phone, "ME"), QStringList{});
    QCOMPARE(stored(phone, "SM"), QStringList{});
}

void TestWatchInbox::eachReadInItsMemory_data()
{
    QTest::addColumn<QStringList>("phoneOptions");
    QTest::addColumn<QString>("toMe");  // the select of ME for a notice's read, and of SM after it
    QTest::addColumn<QString>("back");

    QTest::newRow("the short form taken") << QStringList{"--profile", "instant"} << R"(AT+CPMS="ME")"
                                          << R"(AT+CPMS="SM")";
    QTest::newRow("only the three-memory form taken")
        << QStringList{"--profile", "instant", "--cpms-three-only"} << R"(AT+CPMS="ME","SM","ME")"
        << R"(AT+CPMS="SM","SM","ME")";
    QTest::newRow("huawei-e3372") << QStringList{"--profile", "huawei-e3372"} << R"(AT+CPMS="ME","SM","ME")"
                                  << R"(AT+CPMS="SM","SM","ME")";
}

// New messages stored in ME while SM is selected, two notices: after each,
// ME selected (in the form the phone takes), the message read and deleted
// there, SM selected again; nothing refused after the first notice.
void TestWatchInbox::eachReadInItsMemory()
{
    QFETCH(QStringList, phoneOptions);
    QFETCH(QString, toMe);
    QFETCH(QString, back);
    Scratch scratch;
    SimphoneProcess phone(phoneOptions + QStringList{"--new-message-memory", "ME", "--arrivals",
                                                     scratch.file("arrivals", {Alphanumeric, Cyrillic}),
                                                     "--first-arrival", "3000", "--arrival-every", "700"});
    QVERIFY(!phone.path().isEmpty());
    const VorsmsRun r = watch({"--port", phone.path(), "--history", scratch.history()},
                              [](const QStringList &out, const QString &) { return atLeast(out, 2); });
    const QStringList both{"Your balance is 5.00", QString::fromUtf8("Привет, мир!")};
    QCOMPARE(texts(r.out), both);
    QVERIFY2(!r.err.contains("AT+CPMS"), qPrintable(r.err));
    // The notices and the commands after the first, the last notice's index as N<its number>
    const QString log = phone.log();
    const int first = log.indexOf("UNSOLICITED +CMTI:");
    QVERIFY2(first > 0, qPrintable(log));
    const QRegularExpression step(R"~(UNSOLICITED \+CMTI: "ME",(\d+)|rx (AT[^<]*)<CR>|CMD .* => (.*ERROR))~");
    QStringList trail;
    QStringList indexes;
    for (auto it = step.globalMatch(log.mid(first)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength(1)) {
            indexes << m.captured(1);
            trail << QStringLiteral("notice %1").arg(indexes.size());
        } else if (m.capturedLength(3)) {
            trail << "ERROR";
        } else {
            QString command = m.captured(2);
            command.replace(QRegularExpression("=" + indexes.back() + "$"), QStringLiteral("=N%1").arg(indexes.size()));
            trail << command;
        }
    }
    QCOMPARE(indexes.size(), 2);
    QVERIFY(!trail.contains("ERROR"));
    QCOMPARE(trail.mid(0, 10), (QStringList{"notice 1", toMe, "AT+CMGR=N1", "AT+CMGD=N1", back, "notice 2", toMe,
                                            "AT+CMGR=N2", "AT+CMGD=N2", back}));
    QCOMPARE(stored(phone, "ME"), QStringList{});
    QCOMPARE(receivedTexts(scratch.history()), both);
}

QTEST_GUILESS_MAIN(TestWatchInbox)
#include "tst_watchinbox.moc"
