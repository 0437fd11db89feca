#include "history.h"

#include "historyoutcomes.h"
#include "historypath.h"
#include "historyschema.h"
#include "historysql.h"
#include "historytime.h"
#include "numberrule.h"
#include "receivedgaps.h"

#include <sqlite3.h>
#include <unistd.h>

#include <optional>

namespace {

// A peer writing at the same time holds the lock for one event's few
// statements; five seconds is a peer that hangs, not one that is busy.
constexpr int BusyMilliseconds = 5000;

std::int64_t sortTime(const std::string &time)
{
    if (const auto seconds = IsoEpoch(time))
        return *seconds;
    return IsoEpoch(IsoNow()).value_or(0);
}

// What became of a sent message, from each part's outcome and the report
// that decides it (the newest final one, else the newest): the first part
// not sent, else the first part refused by the network, else the first
// still being tried, else one without a report, else delivered.
class TSentStateOfParts {
public:
    void Part(int number, const TPartOutcome &outcome)
    {
        if (outcome.kind == TSubmitOutcome::TKind::Pending) {
            notKnown_ = notKnown_ || !failed_;
            return;
        }
        if (outcome.kind != TSubmitOutcome::TKind::Sent && !failed_) {
            failed_ = true;
            state_.failedPart = number;
            state_.failure = outcome;
        }
    }
    void NoReport() { waiting_ = true; }
    void Report(bool delivered, bool final, int status, const std::string &words, const std::string &discharged)
    {
        if (!final) {
            if (!trying_)
                trying_ = TReport{status, words, discharged};
        } else if (!delivered) {
            if (!refused_)
                refused_ = TReport{status, words, discharged};
        } else if (discharged > lastDelivered_) {
            lastDelivered_ = discharged;
        }
    }
    TSentState State() const
    {
        using K = TSentState::TKind;
        TSentState state = state_;
        if (failed_ && !notKnown_) {
            state.kind = K::Failed;
        } else if (notKnown_) {
            state.kind = K::NotKnown;
        } else if (refused_ || trying_) {
            const TReport &r = refused_ ? *refused_ : *trying_;
            state.kind = refused_ ? K::NotDelivered : K::StillTrying;
            state.status = r.status;
            state.statusText = r.words;
            state.dischargeTime = r.discharged;
        } else if (waiting_) {
            state.kind = K::NoReportYet;
        } else {
            state.kind = K::Delivered;
            state.dischargeTime = lastDelivered_;
        }
        return state;
    }

private:
    struct TReport {
        int status;
        std::string words, discharged;
    };
    TSentState state_;
    bool failed_ = false;
    bool notKnown_ = false;  // a part left 'sending' before any failed
    std::optional<TReport> refused_, trying_;
    std::string lastDelivered_;
    bool waiting_ = false;
};

}  // namespace

THistory::THistory(const std::string &path) : THistory(path, TAccess::Record) {}

THistory::THistory(const std::string &path, TAccess access) : path_(path)
{
    if (access == TAccess::Read && ::access(path_.c_str(), F_OK) == 0 && ::access(path_.c_str(), W_OK) != 0) {
        openToRead();
        return;
    }
    CreatePrivateFile(path_);
    const int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    try {
        if (rc != SQLITE_OK)
            throw EHistory(SqlFailure(db_, path_, "cannot open"));
        if (sqlite3_db_readonly(db_, "main") == 1)
            throw EHistory(path_ + ": cannot open: the file is read-only");
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, BusyMilliseconds);
        RegisterHistoryFunctions(db_, path_);
        // A file that is not a database fails here, at the first read; one
        // that is not a history is left as it was, not even put in WAL mode.
        CheckIsHistory(db_, path_);
        {
            TStatement wal(db_, path_, "PRAGMA journal_mode = WAL");
            if (!wal.Step() || wal.Text(0) != "wal")
                throw EHistory(path_ + ": cannot open: the file cannot be kept in WAL mode");
        }
        // WAL loses no committed event on a power cut only with a sync per commit.
        Exec(db_, path_, "PRAGMA synchronous = FULL");
        Exec(db_, path_, "PRAGMA foreign_keys = ON");
        // The write lock at once: a folder or disk that takes no write fails
        // now, before the caller talks to the phone.
        TTransaction schema(db_, path_);
        BringSchemaUpToDate(db_, path_);
        schema.Commit();
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

// A file this user may read and not write, read as it is: nothing written,
// no WAL switch, no migration.
void THistory::openToRead()
{
    // A WAL file is read through its -shm file, which a folder this user
    // may not write cannot take: the file is then read as it is on disk,
    // as SQLite's immutable files are (it has no -wal either: the last
    // writer folded it in when it closed).
    std::string uri = "file:";
    for (const char c : path_)
        uri += c == '?' ? std::string("%3f") : c == '#' ? std::string("%23") : c == '%' ? std::string("%25")
                                                                                     : std::string(1, c);
    const std::string folder = path_.find('/') == std::string::npos ? "." : path_.substr(0, path_.rfind('/') + 1);
    if (::access(folder.c_str(), W_OK) != 0)
        uri += "?immutable=1";
    const int rc = sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                                   nullptr);
    try {
        if (rc != SQLITE_OK)
            throw EHistory(SqlFailure(db_, path_, "cannot open"));
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, BusyMilliseconds);
        RegisterHistoryFunctions(db_, path_);
        CheckIsHistory(db_, path_);
        TStatement version(db_, path_, "PRAGMA user_version");
        if (!version.Step() || version.Int(0) != HistorySchemaVersion)
            throw EHistory(path_ + ": cannot read: the file is read-only and of an older vorsms; open it once where "
                                   "it can be written to bring it up to date");
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

void THistory::Check() const
{
    TStatement check(db_, path_, "PRAGMA quick_check");
    if (!check.Step())
        throw EHistory(path_ + " is not a message history: the check of its pages gave no answer");
    const std::string first = check.Text(0);
    if (first != "ok")
        throw EHistory(path_ + " is not a message history: it is damaged (" + first + ")");
}

THistory::~THistory()
{
    sqlite3_close_v2(db_);
}

std::string THistory::DefaultPath()
{
    return DefaultHistoryPath();
}

std::int64_t THistory::RecordSent(const TSentMessage &message)
{
    TTransaction event(db_, path_);
    const std::int64_t id = insertSent(message, false);
    event.Commit();
    return id;
}

std::int64_t THistory::RecordSending(const TSentMessage &message)
{
    TTransaction event(db_, path_);
    const std::int64_t id = insertSent(message, true);
    event.Commit();
    return id;
}

void THistory::RecordOutcome(std::int64_t id, const TSentMessage &message)
{
    TTransaction event(db_, path_);
    TStatement part(db_, path_,
                    "UPDATE parts SET reference = ?3, outcome = ?4, error_kind = ?5, error_code = ?6, waited_ms = ?7, "
                    "detail = ?8 WHERE message = ?1 AND number = ?2");
    for (const THistoryPart &p : message.parts) {
        part.Reset();
        part.Bind(1, id).Bind(2, std::int64_t(p.number)).Bind(3, std::int64_t(p.reference));
        BindPartOutcome(part, 4, p.outcome);
        part.Step();
    }
    adoptReports(id, message);
    event.Commit();
}

void THistory::DropSending(std::int64_t id)
{
    TTransaction event(db_, path_);
    TStatement parts(db_, path_, "DELETE FROM parts WHERE message = ?1");
    parts.Bind(1, id).Step();
    TStatement message(db_, path_, "DELETE FROM messages WHERE id = ?1 AND kind = 'sent'");
    message.Bind(1, id).Step();
    event.Commit();
}

// The message and its parts, in the transaction under way: each part as
// the phone answered, or 'sending' before anything is written.
std::int64_t THistory::insertSent(const TSentMessage &message, bool sending)
{
    TStatement insert(db_, path_,
                      "INSERT INTO messages(kind, time, recorded, port, peer, peer_key, text, encoding, parts, "
                      "sort_time) VALUES('sent', ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    insert.Bind(1, message.time).Bind(2, IsoNow()).Bind(3, message.port).Bind(4, message.recipient);
    insert.Bind(5, NumberKey(message.recipient)).Bind(6, message.text).Bind(7, message.encoding);
    insert.Bind(8, std::int64_t(message.parts.size())).Bind(9, sortTime(message.time)).Step();
    const std::int64_t id = sqlite3_last_insert_rowid(db_);

    TStatement part(db_, path_,
                    "INSERT INTO parts(message, number, reference, outcome, error_kind, error_code, waited_ms, "
                    "detail) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    for (const THistoryPart &p : message.parts) {
        part.Reset();
        part.Bind(1, id).Bind(2, std::int64_t(p.number)).Bind(3, std::int64_t(sending ? -1 : p.reference));
        BindPartOutcome(part, 4, p.outcome);
        if (sending)
            part.Bind(4, std::string(SendingWord));
        part.Step();
    }
    if (!sending)
        adoptReports(id, message);
    return id;
}

// A report that came before this record (a watch quicker than the send
// writing it down) and after the send started is this message's.
void THistory::adoptReports(std::int64_t id, const TSentMessage &message)
{
    TStatement adopt(db_, path_,
                     "UPDATE reports SET message = ?1, part = ?2 WHERE message IS NULL AND reference = ?3 "
                     "AND recipient_key = ?4 AND recorded_time >= ?5");
    for (const THistoryPart &p : message.parts) {
        if (p.reference < 0 || p.outcome.kind != TSubmitOutcome::TKind::Sent)
            continue;
        adopt.Reset();
        adopt.Bind(1, id).Bind(2, std::int64_t(p.number)).Bind(3, std::int64_t(p.reference));
        adopt.Bind(4, NumberKey(message.recipient)).Bind(5, sortTime(message.time)).Step();
    }
}

bool THistory::RecordReport(const TDeliveryReport &report)
{
    const std::string key = NumberKey(report.recipient);
    const std::string now = IsoNow();
    TTransaction event(db_, path_);
    // Newest first along the reference's index: the walk stops at the first
    // message to that number, which is almost always among the last sent.
    TStatement match(db_, path_,
                     "SELECT p.message, p.number FROM parts p JOIN messages m ON m.id = p.message "
                     "WHERE p.reference = ?1 AND p.outcome = 'sent' AND m.kind = 'sent' AND m.peer_key = ?2 "
                     "ORDER BY p.message DESC LIMIT 1");
    match.Bind(1, std::int64_t(report.reference)).Bind(2, key);
    const bool matched = match.Step();
    TStatement insert(db_, path_,
                      "INSERT INTO reports(message, part, recorded, recorded_time, recipient, recipient_key, "
                      "reference, centre_time, discharge_time, status, status_text, delivered, final) "
                      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    if (matched)
        insert.Bind(1, match.Int(0)).Bind(2, match.Int(1));
    else
        insert.BindNull(1).BindNull(2);
    insert.Bind(3, now).Bind(4, sortTime(now)).Bind(5, report.recipient).Bind(6, key);
    insert.Bind(7, std::int64_t(report.reference)).Bind(8, report.centreTime).Bind(9, report.dischargeTime);
    insert.Bind(10, std::int64_t(report.status)).Bind(11, report.statusText);
    insert.Bind(12, std::int64_t(report.delivered)).Bind(13, std::int64_t(report.final)).Step();
    event.Commit();
    return matched;
}

void THistory::RecordReceived(const TReceivedMessage &message)
{
    TTransaction event(db_, path_);
    if (holdsReceived(message))
        return;
    const std::optional<std::int64_t> gapped = rowWithGaps(message);
    if (gapped) {
        TStatement update(db_, path_,
                          "UPDATE messages SET time = ?1, centre = ?2, text = ?3, encoding = ?4, sort_time = ?5 "
                          "WHERE id = ?6");
        update.Bind(1, message.centreTime).Bind(2, message.centre).Bind(3, message.text).Bind(4, message.encoding);
        update.Bind(5, sortTime(message.centreTime)).Bind(6, *gapped).Step();
        event.Commit();
        return;
    }
    TStatement insert(db_, path_,
                      "INSERT OR IGNORE INTO messages(kind, time, recorded, peer, peer_key, centre, text, "
                      "encoding, parts, sort_time) VALUES('received', ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    insert.Bind(1, message.centreTime).Bind(2, IsoNow()).Bind(3, message.sender).Bind(4, NumberKey(message.sender));
    insert.Bind(5, message.centre).Bind(6, message.text).Bind(7, message.encoding);
    insert.Bind(8, std::int64_t(message.parts)).Bind(9, sortTime(message.centreTime)).Step();
    event.Commit();
}

bool THistory::HoldsReceived(const TReceivedMessage &message) const
{
    TTransaction snapshot(db_, path_, TTransaction::TKind::Read);
    return holdsReceived(message);
}

bool THistory::holdsReceived(const TReceivedMessage &message) const
{
    TStatement row(db_, path_,
                   "SELECT 1 FROM messages WHERE kind = 'received' AND peer = ?1 AND time = ?2 AND text = ?3");
    row.Bind(1, message.sender).Bind(2, message.centreTime).Bind(3, message.text);
    return row.Step();
}

std::optional<std::int64_t> THistory::rowWithGaps(const TReceivedMessage &message) const
{
    if (message.partTexts.size() < 2)
        return std::nullopt;
    TStatement rows(db_, path_,
                    "SELECT id, text FROM messages WHERE kind = 'received' AND peer = ?1 AND parts = ?2 "
                    "AND instr(text, ' missing]') > 0 ORDER BY id DESC");
    rows.Bind(1, message.sender).Bind(2, std::int64_t(message.parts));
    while (rows.Step())
        if (FitsWithGaps(rows.Text(1), message.partTexts))
            return rows.Int(0);
    return std::nullopt;
}

std::vector<THistoryEntry> THistory::List(const THistoryFilter &filter) const
{
    std::int64_t since = 0;
    if (!filter.since.empty()) {
        const auto seconds = IsoEpoch(filter.since);
        if (!seconds)
            throw EHistory("invalid date '" + filter.since + "': give 2026-12-16 or 2026-12-16T10:15:00+01:00");
        since = *seconds;
    }
    // Fixed texts only; every value a parameter.
    std::string sql = "SELECT id, kind, time, port, peer, text, encoding, parts FROM messages WHERE sort_time >= ?1";
    if (!filter.to.empty() && !filter.from.empty())
        sql += " AND ((kind = 'sent' AND peer_key = ?2) OR (kind = 'received' AND peer_key = ?3))";
    else if (!filter.to.empty())
        sql += " AND kind = 'sent' AND peer_key = ?2";
    else if (!filter.from.empty())
        sql += " AND kind = 'received' AND peer_key = ?3";
    sql += " ORDER BY sort_time DESC, id DESC LIMIT ?4";

    // One read transaction, so the rows and their parts are of one moment.
    TTransaction snapshot(db_, path_, TTransaction::TKind::Read);
    TStatement rows(db_, path_, sql.c_str());
    rows.Bind(1, since).Bind(4, filter.limit > 0 ? std::int64_t(filter.limit) : std::int64_t(-1));
    if (!filter.to.empty())
        rows.Bind(2, NumberKey(filter.to));
    if (!filter.from.empty())
        rows.Bind(3, NumberKey(filter.from));
    TStatement parts(db_, path_,
                     "SELECT p.number, p.reference, r.id IS NULL, r.delivered, r.final, r.status, r.status_text, "
                     "r.discharge_time, p.outcome, p.error_kind, p.error_code, p.waited_ms, p.detail "
                     "FROM parts p LEFT JOIN reports r ON r.id = "
                     "(SELECT id FROM reports WHERE message = p.message AND part = p.number "
                     "ORDER BY final DESC, id DESC LIMIT 1) WHERE p.message = ?1 ORDER BY p.number");
    std::vector<THistoryEntry> out;
    while (rows.Step()) {
        THistoryEntry e;
        e.kind = rows.Text(1);
        e.time = rows.Text(2);
        e.port = rows.Text(3);
        e.peer = rows.Text(4);
        e.text = rows.Text(5);
        e.encoding = rows.Text(6);
        e.parts = int(rows.Int(7));
        if (e.kind == "sent") {
            TSentStateOfParts state;
            parts.Reset();
            parts.Bind(1, rows.Int(0));
            while (parts.Step()) {
                e.references.push_back(int(parts.Int(1)));
                state.Part(int(parts.Int(0)), ReadPartOutcome(parts, 8, path_));
                if (parts.Int(2))
                    state.NoReport();
                else
                    state.Report(parts.Int(3) != 0, parts.Int(4) != 0, int(parts.Int(5)), parts.Text(6), parts.Text(7));
            }
            e.state = state.State();
        }
        e.handler = handlerOf(rows.Int(0), e.kind == "sent");
        out.push_back(std::move(e));
    }
    return out;
}
