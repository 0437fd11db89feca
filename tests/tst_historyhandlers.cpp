// The history's record of the program watch --exec runs (schema version 4):
// a message or report handed on once, the jobs a next start takes up (its
// own port's, not handled, tries left) with what they were handed, the
// state vorsms history shows, and a file of version 3 brought up with every
// row kept.
#include "history.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

TReceivedMessage received(const std::string &text)
{
    TReceivedMessage m;
    m.sender = "+15551234567";
    m.centreTime = "2026-12-16T10:15:02+01:00";
    m.text = text;
    m.encoding = "gsm";
    return m;
}

THandlerJob messageJob(const std::string &text, const std::string &port = "/dev/ttyUSB0")
{
    THandlerJob job;
    job.kind = THandlerJob::TKind::Message;
    job.port = port;
    job.peer = "+15551234567";
    job.time = "2026-12-16T10:15:02+01:00";
    job.text = text;
    job.input = "{\"type\":\"message\",\"text\":\"" + text + "\"}";
    return job;
}

TDeliveryReport report()
{
    TDeliveryReport r;
    r.recipient = "+447700900123";
    r.reference = 17;
    r.centreTime = "2026-12-16T10:15:00+01:00";
    r.dischargeTime = "2026-12-16T10:15:09+01:00";
    r.statusText = "received by the recipient";
    r.delivered = true;
    return r;
}

// The handler words of the received message with this text, as List gives them.
std::string handlerOf(const THistory &h, const std::string &text)
{
    for (const THistoryEntry &e : h.List(THistoryFilter{"", "", "", 0}))
        if (e.text == text)
            return e.handler;
    return "(no entry)";
}

bool exec(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    const bool ok = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

int userVersion(const std::string &path)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    int version = -1;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return version;
}

}  // namespace

class TestHistoryHandlers : public QObject {
    Q_OBJECT
private slots:
    void handedOnOnce();
    void nextStartTakesUpWhatIsOpen();
    void versionThreeBroughtUp();

private:
    QTemporaryDir dir_;
    std::string file(const char *name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }
};

// A message read again (a listing at the next start) is not run again; a
// report is tied to its own row, the sent message it is on shows its state.
void TestHistoryHandlers::handedOnOnce()
{
    THistory h(file("once.sqlite"));
    h.RecordReceived(received("hello"));
    const std::int64_t id = h.RecordHandlerWaiting(messageJob("hello"), nullptr);
    QVERIFY(id > 0);
    QCOMPARE(h.RecordHandlerWaiting(messageJob("hello"), nullptr), std::int64_t(0));
    QCOMPARE(handlerOf(h, "hello"), std::string("handler waiting"));
    h.RecordHandlerEnd(id, {THandlerEnd::TKind::Handled, 0});
    QCOMPARE(handlerOf(h, "hello"), std::string("handled"));
    QCOMPARE(h.RecordHandlerWaiting(messageJob("hello"), nullptr), std::int64_t(0));

    TSentMessage sent;
    sent.time = "2026-12-16T10:14:58+01:00";
    sent.port = "/dev/ttyUSB0";
    sent.recipient = "+447700900123";
    sent.text = "are you there";
    sent.encoding = "gsm";
    sent.parts = {THistoryPart{1, 17, {TSubmitOutcome::TKind::Sent, {}, 0, {}}}};
    h.RecordSent(sent);
    QVERIFY(h.RecordReport(report()));
    THandlerJob job;
    job.kind = THandlerJob::TKind::Report;
    job.port = "/dev/ttyUSB0";
    job.peer = report().recipient;
    const TDeliveryReport r = report();
    const std::int64_t reportJob = h.RecordHandlerWaiting(job, &r);
    QVERIFY(reportJob > 0);
    QCOMPARE(h.RecordHandlerWaiting(job, &r), std::int64_t(0));
    h.RecordHandlerEnd(reportJob, {THandlerEnd::TKind::Exit, 3});
    QCOMPARE(handlerOf(h, "are you there"), std::string("handler failed: exit 3"));
}

// Open: this port's, not handled, fewer than three tries; oldest first, as
// they were handed, with the tries so far.
void TestHistoryHandlers::nextStartTakesUpWhatIsOpen()
{
    THistory h(file("open.sqlite"));
    for (const char *text : {"handled", "failed once", "timed out thrice", "never run", "other port"})
        h.RecordReceived(received(text));
    const std::int64_t handled = h.RecordHandlerWaiting(messageJob("handled"), nullptr);
    const std::int64_t once = h.RecordHandlerWaiting(messageJob("failed once"), nullptr);
    const std::int64_t thrice = h.RecordHandlerWaiting(messageJob("timed out thrice"), nullptr);
    const std::int64_t never = h.RecordHandlerWaiting(messageJob("never run"), nullptr);
    h.RecordHandlerWaiting(messageJob("other port", "/dev/ttyACM0"), nullptr);
    h.RecordHandlerEnd(handled, {THandlerEnd::TKind::Handled, 0});
    h.RecordHandlerEnd(once, {THandlerEnd::TKind::Exit, 3});
    for (int i = 0; i < THistory::MostHandlerTries; ++i)
        h.RecordHandlerEnd(thrice, {THandlerEnd::TKind::TimedOut, 0});

    const std::vector<THandlerJob> open = h.OpenHandlers("/dev/ttyUSB0");
    QCOMPARE(open.size(), std::size_t(2));
    QCOMPARE(open[0].id, once);
    QCOMPARE(open[0].tries, 1);
    QCOMPARE(open[0].input, messageJob("failed once").input);
    QCOMPARE(open[0].text, std::string("failed once"));
    QCOMPARE(open[0].peer, std::string("+15551234567"));
    QCOMPARE(open[1].id, never);
    QCOMPARE(open[1].tries, 0);
    QCOMPARE(h.OpenHandlers("/dev/ttyACM0").size(), std::size_t(1));

    QCOMPARE(handlerOf(h, "failed once"), std::string("handler failed: exit 3"));
    QCOMPARE(handlerOf(h, "timed out thrice"), std::string("handler timed out, given up after 3 tries"));
    QCOMPARE(handlerOf(h, "never run"), std::string("handler waiting"));
}

// A file of version 3 (the same tables without handlers) keeps its rows,
// none of them with a handler, and its messages can be handed on after.
void TestHistoryHandlers::versionThreeBroughtUp()
{
    const std::string path = file("v3.sqlite");
    {
        THistory h(path);
        h.RecordReceived(received("before"));
        h.RecordReceived(received("also before"));
    }
    QVERIFY(exec(QString::fromStdString(path), "DROP TABLE handlers; PRAGMA user_version = 3;"));
    QCOMPARE(userVersion(path), 3);
    THistory h(path);
    QCOMPARE(userVersion(path), 4);
    const std::vector<THistoryEntry> entries = h.List(THistoryFilter{"", "", "", 0});
    QCOMPARE(entries.size(), std::size_t(2));
    for (const THistoryEntry &e : entries)
        QCOMPARE(e.handler, std::string());
    QVERIFY(h.RecordHandlerWaiting(messageJob("before"), nullptr) > 0);
    QCOMPARE(handlerOf(h, "before"), std::string("handler waiting"));
}

QTEST_GUILESS_MAIN(TestHistoryHandlers)
#include "tst_historyhandlers.moc"
