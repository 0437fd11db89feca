// The message history in its SQLite file: the schema and its migration from
// the first and the second version (the result texts of old parts read into
// typed outcomes, a file vorsms wrote at version 2 read and printed as then),
// each outcome as the file keeps it, what a report is matched to, the
// filters, the file's modes, the files that are no history (each an error
// naming the file, nothing recorded before lost), two processes writing at
// once; and vorsms history and vorsms list --history as processes against the
// simulated phone.
#include "fewerrights.h"
#include "history.h"
#include "outcomeline.h"
#include "simphoneprocess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <sqlite3.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TKind = TSubmitOutcome::TKind;

// Local time, seconds from now, as vorsms writes it.
std::string isoIn(int seconds)
{
    // The offset is fixed to the one local time has now, so the text carries a numeric offset;
    // Qt::ISODate then gives whole seconds, the form the history keeps and compares.
    return QDateTime::currentDateTime().addSecs(seconds).toOffsetFromUtc(QDateTime::currentDateTime().offsetFromUtc())
        .toString(Qt::ISODate).toStdString();
}

// Builds a sent message with one part per reference, numbered from 1 in the order given and each
// marked Sent; for example {17, 18} gives part 1 with reference 17 and part 2 with 18. Callers
// pass -1 for a part that never got a reference and set its outcome themselves. The default time
// is worked out at each call, ten seconds in the past.
TSentMessage sent(const std::string &to, std::vector<int> references, const std::string &time = isoIn(-10))
{
    TSentMessage m;
    m.time = time;
    m.port = "/dev/pts/9";
    m.recipient = to;
    m.text = "Meeting moved to 10";
    m.encoding = "gsm";
    for (std::size_t i = 0; i < references.size(); ++i)
        m.parts.push_back({int(i) + 1, references[i], {TKind::Sent}});
    return m;
}

// Builds a delivery report whose flags follow from its status: 0 is delivered and final, 0x20 (32)
// is neither, a network still trying, and 0x41 (65) is final but not delivered. Any status from
// 0x40 up counts as final and anything under 0x20 as delivered. The centre time is fixed, so the
// words for a delivery always end in the discharge time passed in.
TDeliveryReport report(const std::string &to, int reference, int status = 0,
                       const std::string &discharged = "2026-12-16T10:15:02+01:00")
{
    TDeliveryReport r;
    r.recipient = to;
    r.reference = reference;
    r.centreTime = "2026-12-16T10:15:00+01:00";
    r.dischargeTime = discharged;
    r.status = status;
    // Only three texts are given: 0 reads as received, 0x20 as congestion, and every other status,
    // 0x41 included, as a remote procedure error.
    r.statusText = status == 0 ? "received by the recipient" : status == 0x20 ? "congestion" : "remote procedure error";
    r.delivered = status < 0x20;
    r.final = status < 0x20 || status >= 0x40;
    return r;
}

// Builds a received message in the GSM alphabet from a fixed centre; the sender, time and text are
// what receivedOnce varies to show when a repeat is dropped.
TReceivedMessage received(const std::string &from, const std::string &time, const std::string &text)
{
    TReceivedMessage m;
    m.sender = from;
    m.centre = "+15550100999";
    m.centreTime = time;
    m.text = text;
    m.encoding = "gsm";
    return m;
}

// A limit of 0 means no limit, as the filter row "all" shows with its five entries; the list comes
// newest first.
std::vector<THistoryEntry> all(const THistory &h)
{
    THistoryFilter f;
    f.limit = 0;
    return h.List(f);
}

// What `vorsms history` says became of a sent message.
std::string words(const THistoryEntry &e)
{
    // SentStateWords works from the computed state and the part list, so the count in "failed:
    // part 2 of 3" comes from the parts kept.
    return SentStateWords(e.state, e.parts);
}

// Runs one statement on the file through SQLite itself; its first column.
QString sql(const QString &path, const char *statement)
{
    // Each helper opens its own connection, so it sees the file as another process would and never
    // shares a handle with the THistory being checked. An empty string comes back when the file
    // cannot be opened, the statement does not compile or it gives no row. sqlite3_open creates a
    // missing file, and finalizing or closing a null handle does nothing in SQLite, so the cleanup
    // below runs on every path.
    sqlite3 *db = nullptr;
    QString out;
    if (sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        // Only one step is taken and later rows are ignored, so the statements passed in use
        // count(*) or group_concat to bring everything into the first row.
        if (sqlite3_prepare_v2(db, statement, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

// The columns of the first row a statement gives, "NULL" for a null.
QStringList columns(const QString &path, const char *statement)
{
    // Unlike sql, a NULL column comes back as the word NULL, so an expected row can tell a column
    // left null from one holding empty text, as the row for an empty result text needs.
    sqlite3 *db = nullptr;
    QStringList out;
    if (sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, statement, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                out << (sqlite3_column_type(s, i) == SQLITE_NULL
                            ? QStringLiteral("NULL")
                            : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i))));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

// Runs statements on the file through SQLite itself, ?1 bound to text.
bool execWith(const QString &path, const char *statements, const QString &text)
{
    // Runs a script one statement at a time: prepare says through `next` where the following
    // statement starts, and the loop stops at the end of the text or at the first failure. The
    // script counts as done only if every statement compiled and ran to SQLITE_DONE, so a
    // statement that returns a row makes it fail. A missing file is created by sqlite3_open, which
    // is how a fresh file of the first schema version is made.
    sqlite3 *db = nullptr;
    bool done = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK;
    const char *next = statements;
    while (done && *next) {
        sqlite3_stmt *s = nullptr;
        const QByteArray utf8 = text.toUtf8();
        done = sqlite3_prepare_v2(db, next, -1, &s, &next) == SQLITE_OK;
        // White space after the last statement compiles to a null statement; it is skipped, `next`
        // has reached the end, and the loop ends with success.
        if (done && s) {
            if (sqlite3_bind_parameter_count(s) > 0)
                sqlite3_bind_text(s, 1, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
            done = sqlite3_step(s) == SQLITE_DONE;
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return done;
}

// The bytes of a file, or empty when it cannot be opened, so a missing expected file fails the
// comparison instead of stopping the run.
QByteArray fileContent(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The permission bits with setuid, setgid and sticky included, so 0600 means exactly owner read
// and write; -1 when stat fails, which no expected mode equals.
int mode(const QString &path)
{
    struct stat st;
    return ::stat(path.toUtf8().constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Constructs a history on the path and drops it at once, giving the message of the EHistory it
// threw, or an empty string when the file opened; any other exception passes through to the
// caller.
QString failureOpening(const QString &path)
{
    try {
        THistory h(path.toStdString());
    } catch (const EHistory &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// A file of the schema's first version, written by hand: its tables and a
// sent message with one of its two reports, and a received one.
const char *const VersionOneFile = R"sql(
CREATE TABLE messages(id INTEGER PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN ('sent', 'received')),
  time TEXT NOT NULL, recorded TEXT NOT NULL, port TEXT NOT NULL DEFAULT '', peer TEXT NOT NULL,
  centre TEXT NOT NULL DEFAULT '', text TEXT NOT NULL, encoding TEXT NOT NULL, parts INTEGER NOT NULL);
CREATE UNIQUE INDEX received_once ON messages(peer, time, text) WHERE kind = 'received';
CREATE TABLE parts(message INTEGER NOT NULL REFERENCES messages(id), number INTEGER NOT NULL,
  reference INTEGER NOT NULL, result TEXT NOT NULL, PRIMARY KEY (message, number));
CREATE TABLE reports(id INTEGER PRIMARY KEY, message INTEGER REFERENCES messages(id), part INTEGER,
  recorded TEXT NOT NULL, recipient TEXT NOT NULL, reference INTEGER NOT NULL, centre_time TEXT NOT NULL,
  discharge_time TEXT NOT NULL, status INTEGER NOT NULL, status_text TEXT NOT NULL,
  delivered INTEGER NOT NULL, final INTEGER NOT NULL);
INSERT INTO messages VALUES(1, 'sent', '2026-12-16T10:00:00+01:00', '2026-12-16T10:00:01+01:00', '/dev/ttyUSB0',
  '447700900123', '', 'Old message', 'gsm', 2);
INSERT INTO parts VALUES(1, 1, 17, 'sent'), (1, 2, 18, 'sent');
INSERT INTO reports VALUES(1, 1, 1, '2026-12-16T10:00:05+01:00', '+447700900123', 17, '2026-12-16T10:00:04+01:00',
  '2026-12-16T10:00:04+01:00', 0, 'received by the recipient', 1, 1);
INSERT INTO messages VALUES(2, 'received', '2026-12-16T09:30:00+00:00', '2026-12-16T10:00:01+01:00', '',
  '+15550100123', '+15550100999', 'Earlier, in UTC', 'gsm', 1);
PRAGMA application_id = 1450144339;
PRAGMA user_version = 1;
)sql";

// A part's columns as the file keeps them.
const char *const PartColumns =
    "SELECT outcome, error_kind, error_code, waited_ms, detail FROM parts WHERE message = 1 AND number = 2";

// A history of the second version that vorsms wrote against the simulated
// phone (tests/data/make_history_v2.sh), and what vorsms history printed for it.
const QString VersionTwoData = QStringLiteral(HISTORY_DATA "/history-v2");

// What a vorsms process did: the exit code, or -1 when it did not start or did not end normally,
// standard output split into lines, and standard error whole.
struct Run {
    int code = -1;
    QStringList out;
    QString err;
    QByteArray raw;  // standard output as it came
};

// Each env entry is NAME=value split at the first '=', so a value may itself hold '=';
// "VORSMS_HISTORY=" sets the variable to an empty value rather than removing it. Standard input is
// closed at once, so a command reading it sees its end instead of waiting. A process that fails to
// start gives a default Run with code -1.
Run vorsms(const QStringList &args, const QStringList &env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString &kv : env)
        e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(VORSMS_BINARY), args);
    if (!p.waitForStarted())
        return {};
    p.closeWriteChannel();
    p.waitForFinished(30000);
    Run r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.raw = p.readAllStandardOutput();
    // Empty lines are dropped here, so a blank line in the output shows only in raw, which the
    // byte comparisons use.
    r.out = QString::fromUtf8(r.raw).split('\n', Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A forked child's work; its exit status back (0..255), -1 when it died.
int inChild(const std::function<int()> &work)
{
    // The child runs the work and leaves through _exit with its result, skipping the atexit
    // handlers and stdio buffers it holds as copies of the parent's, so nothing of the test runner
    // is flushed or torn down twice. Only the low eight bits of the result reach the parent, hence
    // 0..255; 77 is used below to ask for a skip, and a child killed by a signal gives -1.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Each private slot runs as one test in the order declared, and a slot with an _data slot runs
// once per row. Slots that name files through file() share dir_ for the whole run and so use
// distinct names; data-driven slots either make a QTemporaryDir of their own or, like
// historyRefusingARecord, put the row's code in the name, so no row sees another row's file.
class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void newFileIsPrivate();
    void migratesTheFirstVersion();
    void migratesWhatVersionTwoWrote();
    void oldResultsRead_data();
    void oldResultsRead();
    void outcomesKept_data();
    void outcomesKept();
    void reportMatching_data();
    void reportMatching();
    void sentState_data();
    void sentState();
    void receivedOnce();
    void filters_data();
    void filters();
    void notAHistory_data();
    void notAHistory();
    void readOnlyFolder();
    void fullDiskLosesNothingRecorded_data();
    void fullDiskLosesNothingRecorded();
    void twoProcessesWriteAtOnce();
    void historyCommandPrints();
    void sendRecordsWhatBecameOfEachPart();
    void listRecordsWhatItReads();
    void listStopsOnABadHistory();
    void notKnownWhetherSent();
    void readOnlyFileRead();
    void sendStopsOnADamagedHistory();
    void historyRefusingARecord_data();
    void historyRefusingARecord();

private:
    // One folder for the whole run, removed with its content when the test object goes.
    QTemporaryDir dir_;
    QString file(const QString &name) const { return dir_.filePath(name); }
};

// The umask is set to 0 so nothing in the modes checked comes from it: the history itself must
// make the two missing folders 0700 and the database with its -wal and -shm files 0600. The -wal
// and -shm files are checked while the history is still open, since SQLite normally removes them
// when the last connection closes; user_version 4 is the schema version the migration tests also
// expect.
void TestHistory::newFileIsPrivate()
{
    // Whatever the umask lets through, the texts are the user's alone.
    const mode_t old = ::umask(0);
    const QString path = file(QStringLiteral("fresh/deeper/history.sqlite"));
    {
        THistory h(path.toStdString());
        // Recording one message makes SQLite create the -wal and -shm files checked next.
        h.RecordSent(sent("333", {1}));
        QCOMPARE(mode(path + "-wal"), 0600);
        QCOMPARE(mode(path + "-shm"), 0600);
    }
    ::umask(old);
    QCOMPARE(mode(path), 0600);
    QCOMPARE(mode(file(QStringLiteral("fresh/deeper"))), 0700);
    QCOMPARE(mode(file(QStringLiteral("fresh"))), 0700);
    // WAL mode is kept in the database file itself, so a fresh connection through sql reads it
    // back after the history has closed.
    QCOMPARE(sql(path, "PRAGMA journal_mode"), QStringLiteral("wal"));
    QCOMPARE(sql(path, "PRAGMA user_version"), QStringLiteral("4"));
}

void TestHistory::migratesTheFirstVersion()
{
    const QString path = file(QStringLiteral("v1.sqlite"));
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, VersionOneFile, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    THistory h(path.toStdString());
    QCOMPARE(sql(path, "PRAGMA user_version"), QStringLiteral("4"));
    // Part 2's report comes after the upgrade: matched through the keys the
    // migration computed (the number in its international form).
    QVERIFY(h.RecordReport(report("+447700900123", 18, 0, "2026-12-16T10:00:09+01:00")));
    const auto entries = all(h);
    QCOMPARE(entries.size(), std::size_t(2));
    // 10:00+01:00 is 09:00 UTC, older than 09:30 UTC: ordered by the instant.
    QCOMPARE(entries[0].kind, std::string("received"));
    QCOMPARE(entries[0].text, std::string("Earlier, in UTC"));
    QCOMPARE(entries[1].text, std::string("Old message"));
    QCOMPARE(words(entries[1]), std::string("delivered 2026-12-16T10:00:09+01:00"));
    QCOMPARE(entries[1].references, (std::vector<int>{17, 18}));
}

// The file comes from the test data tree; giving the copy owner read and write makes it writable
// whatever mode it got, since opening it migrates it in place. The counts are taken before and
// after to show the migration keeps every row: 19 messages, 16 parts, 8 reports, one of them
// matched to no message.
void TestHistory::migratesWhatVersionTwoWrote()
{
    const QString path = file(QStringLiteral("v2.sqlite"));
    QVERIFY(QFile::copy(VersionTwoData + ".sqlite", path));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(sql(path, "PRAGMA user_version"), QStringLiteral("2"));
    const char *const counts = "SELECT (SELECT count(*) FROM messages), (SELECT count(*) FROM parts), "
                               "(SELECT count(*) FROM reports), (SELECT count(*) FROM reports WHERE message IS NULL)";
    const QStringList before = columns(path, counts);
    QCOMPARE(before, (QStringList{"19", "16", "8", "1"}));
    { THistory h(path.toStdString()); }
    QCOMPARE(sql(path, "PRAGMA user_version"), QStringLiteral("4"));
    QCOMPARE(columns(path, counts), before);
    // The texts are read once, into the values; nothing keeps them after.
    QCOMPARE(sql(path, "SELECT count(*) FROM pragma_table_info('parts') WHERE name = 'result'"), QStringLiteral("0"));
    // The outcomes of the parts not sent, in message and part order, show the old result texts
    // turned into typed values.
    QCOMPARE(sql(path, "SELECT group_concat(outcome, ',') FROM (SELECT outcome FROM parts WHERE outcome != 'sent' "
                       "ORDER BY message, number)"),
             QStringLiteral("refused,refused,no answer,no prompt,interrupted"));
    // Printed as the vorsms of version 2 printed it, to the byte.
    const Run text = vorsms({"history", "--history", path});
    QCOMPARE(text.code, 0);
    QCOMPARE(text.raw, fileContent(VersionTwoData + ".expected.txt"));
    const Run json = vorsms({"history", "--json", "--history", path});
    QCOMPARE(json.code, 0);
    QCOMPARE(json.raw, fileContent(VersionTwoData + ".expected.json.txt"));
    // A report for a migrated part: matched only where the part was sent.
    THistory h(path.toStdString());
    QVERIFY(h.RecordReport(report("555", 4)));
    QVERIFY(!h.RecordReport(report("666", -1)));
    THistoryFilter to555;
    to555.to = "555";
    QCOMPARE(h.List(to555).at(0).state.kind, TSentState::TKind::Delivered);
}

// The first group holds texts of the earlier schema versions, each turned into typed columns: a
// numbered +CMS or +CME error keeps only its code, since its words can be said again from the
// code, while an error in words keeps the line in detail. A wait becomes milliseconds, "60 s"
// giving 60000 and "1500 ms" giving 1500. The loop rows are near misses, such as a leading zero or
// a meaning that does not go with its code; each is kept whole so the history still shows it
// unchanged.
void TestHistory::oldResultsRead_data()
{
    // A part's result text of versions 1 and 2, and its columns after the
    // migration; its words, said again from those, are the text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("values");  // outcome, error_kind, error_code, waited_ms, detail

    // The columns of a text that could not be read into values: refused, of the kind other, with
    // the text itself in detail.
    const auto untyped = [](const QString &text) { return QStringList{"refused", "other", "NULL", "NULL", text}; };
    QTest::newRow("sent") << "sent" << QStringList{"sent", "NULL", "NULL", "NULL", "NULL"};
    QTest::newRow("+CMS ERROR with its meaning") << "+CMS ERROR 330 (SMSC address unknown)"
                                                 << QStringList{"refused", "cms error", "330", "NULL", "NULL"};
    QTest::newRow("+CME ERROR with its meaning") << "+CME ERROR 10 (SIM not inserted)"
                                                 << QStringList{"refused", "cme error", "10", "NULL", "NULL"};
    QTest::newRow("+CMS ERROR the table lacks") << "+CMS ERROR 555"
                                                << QStringList{"refused", "cms error", "555", "NULL", "NULL"};
    QTest::newRow("bare ERROR") << "ERROR" << QStringList{"refused", "error", "NULL", "NULL", "ERROR"};
    QTest::newRow("+CMS ERROR in words (AT+CMEE=2)")
        << "+CMS ERROR: SMSC address unknown"
        << QStringList{"refused", "cms error", "NULL", "NULL", "+CMS ERROR: SMSC address unknown"};
    QTest::newRow("+CME ERROR in words") << "+CME ERROR: SIM busy"
                                         << QStringList{"refused", "cme error", "NULL", "NULL", "+CME ERROR: SIM busy"};
    QTest::newRow("another final: NO CARRIER") << "NO CARRIER"
                                               << QStringList{"refused", "other", "NULL", "NULL", "NO CARRIER"};
    QTest::newRow("OK instead of the prompt") << "OK" << QStringList{"refused", "ok", "NULL", "NULL", "OK"};
    QTest::newRow("no answer in seconds") << "no answer within 60 s (it may or may not have been sent)"
                                          << QStringList{"no answer", "NULL", "NULL", "60000", "NULL"};
    QTest::newRow("no answer in milliseconds") << "no answer within 1500 ms (it may or may not have been sent)"
                                               << QStringList{"no answer", "NULL", "NULL", "1500", "NULL"};
    QTest::newRow("no prompt")
        << "not sent: the phone did not ask for the message within 10 s (the command was cancelled)"
        << QStringList{"no prompt", "NULL", "NULL", "10000", "NULL"};
    QTest::newRow("interrupted") << "the link went away before the phone answered (it may or may not have been sent)"
                                 << QStringList{"interrupted", "NULL", "NULL", "NULL", "NULL"};
    QTest::newRow("write failed")
        << "not sent: Resource temporarily unavailable"
        << QStringList{"write failed", "NULL", "NULL", "NULL", "Resource temporarily unavailable"};
    QTest::newRow("not sent") << "not sent" << QStringList{"not sent", "NULL", "NULL", "NULL", "NULL"};

    // Texts this program never wrote, kept whole.
    for (const char *text : {"+CMS ERROR 330 (another meaning)", "+CMS ERROR 330",
                             "+CMS ERROR 0330 (SMSC address unknown)", "+CMS ERROR 33x", "+CMS ERROR: 330",
                             "+CME ERROR 123456", " ERROR", "Sent",
                             "no answer within 60 s", "no answer within 060 s (it may or may not have been sent)",
                             "no answer within 60000 ms (it may or may not have been sent)",
                             "no answer within  s (it may or may not have been sent)",
                             "no answer within 99999999999 s (it may or may not have been sent)",
                             "not sent: the phone did not ask for the message within ten seconds "
                             "(the command was cancelled)",
                             "the link went away"})
        QTest::newRow(qPrintable(QStringLiteral("untyped: \"%1\"").arg(QString::fromUtf8(text))))
            << QString::fromUtf8(text) << untyped(QString::fromUtf8(text));
    // An empty result text is untyped as well, but keeps detail NULL rather than an empty string.
    QTest::newRow("untyped: empty") << "" << QStringList{"refused", "other", "NULL", "NULL", "NULL"};
}

// The message's second part gets the row's text and reference -1 in the first-version file before
// any THistory opens it, so the migration is what turns the text into columns. In the migrated
// list the sent message sits at index 1: it is at 09:00 UTC and the received one at 09:30 UTC,
// newest first.
void TestHistory::oldResultsRead()
{
    QFETCH(QString, text);
    QFETCH(QStringList, values);
    // The first version's file, its message's second part not sent.
    QTemporaryDir d;
    const QString path = d.filePath(QStringLiteral("v1.sqlite"));
    QVERIFY(execWith(path, VersionOneFile, QString()));
    QVERIFY(execWith(path, "UPDATE parts SET result = ?1, reference = -1 WHERE message = 1 AND number = 2", text));
    THistory h(path.toStdString());
    QCOMPARE(columns(path, PartColumns), values);
    const THistoryEntry old = all(h).at(1);
    // A part whose text was "sent" leaves the message waiting, since part 1 already has its
    // delivered report and part 2 none; every other text makes part 2 the failed part, with the
    // old text word for word in the state.
    if (values[0] == QLatin1String("sent"))
        QCOMPARE(old.state.kind, TSentState::TKind::NoReportYet);
    else
        QCOMPARE(QString::fromStdString(words(old)), "failed: part 2 of 2: " + text);
}

// The enums go in as int columns, since QTest data columns need types the meta-type system knows.
// The expected columns show that a send keeps the phone's own line in detail even for a numbered
// error, unlike the migration, which had only a text to go by, and that a part still pending when
// the send ended is kept as not sent.
void TestHistory::outcomesKept_data()
{
    // A part's outcome as the send had it; its columns, and the words of
    // `vorsms history` for it, as the send line said them.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("errorKind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("line");    // the phone's final result line
    QTest::addColumn<qint64>("waitedMs");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("why");

    using E = TFinalResult::TKind;
    const auto row = [](const char *name, TKind kind, E errorKind, int code, const char *line, qint64 waited,
                        const char *detail, const QStringList &values, const char *why) {
        QTest::newRow(name) << int(kind) << int(errorKind) << code << line << waited << detail << values << why;
    };
    row("refused, numbered", TKind::Refused, E::CmsError, 330, "+CMS ERROR: 330", 0, "",
        {"refused", "cms error", "330", "NULL", "+CMS ERROR: 330"}, "+CMS ERROR 330 (SMSC address unknown)");
    row("refused, +CME", TKind::Refused, E::CmeError, 14, "+CME ERROR: 14", 0, "",
        {"refused", "cme error", "14", "NULL", "+CME ERROR: 14"}, "+CME ERROR 14 (SIM busy)");
    row("refused in words", TKind::Refused, E::CmsError, -1, "+CMS ERROR: SMSC address unknown", 0, "",
        {"refused", "cms error", "NULL", "NULL", "+CMS ERROR: SMSC address unknown"},
        "+CMS ERROR: SMSC address unknown");
    row("refused, bare ERROR", TKind::Refused, E::Error, -1, "ERROR", 0, "",
        {"refused", "error", "NULL", "NULL", "ERROR"}, "ERROR");
    row("refused, COMMAND NOT SUPPORT", TKind::Refused, E::Other, -1, "COMMAND NOT SUPPORT", 0, "",
        {"refused", "other", "NULL", "NULL", "COMMAND NOT SUPPORT"}, "COMMAND NOT SUPPORT");
    row("no prompt", TKind::NoPrompt, E::Ok, -1, "", 10000, "", {"no prompt", "NULL", "NULL", "10000", "NULL"},
        "not sent: the phone did not ask for the message within 10 s (the command was cancelled)");
    row("no answer", TKind::NoAnswer, E::Ok, -1, "", 2500, "", {"no answer", "NULL", "NULL", "2500", "NULL"},
        "no answer within 2500 ms (it may or may not have been sent)");
    row("interrupted", TKind::Interrupted, E::Ok, -1, "", 0, "", {"interrupted", "NULL", "NULL", "NULL", "NULL"},
        "the link went away before the phone answered (it may or may not have been sent)");
    row("write failed", TKind::WriteFailed, E::Ok, -1, "", 0, "Input/output error",
        {"write failed", "NULL", "NULL", "NULL", "Input/output error"}, "not sent: Input/output error");
    row("not sent", TKind::NotSent, E::Ok, -1, "", 0, "", {"not sent", "NULL", "NULL", "NULL", "NULL"}, "not sent");
    row("still pending when the send ended", TKind::Pending, E::Ok, -1, "", 0, "",
        {"not sent", "NULL", "NULL", "NULL", "NULL"}, "not sent");
}

// Part 1 is sent with reference 17 and part 2 carries the row's outcome with reference -1, so the
// state is Failed at part 2. The same outcome is then put through OutcomeLine; both waits in the
// times get the row's wait so whichever wait the outcome names reads it, e.g. 2500 for the
// no-answer row, giving "within 2500 ms". The history's words and the send's line must agree after
// their prefixes.
void TestHistory::outcomesKept()
{
    QFETCH(int, kind);
    QFETCH(int, errorKind);
    QFETCH(int, code);
    QFETCH(QString, line);
    QFETCH(qint64, waitedMs);
    QFETCH(QString, detail);
    QFETCH(QStringList, values);
    QFETCH(QString, why);
    QTemporaryDir d;
    const QString path = d.filePath(QStringLiteral("h.sqlite"));
    THistory h(path.toStdString());
    TSentMessage m = sent("333", {17, -1});
    TPartOutcome &o = m.parts[1].outcome;
    o.kind = TKind(kind);
    o.refusal.kind = TFinalResult::TKind(errorKind);
    o.refusal.code = code;
    o.refusal.line = line.toStdString();
    o.waitedMs = waitedMs;
    o.detail = detail.toStdString();
    h.RecordSent(m);
    QCOMPARE(columns(path, PartColumns), values);
    const THistoryEntry e = all(h).at(0);
    QCOMPARE(e.state.kind, TSentState::TKind::Failed);
    QCOMPARE(e.state.failedPart, 2);
    QCOMPARE(QString::fromStdString(words(e)), "failed: part 2 of 2: " + why);
    // The words of the send's own line for that part.
    TSubmitOutcome said;
    said.number = "333";
    said.kind = o.kind;
    said.refusal = o.refusal;
    said.detail = o.detail;
    TExchangeTimes times;
    times.prompt = times.result = waitedMs;
    QCOMPARE(QString::fromStdString(OutcomeLine(said, times)), "333 failed: " + why);
}

void TestHistory::reportMatching_data()
{
    QTest::addColumn<QString>("sentTo");
    QTest::addColumn<QString>("reportFor");
    QTest::addColumn<int>("reference");
    QTest::addColumn<bool>("matched");

    QTest::newRow("same digits") << "447700900123" << "447700900123" << 17 << true;
    QTest::newRow("international report, typed without +") << "447700900123" << "+447700900123" << 17 << true;
    QTest::newRow("national form typed") << "07700900123" << "+447700900123" << 17 << true;
    QTest::newRow("short number") << "333" << "333" << 17 << true;
    QTest::newRow("another recipient, same reference") << "447700900123" << "+447700900124" << 17 << false;
    QTest::newRow("same recipient, another reference") << "447700900123" << "+447700900123" << 18 << false;
}

// One message of one part, reference 17, is recorded to sentTo, then a report for reportFor; both
// the return of RecordReport and the words afterwards must say whether it matched. The rows show a
// match needs the same reference and the same number, where a number typed with or without + or in
// national form meets the report's international form.
void TestHistory::reportMatching()
{
    QFETCH(QString, sentTo);
    QFETCH(QString, reportFor);
    QFETCH(int, reference);
    QFETCH(bool, matched);
    QTemporaryDir d;
    THistory h(d.filePath(QStringLiteral("h.sqlite")).toStdString());
    h.RecordSent(sent(sentTo.toStdString(), {17}));
    QCOMPARE(h.RecordReport(report(reportFor.toStdString(), reference)), matched);
    QCOMPARE(words(all(h)[0]), std::string(matched ? "delivered 2026-12-16T10:15:02+01:00" : "no report yet"));
}

// Statuses are decimal here: 0 is delivered, 32 is 0x20 still being tried, 65 is 0x41 a permanent
// error, and the words quote them in hex. A message of several parts is delivered only once every
// part is, with all three reported one permanent error makes it not delivered, and a later report
// for a reference replaces an earlier temporary one.
void TestHistory::sentState_data()
{
    // Each step: "S<refs>" a message sent with those references (a part "x"
    // failed), "R<ref>:<status>" a report for 333; the state of the newest.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("state");

    QTest::newRow("delivered") << QStringList{"S17", "R17:0"} << "delivered 2026-12-16T10:15:02+01:00";
    QTest::newRow("permanent error")
        << QStringList{"S17", "R17:65"} << "not delivered: remote procedure error (status 0x41)";
    QTest::newRow("still trying") << QStringList{"S17", "R17:32"} << "not delivered yet: congestion (status 0x20)";
    QTest::newRow("still trying, then delivered") << QStringList{"S17", "R17:32", "R17:0"}
                                                  << "delivered 2026-12-16T10:15:02+01:00";
    QTest::newRow("no report") << QStringList{"S17"} << "no report yet";
    QTest::newRow("three parts, two reported") << QStringList{"S17,18,19", "R17:0", "R19:0"} << "no report yet";
    QTest::newRow("three parts, all reported") << QStringList{"S17,18,19", "R19:0", "R17:0", "R18:0"}
                                               << "delivered 2026-12-16T10:15:02+01:00";
    QTest::newRow("three parts, one refused") << QStringList{"S17,18,19", "R17:0", "R18:65", "R19:0"}
                                              << "not delivered: remote procedure error (status 0x41)";
    QTest::newRow("part 2 failed") << QStringList{"S17,x,19"}
                                   << "failed: part 2 of 3: +CMS ERROR 330 (SMSC address unknown)";
    // References wrap at 256: a report belongs to the newest message with its reference.
    QTest::newRow("same reference twice, the newer") << QStringList{"S17", "S17", "R17:0"}
                                                     << "delivered 2026-12-16T10:15:02+01:00";
    // A watch may write a report down before the send writes its message.
    QTest::newRow("report recorded before its message") << QStringList{"R17:0", "S17"}
                                                        << "delivered 2026-12-16T10:15:02+01:00";
    // Here the message's time lies a minute after the report was recorded, so the report stays
    // unmatched; in the row before, the message was written later, but its time, 20 seconds back,
    // lies before the report, and they match.
    QTest::newRow("report from before the send started") << QStringList{"R17:0", "S17+60"} << "no report yet";
}

// The steps are applied in order to a fresh history. A send is timed 20 seconds back plus one
// second for each earlier send, the first at -20 and the second at -19, so the later send is the
// newer. A part written x gets reference -1 and a refusal, every message gets its own text, and
// each report goes to 333 with the status given.
void TestHistory::sentState()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, state);
    QTemporaryDir d;
    THistory h(d.filePath(QStringLiteral("h.sqlite")).toStdString());
    int sends = 0;
    for (const QString &step : steps) {
        if (step.startsWith('S')) {
            // "S17+60": the send started a minute from now, after the report came.
            const QStringList refsAndStart = step.mid(1).split('+');
            std::vector<int> refs;
            for (const QString &r : refsAndStart[0].split(','))
                refs.push_back(r == QLatin1String("x") ? -1 : r.toInt());
            // The second send of a row is the newer one.
            TSentMessage m = sent("333", refs, isoIn(refsAndStart.size() > 1 ? refsAndStart[1].toInt() : -20 + sends));
            for (THistoryPart &p : m.parts)
                if (p.reference < 0) {
                    // The refusal carries code 330, whose meaning the expected words quote as SMSC
                    // address unknown.
                    p.outcome.kind = TKind::Refused;
                    p.outcome.refusal = {TFinalResult::TKind::CmsError, 330, "+CMS ERROR: 330"};
                }
            m.text = "send " + std::to_string(++sends);
            h.RecordSent(m);
        } else {
            const QStringList refStatus = step.mid(1).split(':');
            // "R17:65" splits into reference 17 and status 65.
            h.RecordReport(report("333", refStatus[0].toInt(), refStatus[1].toInt()));
        }
    }
    const auto entries = all(h);
    QCOMPARE(QString::fromStdString(words(entries[0])), state);
    // With two sends of reference 17 the one report went to the newer, so the older still waits.
    if (sends == 2)  // the older one keeps waiting
        QCOMPARE(words(entries[1]), std::string("no report yet"));
}

// Of four received messages the second repeats the first in sender, time and text and is dropped;
// the third differs only by a second and the fourth only in its text, so both are kept, leaving
// three.
void TestHistory::receivedOnce()
{
    QTemporaryDir d;
    THistory h(d.filePath(QStringLiteral("h.sqlite")).toStdString());
    h.RecordReceived(received("+15550100123", "2024-03-05T14:07:09+02:00", "Hello"));
    h.RecordReceived(received("+15550100123", "2024-03-05T14:07:09+02:00", "Hello"));
    h.RecordReceived(received("+15550100123", "2024-03-05T14:07:10+02:00", "Hello"));
    h.RecordReceived(received("+15550100123", "2024-03-05T14:07:09+02:00", "Hello again"));
    QCOMPARE(all(h).size(), std::size_t(3));
}

// Five events in UTC: the early send at 07:00 on the first day, the received one at 12:00 that
// day, the send to 447700900123 at 07:00 four days later, the bank's at 10:00 five days after that
// and the late send at 13:00, which is 08:00-05:00. "to" keeps sent messages only, "from" received
// ones only, and both together give the two. "Bank" finds the sender BANK. A since ending in Z is
// compared as an instant: the bank's 10:00 UTC falls after 09:00Z, the send four days earlier
// before.
void TestHistory::filters_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("since");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("texts");  // newest first

    const QStringList everything{"to 333 late", "from bank", "to 447700900123", "from +447700900123", "to 333 early"};
    QTest::newRow("all") << "" << "" << "" << 0 << everything;
    QTest::newRow("limit") << "" << "" << "" << 2 << QStringList{"to 333 late", "from bank"};
    QTest::newRow("to, sent only") << "333" << "" << "" << 0 << QStringList{"to 333 late", "to 333 early"};
    QTest::newRow("to, national form") << "07700900123" << "" << "" << 0 << QStringList{"to 447700900123"};
    QTest::newRow("from, received only") << "" << "447700900123" << "" << 0 << QStringList{"from +447700900123"};
    QTest::newRow("from an alphanumeric sender") << "" << "Bank" << "" << 0 << QStringList{"from bank"};
    QTest::newRow("to and from") << "447700900123" << "447700900123" << "" << 0
                                 << QStringList{"to 447700900123", "from +447700900123"};
    QTest::newRow("since a date") << "" << "" << "2026-12-02" << 0
                                  << QStringList{"to 333 late", "from bank", "to 447700900123"};
    QTest::newRow("since an instant, other zone") << "" << "" << "2026-12-10T09:00:00Z" << 0
                                                  << QStringList{"to 333 late", "from bank"};
    QTest::newRow("since and limit") << "" << "" << "2026-12-02" << 1 << QStringList{"to 333 late"};
}

// Events are recorded oldest first with times in three different offsets, so the order and the
// since filter must go by the instant, not by the text.
void TestHistory::filters()
{
    QFETCH(QString, to);
    QFETCH(QString, from);
    QFETCH(QString, since);
    QFETCH(int, limit);
    QFETCH(QStringList, texts);
    QTemporaryDir d;
    THistory h(d.filePath(QStringLiteral("h.sqlite")).toStdString());
    const auto send = [&](const std::string &to, const std::string &time, const std::string &text) {
        TSentMessage m = sent(to, {1}, time);
        m.text = text;
        h.RecordSent(m);
    };
    send("333", "2026-12-01T08:00:00+01:00", "to 333 early");
    h.RecordReceived(received("+447700900123", "2026-12-01T12:00:00+00:00", "from +447700900123"));
    send("447700900123", "2026-12-05T08:00:00+01:00", "to 447700900123");
    h.RecordReceived(received("BANK", "2026-12-10T11:00:00+01:00", "from bank"));
    send("333", "2026-12-12T08:00:00-05:00", "to 333 late");

    THistoryFilter f;
    f.to = to.toStdString();
    f.from = from.toStdString();
    f.since = since.toStdString();
    f.limit = limit;
    QStringList got;
    for (const THistoryEntry &e : h.List(f))
        got << QString::fromStdString(e.text);
    QCOMPARE(got, texts);
}

// A row with no statements has its content written as the file; otherwise SQLite builds a database
// from the statements. The expected reason is a piece of the message, so the zero-filled file
// checks only the common start. A database with the history's application id and a user_version of
// 9, above the 4 written here, is called a history of a newer vorsms.
void TestHistory::notAHistory_data()
{
    QTest::addColumn<QByteArray>("content");  // written as the file; "" a database made below
    QTest::addColumn<QString>("statements");  // run on the file with SQLite
    QTest::addColumn<QString>("because");

    QTest::newRow("text") << QByteArray("not a database at all, just text\n").repeated(200) << QString()
                          << "is not a message history: file is not a database";
    QTest::newRow("zeros") << QByteArray(8192, '\0') << QString() << "is not a message history";
    QTest::newRow("another database") << QByteArray() << "CREATE TABLE songs(title TEXT)"
                                      << "is not a message history: it is another SQLite database";
    QTest::newRow("a history of a newer vorsms")
        << QByteArray() << "CREATE TABLE messages(id); PRAGMA application_id = 1450144339; PRAGMA user_version = 9"
        << "is a message history of a newer vorsms (schema version 9";
}

// The message must begin with the path followed by a space or a colon, so the user sees which file
// is meant, and the file's bytes after the failed open must equal those before it: refusing a file
// never changes it.
void TestHistory::notAHistory()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, statements);
    QFETCH(QString, because);
    QTemporaryDir d;
    const QString path = d.filePath(QStringLiteral("h.sqlite"));
    if (statements.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    } else {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, statements.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    const QString failure = failureOpening(path);
    QVERIFY2(failure.startsWith(path + ' ') || failure.startsWith(path + ':'), qPrintable(failure));
    QVERIFY2(failure.contains(because), qPrintable(failure));
    // The user's file is left exactly as it was.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

// The temporary folder is opened to others for reading and search so the user nobody can reach ro.
// The file is written first with full rights, then made writable by all while ro becomes 0555, so
// the file could be written but nothing new can be created beside it.
void TestHistory::readOnlyFolder()
{
    // As a user without the right to write in the folder (root would pass).
    QTemporaryDir d;
    QVERIFY(QFile::setPermissions(d.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QString folder = d.filePath(QStringLiteral("ro"));
    QVERIFY(QDir().mkdir(folder));
    const QString kept = folder + "/kept.sqlite";
    {
        THistory h(kept.toStdString());
        h.RecordSent(sent("333", {5}));
    }
    ::chmod(kept.toUtf8().constData(), 0666);  // the file itself is writable; its folder is not
    ::chmod(folder.toUtf8().constData(), 0555);
    const QString missing = folder + "/new.sqlite";
    // RunWithFewerRights gives nothing when rights cannot be given up here, which becomes a skip;
    // otherwise the child's two failures come back as two lines of text.
    const auto child = RunWithFewerRights(FewerRights::Nobody, [&] {
        return failureOpening(missing).toStdString() + "\n" + failureOpening(kept).toStdString();
    });
    ::chmod(folder.toUtf8().constData(), 0755);
    if (!child)
        QSKIP("cannot give up root's rights here");
    QVERIFY(child->exitedCleanly);
    const QStringList failures = QString::fromStdString(child->text).split('\n');
    QCOMPARE(failures.size(), 2);
    QCOMPARE(failures[0], missing + ": cannot create the file: Permission denied");
    // WAL needs its -wal and -shm files beside the database.
    QVERIFY2(failures[1].startsWith(kept + ": "), qPrintable(failures[1]));
    // Neither failure left anything behind: no new file exists and the kept file still lists its
    // one message.
    QVERIFY(!QFile::exists(missing));
    THistory h(kept.toStdString());
    QCOMPARE(all(h).size(), std::size_t(1));
}

void TestHistory::fullDiskLosesNothingRecorded_data()
{
    QTest::addColumn<bool>("tinyDisk");  // else a file-size limit
    QTest::newRow("file-size limit of 1 MiB") << false;
    QTest::newRow("tmpfs of 256 KiB") << true;
}

// The child either mounts a 256 KiB tmpfs over the folder or caps file size at 1 MiB, then records
// until the history throws. Each message has three parts and 400 letters, with references taken
// modulo 256. It reopens the file, lists it, counts messages whose parts number disagrees with
// their rows of parts, and writes four lines to a report outside the folder, so writing the report
// does not meet the full tmpfs.
void TestHistory::fullDiskLosesNothingRecorded()
{
    QFETCH(bool, tinyDisk);
    QTemporaryDir d;
    const QString folder = d.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkdir(folder));
    const std::string path = (folder + "/full.sqlite").toStdString();
    const QString reportPath = d.filePath(QStringLiteral("report.txt"));
    // The child fills the disk recording three-part messages with long
    // texts, then opens the file again and counts what is in it. A tmpfs is
    // mounted in a mount namespace of the child's own, so only it sees it.
    const int status = inChild([&] {
        if (tinyDisk) {
            // The root is made recursively private in the new namespace so the tmpfs mount does
            // not propagate back to the parent's namespace; any failure returns 77, which the
            // parent turns into a skip.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", folder.toUtf8().constData(), "tmpfs", 0, "size=256k") != 0)
                return 77;
        } else {
            // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing
            // the process, so the history sees the failure and reports it.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1024 * 1024, 1024 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        int recorded = 0;
        std::string failure = "no failure", counted = "not opened again";
        std::size_t listed = 0;
        try {
            THistory h(path);
            // 100000 messages of 400 letters come to some 40 MB, far past either limit, so the
            // loop is left by the EHistory; recorded counts only messages whose RecordSent
            // returned.
            for (int i = 0; i < 100000; ++i) {
                TSentMessage m = sent("333", {i % 256, (i + 1) % 256, (i + 2) % 256});
                m.text = std::string(400, char('a' + i % 26));
                h.RecordSent(m);
                ++recorded;
            }
        } catch (const EHistory &e) {
            failure = e.what();
        }
        try {
            THistory h(path);
            listed = all(h).size();
            // Each event whole: no message without its three parts.
            counted = sql(QString::fromStdString(path),
                          "SELECT count(*) FROM messages m WHERE (SELECT count(*) FROM parts p "
                          "WHERE p.message = m.id) != m.parts").toStdString();
        } catch (const EHistory &e) {
            counted = e.what();
        }
        FILE *out = std::fopen(reportPath.toUtf8().constData(), "w");
        // One value per line: messages recorded, the failure text, entries listed on reopening,
        // and the count of messages missing parts.
        std::fprintf(out, "%d\n%s\n%zu\n%s\n", recorded, failure.c_str(), listed, counted.c_str());
        std::fclose(out);
        return 0;
    });
    if (status == 77)
        QSKIP("cannot mount a tmpfs here (not root)");
    QCOMPARE(status, 0);
    QFile report(reportPath);
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(report.readAll()).split('\n');
    // Four lines, each ending in a newline, split into five pieces, the last one empty.
    QCOMPARE(lines.size(), 5);
    const int recorded = lines[0].toInt();
    QVERIFY2(recorded > 2, qPrintable(lines[0]));
    // The failure names the file and says why; the full tmpfs and the file-size limit give
    // different reasons.
    QVERIFY2(lines[1].startsWith(QString::fromStdString(path) + ": cannot write: "), qPrintable(lines[1]));
    QVERIFY2(lines[1].contains(tinyDisk ? "disk is full" : "the system refused a write"), qPrintable(lines[1]));
    // Every event that was recorded is there; the one in flight is not.
    QCOMPARE(lines[2].toInt(), recorded);
    QCOMPARE(lines[3], QStringLiteral("0"));
}

// The file is created here first, so both children open an existing history instead of both making
// the schema. One child records 200 sent messages; the other records 200 received messages, each
// with its own time and text, and 200 reports. A child exits 1 if any open or record throws, so a
// record lost to the other process's lock fails the test.
void TestHistory::twoProcessesWriteAtOnce()
{
    // A watch recording what it reads while a send records what it sent.
    const QString path = file(QStringLiteral("shared.sqlite"));
    { THistory h(path.toStdString()); }
    const auto writer = [&](bool sending) {
        // The inner lambda copies sending and takes path by reference; after fork each child has
        // its own copy of this memory, so the reference stays good.
        return [&, sending] {
            try {
                THistory h(path.toStdString());
                for (int i = 0; i < 200; ++i) {
                    if (sending) {
                        h.RecordSent(sent("333", {i % 256}));
                    } else {
                        h.RecordReceived(received("+15550100123", isoIn(-i), "number " + std::to_string(i)));
                        h.RecordReport(report("333", i % 256));
                    }
                }
            } catch (const EHistory &) {
                return 1;
            }
            return 0;
        };
    };
    const pid_t first = ::fork();
    if (first == 0)
        ::_exit(writer(true)());
    const pid_t second = ::fork();
    if (second == 0)
        ::_exit(writer(false)());
    int a = 0, b = 0;
    ::waitpid(first, &a, 0);
    ::waitpid(second, &b, 0);
    QVERIFY(WIFEXITED(a) && WEXITSTATUS(a) == 0);
    QVERIFY(WIFEXITED(b) && WEXITSTATUS(b) == 0);
    THistory h(path.toStdString());
    // Reports are not entries: 200 sent plus 200 received make 400, and every report is kept,
    // matched or not, making 200 rows.
    QCOMPARE(all(h).size(), std::size_t(400));
    QCOMPARE(sql(path, "SELECT count(*) FROM reports"), QStringLiteral("200"));
}

// Two reports, one per part, make the two-part message delivered at the later discharge time. In
// text the entries come newest first: a header line, then the text with two spaces before each of
// its lines, so a text with a newline shows as two indented lines; a single part reads "1 part".
void TestHistory::historyCommandPrints()
{
    QTemporaryDir d;
    const QString path = d.filePath(QStringLiteral("h.sqlite"));
    {
        THistory h(path.toStdString());
        h.RecordReceived(received("+447700900123", "2026-12-16T09:00:00+01:00", "Are we\nstill on?"));
        TSentMessage m = sent("447700900123", {17, 18}, "2026-12-16T10:14:58+01:00");
        m.port = "/dev/ttyUSB0";
        h.RecordSent(m);
        h.RecordReport(report("+447700900123", 17, 0, "2026-12-16T10:15:01+01:00"));
        h.RecordReport(report("+447700900123", 18, 0, "2026-12-16T10:15:02+01:00"));
    }
    const Run text = vorsms({"history", "--history", path});
    QCOMPARE(text.code, 0);
    QCOMPARE(text.out, (QStringList{
                           "2026-12-16T10:14:58+01:00 sent to 447700900123 via /dev/ttyUSB0, gsm, 2 parts ref=17,18: "
                           "delivered 2026-12-16T10:15:02+01:00",
                           "  Meeting moved to 10",
                           "2026-12-16T09:00:00+01:00 received from +447700900123, gsm, 1 part",
                           "  Are we",
                           "  still on?",
                       }));
    // The file by the variable, the newest one only, as JSON.
    const Run json = vorsms({"history", "--json", "--limit", "1"}, {"VORSMS_HISTORY=" + path});
    QCOMPARE(json.code, 0);
    QCOMPARE(json.out.size(), 1);
    const QJsonObject o = QJsonDocument::fromJson(json.out[0].toUtf8()).object();
    QCOMPARE(o["kind"].toString(), QStringLiteral("sent"));
    QCOMPARE(o["time"].toString(), QStringLiteral("2026-12-16T10:14:58+01:00"));
    QCOMPARE(o["to"].toString(), QStringLiteral("447700900123"));
    QCOMPARE(o["port"].toString(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(o["references"].toVariant().toList(), (QVariantList{17, 18}));
    QCOMPARE(o["state"].toString(), QStringLiteral("delivered 2026-12-16T10:15:02+01:00"));
    QCOMPARE(o["parts"].toInt(), 2);
    QCOMPARE(o["text"].toString(), QStringLiteral("Meeting moved to 10"));
    // The default file under XDG_DATA_HOME, created private on first use.
    const Run fresh = vorsms({"history"}, {"XDG_DATA_HOME=" + d.filePath("data"), "VORSMS_HISTORY="});
    QCOMPARE(fresh.code, 0);
    QVERIFY(fresh.out.isEmpty());
    QCOMPARE(mode(d.filePath("data/vorsend/history.sqlite")), 0600);
    QCOMPARE(mode(d.filePath("data/vorsend")), 0700);
    // A --since that is not a date is a usage error: exit code 2 with the value quoted.
    const Run badDate = vorsms({"history", "--history", path, "--since", "yesterday"});
    QCOMPARE(badDate.code, 2);
    QVERIFY2(badDate.err.contains("invalid date 'yesterday'"), qPrintable(badDate.err));
}

// Each send gets a simulated phone of its own with the given options, all writing into one
// history. With "--refuse 2=N" the second submission is refused with error N: in the first send
// the message to 222, in the second the second part of the 400-letter text, which takes three
// parts of at most 153 GSM characters. The phone answering after 3 s meets a wait of 1 s, and the
// one that never prompts meets the 10 s prompt wait.
void TestHistory::sendRecordsWhatBecameOfEachPart()
{
    QTemporaryDir d;
    const QString path = d.filePath(QStringLiteral("sent.sqlite"));
    const QString three(400, QLatin1Char('a'));
    const auto send = [&](const QStringList &phoneArgs, const QStringList &sendArgs) {
        SimphoneProcess phone(phoneArgs);
        QVERIFY(!phone.path().isEmpty());
        vorsms(QStringList{"send", "-q", "--no-signature", "--history", path, "--port", phone.path()} + sendArgs);
    };
    // 222's message refused, and the second part of 333's.
    send({"--refuse", "2=330"}, {"--to", "111", "--to", "222", "hi"});
    send({"--refuse", "2=38"}, {"--to", "333", three});
    send({"--result-delay", "3000"}, {"--wait", "1", "--to", "444", "slow"});
    send({"--no-prompt"}, {"--to", "555", "no prompt"});
    QMap<QString, QString> states;
    const Run r = vorsms({"history", "--json", "--history", path});
    QCOMPARE(r.code, 0);
    for (const QString &line : r.out) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        // Keyed by recipient: every send goes to numbers of its own, so no state is overwritten.
        states[o["to"].toString()] = o["state"].toString();
    }
    // A message of one part fails without naming a part, while the three-part one names part 2 of
    // 3.
    QCOMPARE(states, (QMap<QString, QString>{
                         {"111", "no report yet"},
                         {"222", "failed: +CMS ERROR 330 (SMSC address unknown)"},
                         {"333", "failed: part 2 of 3: +CMS ERROR 38 (network out of order)"},
                         {"444", "failed: no answer within 1 s (it may or may not have been sent)"},
                         {"555", "failed: not sent: the phone did not ask for the message within 10 s "
                                 "(the command was cancelled)"},
                     }));
    // As values: the phone's line kept, each wait that ran out.
    const char *const failed = "SELECT group_concat(m.peer || ' ' || p.number || ' ' || p.outcome || ' ' || "
                               "ifnull(p.error_kind, '-') || ' ' || ifnull(p.error_code, '-') || ' ' || "
                               "ifnull(p.waited_ms, '-') || ' ' || ifnull(p.detail, '-'), '; ') FROM "
                               "(SELECT * FROM parts ORDER BY message, number) p JOIN messages m ON m.id = p.message "
                               "WHERE p.outcome != 'sent'";
    // The phone's own line is kept in detail beside the code, and the waits that ran out are kept
    // in milliseconds: 1 s as 1000, 10 s as 10000.
    QCOMPARE(sql(path, failed), QStringLiteral("222 1 refused cms error 330 - +CMS ERROR: 330; "
                                               "333 2 refused cms error 38 - +CMS ERROR: 38; "
                                               "444 1 no answer - - 1000 -; 555 1 no prompt - - 10000 -"));
}

// Listing reads the simulated inbox and records each received message; the JSON lines of kind
// received without an error field are counted, and at least five are expected. Listing again must
// add no rows, so the history ends with exactly as many entries as the first list showed. The
// UCS-2 message must keep its text, encoding and time with its own +03:00 offset.
void TestHistory::listRecordsWhatItReads()
{
    SimphoneProcess phone({"--profile", "instant", "--inbox", INBOX_SAMPLE});
    QVERIFY(!phone.path().isEmpty());
    const QString path = file(QStringLiteral("list.sqlite"));
    const Run first = vorsms({"list", "--port", phone.path(), "--history", path, "--json"});
    QCOMPARE(first.code, 0);
    int receivedListed = 0;
    for (const QString &line : first.out) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        receivedListed += o["kind"].toString() == QLatin1String("received") && !o.contains("error");
    }
    QVERIFY(receivedListed >= 5);
    // Listed again: the same messages, no new rows.
    QCOMPARE(vorsms({"list", "--port", phone.path(), "--history", path}).code, 0);
    THistory h(path.toStdString());
    const auto entries = all(h);
    QCOMPARE(int(entries.size()), receivedListed);
    bool cyrillic = false;
    for (const THistoryEntry &e : entries)
        cyrillic |= e.peer == "+79161234567" && e.text == "Привет, мир!" && e.encoding == "ucs2" &&
                    e.time == "2024-03-05T16:07:09+03:00";
    QVERIFY(cyrillic);
    // With --no-history nothing is opened: a broken file in the variable does not matter.
    QFile broken(file(QStringLiteral("broken.sqlite")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(4096, 'x'));
    broken.close();
    // VORSMS_HISTORY names a file of 4096 'x' bytes; the list must still succeed.
    QCOMPARE(vorsms({"list", "--port", phone.path(), "--no-history"}, {"VORSMS_HISTORY=" + broken.fileName()}).code,
             0);
}

// The file begins like an SQLite file and then holds only filler bytes. The list must stop with
// code 2 before any output, and the phone, once hung up, must have seen no AT command at all: the
// history is opened and checked before the port is used.
void TestHistory::listStopsOnABadHistory()
{
    SimphoneProcess phone({"--profile", "instant", "--inbox", INBOX_SAMPLE});
    QVERIFY(!phone.path().isEmpty());
    const QString path = file(QStringLiteral("corrupt.sqlite"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("SQLite format 3").append(QByteArray(4000, '\x7f')));
    f.close();
    const Run r = vorsms({"list", "--port", phone.path(), "--history", path});
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.startsWith("vorsms: " + path + " is not a message history"), qPrintable(r.err));
    phone.hangUp();
    QVERIFY2(!phone.log().contains(QLatin1String("AT")), qPrintable(phone.log()));
}

// A message is recorded as being sent before its PDU goes out, and what
// became of it once the phone answered; one never answered for stays not
// known either way.
void TestHistory::notKnownWhetherSent()
{
    // Both parts start with reference -1 and an empty outcome, as before the phone answered.
    // RecordSending returns the row's id, which RecordOutcome later uses to write what became of
    // that very message; the message to 444 never gets an outcome. Once the outcome gives
    // references 17 and 18, the two reports for +333 match and the message is delivered, the list
    // holding 444 first and 333 last.
    THistory h(file(QStringLiteral("sending.sqlite")).toStdString());
    TSentMessage m = sent("333", {-1, -1});
    for (THistoryPart &p : m.parts)
        p.outcome = TPartOutcome{};
    const std::int64_t answered = h.RecordSending(m);
    h.RecordSending(sent("444", {-1}));  // killed here
    QCOMPARE(words(all(h).front()), std::string("not known whether sent"));
    QCOMPARE(words(all(h).back()), std::string("not known whether sent"));
    h.RecordOutcome(answered, sent("333", {17, 18}));
    QVERIFY(h.RecordReport(report("+333", 17)));
    QVERIFY(h.RecordReport(report("+333", 18)));
    const std::vector<THistoryEntry> entries = all(h);
    QCOMPARE(entries.size(), std::size_t(2));
    QCOMPARE(words(entries.back()), std::string("delivered 2026-12-16T10:15:02+01:00"));
    QCOMPARE(entries.back().references, (std::vector<int>{17, 18}));
    QCOMPARE(words(entries.front()), std::string("not known whether sent"));
}

// A history this user may read and not write (a copy, a backup) is read as
// it is; a command that records refuses it as before.
void TestHistory::readOnlyFileRead()
{
    // The file is made 0444 inside a 0555 folder, and the temporary folder 0755 so the user nobody
    // can reach it. Opened with TAccess::Read the history lists its one message; opened as usual,
    // to record, it fails with a message naming the file. The child returns both results as two
    // lines, and ro is made writable again so the folder can be removed.
    QTemporaryDir d;
    const QString folder = d.filePath(QStringLiteral("ro"));
    QVERIFY(QDir().mkdir(folder));
    const QString kept = folder + "/kept.sqlite";
    {
        THistory h(kept.toStdString());
        h.RecordSent(sent("333", {5}));
    }
    ::chmod(kept.toUtf8().constData(), 0444);
    ::chmod(folder.toUtf8().constData(), 0555);
    ::chmod(d.path().toUtf8().constData(), 0755);
    const auto child = RunWithFewerRights(FewerRights::Nobody, [&] {
        std::string out;
        try {
            THistory h(kept.toStdString(), THistory::TAccess::Read);
            out = std::to_string(all(h).size()) + " " + words(all(h).front());
        } catch (const EHistory &e) {
            out = e.what();
        }
        try {
            THistory h(kept.toStdString());
            out += "\nopened to record";
        } catch (const EHistory &e) {
            out += "\n" + std::string(e.what());
        }
        return out;
    });
    ::chmod(folder.toUtf8().constData(), 0755);
    if (!child)
        QSKIP("cannot give up root's rights here");
    QVERIFY(child->exitedCleanly);
    const QStringList got = QString::fromStdString(child->text).split('\n');
    QCOMPARE(got.size(), 2);
    QCOMPARE(got[0], QStringLiteral("1 no report yet"));
    QVERIFY2(got[1].startsWith(kept + ": "), qPrintable(got[1]));
}

// Pages in the middle of the file overwritten: the send says so and writes
// nothing to the phone, before it would have recorded into it.
void TestHistory::sendStopsOnADamagedHistory()
{
    // 400 messages of 300 letters make a file of more than 16 blocks of 4096 bytes, and closing
    // the history lets SQLite move the WAL's content into the main file. Three blocks from the
    // middle, at a multiple of 4096, are overwritten with 0x55 bytes: for a file of 1,000,000
    // bytes the write starts at 499,712. The send must then stop with code 2, print nothing and
    // send no AT command.
    const QString path = file(QStringLiteral("damaged.sqlite"));
    {
        THistory h(path.toStdString());
        for (int i = 0; i < 400; ++i) {
            TSentMessage m = sent("333", {i % 256});
            m.text = std::string(300, char('a' + i % 26));
            h.RecordSent(m);
        }
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    QVERIFY(size > 16 * 4096);
    QVERIFY(f.seek((size / 2) / 4096 * 4096));
    f.write(QByteArray(3 * 4096, '\x55'));
    f.close();
    SimphoneProcess phone({"--profile", "instant"});
    QVERIFY(!phone.path().isEmpty());
    const Run r = vorsms({"send", "--port", phone.path(), "--history", path, "--to", "333", "hi"});
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.startsWith("vorsms: " + path + " is not a message history"), qPrintable(r.err));
    phone.hangUp();
    QVERIFY2(!phone.log().contains(QLatin1String("AT")), qPrintable(phone.log()));
}

// The history takes the file and then refuses a record: before a message
// is written (the send stops there: 2 when nothing went out), or after the
// phone took it (said, and 3: sent, not recorded; never 0).
void TestHistory::historyRefusingARecord_data()
{
    // The intent is recorded by inserting the parts before a message goes out and the outcome by
    // updating them afterwards, so a trigger on INSERT refuses the first and one on UPDATE the
    // second. The expected output is a pattern in which \d+ stands for the references the phone
    // gave.
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("submitted");  // messages the phone got
    QTest::newRow("the intent refused: nothing sent")
        << "BEFORE INSERT ON parts" << 2 << "333 failed: not sent\n444 failed: not sent\n"
        << "the message to 333 and those after it were not sent" << 0;
    QTest::newRow("the outcome refused after the send")
        << "BEFORE UPDATE ON parts" << 3 << "333 sent ref=\\d+\n444 sent ref=\\d+\n"
        << "the message to 444 is not recorded" << 2;
}

void TestHistory::historyRefusingARecord()
{
    // The file name carries the expected code so the two rows do not share a file in dir_. The
    // history is created and closed first, then a trigger makes every matching write fail through
    // RAISE(ABORT), whose message must reach standard error. Standard output is matched whole by
    // the anchored pattern, and the phone's log shows AT+CMGS= only when a message was submitted.
    QFETCH(QString, trigger);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, submitted);
    const QString path = file("refusing-" + QString::number(code) + ".sqlite");
    { THistory h(path.toStdString()); }
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    const QByteArray sqlText = "CREATE TRIGGER refuse " + trigger.toUtf8() +
                               " BEGIN SELECT RAISE(ABORT, 'the disk is full (as the test says)'); END";
    QCOMPARE(sqlite3_exec(db, sqlText.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    SimphoneProcess phone({"--profile", "instant"});
    QVERIFY(!phone.path().isEmpty());
    const Run r = vorsms({"send", "--port", phone.path(), "--history", path, "--to", "333", "--to", "444", "hi"});
    QCOMPARE(r.code, code);
    QVERIFY2(QRegularExpression("^" + out + "$").match(QString::fromUtf8(r.raw)).hasMatch(), r.raw.constData());
    QVERIFY2(r.err.contains(err) && r.err.contains("the disk is full"), qPrintable(r.err));
    phone.hangUp();
    QCOMPARE(phone.log().contains(QLatin1String("AT+CMGS=")), submitted > 0);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which the QProcess runs need,
// without any GUI.
QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
