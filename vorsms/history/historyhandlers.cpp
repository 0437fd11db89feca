// The handlers table (schema version 4): what became of the program a watch
// runs for each message and report it reads.
#include "history.h"

#include "historysql.h"
#include "historytime.h"

#include <sqlite3.h>

#include <optional>

namespace {

// Gives the word that the state CHECK of the handlers table allows for each kind of end. 'waiting'
// never comes from here, because only RecordHandlerWaiting writes it. The return after the switch
// covers a value outside the listed enumerators.
const char *stateName(THandlerEnd::TKind kind)
{
    using K = THandlerEnd::TKind;
    switch (kind) {
    case K::Handled: return "handled";
    case K::Exit: return "exit";
    case K::Signal: return "signal";
    case K::TimedOut: return "timed out";
    case K::NotStarted: return "not started";
    }
    return "exit";
}

// Every kind except Report is stored as 'message', which matches the kind CHECK of the table.
const char *kindName(THandlerJob::TKind kind) { return kind == THandlerJob::TKind::Report ? "report" : "message"; }

}  // namespace

// Turns a handler row's state into the words shown with a message. For example, state "exit" with
// exitCode 3, tries 3 and mostTries 3 gives "handler failed: exit 3, given up after 3 tries". A
// state it does not know gives an empty string, which is the same as handlerOf finding no row.
std::string HandlerWords(const std::string &state, int exitCode, int tries, int mostTries)
{
    std::string words;
    // Returns at once, so a handled row never gets the "given up" ending, whatever its tries.
    if (state == "handled")
        return "handled";
    if (state == "waiting")
        words = "handler waiting";
    else if (state == "exit")
        words = "handler failed: exit " + std::to_string(exitCode);
    else if (state == "signal")
        words = "handler failed: ended by a signal";
    else if (state == "timed out")
        words = "handler timed out";
    else if (state == "not started")
        words = "handler failed: cannot be started";
    else
        return std::string();
    // A waiting row is never called given up, since only ended tries count. The test tries >=
    // mostTries is the opposite of the OpenHandlers filter, so a row shown as given up is exactly
    // one that OpenHandlers no longer returns.
    if (state != "waiting" && tries >= mostTries)
        words += ", given up after " + std::to_string(tries) + " tries";
    return words;
}

std::int64_t THistory::RecordHandlerWaiting(const THandlerJob &job, const TDeliveryReport *report)
{
    TTransaction event(db_, path_);
    std::optional<std::int64_t> row;
    if (job.kind == THandlerJob::TKind::Message) {
        // A received message is found by peer, time and text. These are the columns of the
        // received_once unique index, so at most one row matches.
        TStatement find(db_, path_,
                        "SELECT id FROM messages WHERE kind = 'received' AND peer = ?1 AND time = ?2 AND text = ?3");
        find.Bind(1, job.peer).Bind(2, job.time).Bind(3, job.text);
        if (find.Step())
            row = find.Int(0);
    } else if (report) {
        // For a report, max(id) takes the newest matching row. max() over no rows still yields one
        // row holding NULL, hence the IsNull check.
        TStatement find(db_, path_,
                        "SELECT max(id) FROM reports WHERE recipient = ?1 AND reference = ?2 AND discharge_time = ?3 "
                        "AND status = ?4");
        find.Bind(1, report->recipient).Bind(2, std::int64_t(report->reference)).Bind(3, report->dischargeTime);
        find.Bind(4, std::int64_t(report->status));
        if (find.Step() && !find.IsNull(0))
            row = find.Int(0);
    }
    // The message and report columns are UNIQUE, so a second row for the same message or report
    // would be refused; returning 0 tells the caller that it was already handed on. When no row
    // was found, this check is skipped, both links stay NULL and such jobs are never matched as
    // duplicates.
    if (row) {
        TStatement handed(db_, path_,
                          job.kind == THandlerJob::TKind::Message ? "SELECT 1 FROM handlers WHERE message = ?1"
                                                                  : "SELECT 1 FROM handlers WHERE report = ?1");
        if (handed.Bind(1, *row).Step())
            return 0;
    }
    TStatement insert(db_, path_,
                      "INSERT INTO handlers(message, report, kind, recorded, port, peer, time, text, input, state) "
                      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'waiting')");
    // Both links start as NULL; only the one that fits the job's kind gets the found id.
    insert.BindNull(1).BindNull(2);
    if (row)
        insert.Bind(job.kind == THandlerJob::TKind::Message ? 1 : 2, *row);
    insert.Bind(3, std::string(kindName(job.kind))).Bind(4, IsoNow()).Bind(5, job.port).Bind(6, job.peer);
    insert.Bind(7, job.time).Bind(8, job.text).Bind(9, job.input).Step();
    // Read before the commit: this is the id of the row just inserted, and the caller passes it
    // back to RecordHandlerEnd.
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    event.Commit();
    return id;
}

// Every end counts as one try, 'handled' included. exit_code is kept only for Exit; otherwise it
// is set to NULL, so a code from an earlier try does not stay on the row.
void THistory::RecordHandlerEnd(std::int64_t id, const THandlerEnd &end)
{
    TTransaction event(db_, path_);
    TStatement update(db_, path_, "UPDATE handlers SET state = ?2, exit_code = ?3, tries = tries + 1 WHERE id = ?1");
    update.Bind(1, id).Bind(2, std::string(stateName(end.kind)));
    if (end.kind == THandlerEnd::TKind::Exit)
        update.Bind(3, std::int64_t(end.exitCode));
    else
        update.BindNull(3);
    update.Step();
    event.Commit();
}

// Returns the port's rows that are not handled and still have tries below MostHandlerTries, oldest
// id first. This includes 'waiting' rows that a killed run left behind. The read transaction makes
// all rows come from one snapshot.
std::vector<THandlerJob> THistory::OpenHandlers(const std::string &port) const
{
    TTransaction snapshot(db_, path_, TTransaction::TKind::Read);
    TStatement open(db_, path_,
                    "SELECT id, kind, peer, time, text, input, tries FROM handlers "
                    "WHERE port = ?1 AND state <> 'handled' AND tries < ?2 ORDER BY id");
    open.Bind(1, port).Bind(2, std::int64_t(MostHandlerTries));
    std::vector<THandlerJob> jobs;
    while (open.Step()) {
        THandlerJob job;
        job.id = open.Int(0);
        // Any stored kind other than 'report' is read as Message.
        job.kind = open.Text(1) == "report" ? THandlerJob::TKind::Report : THandlerJob::TKind::Message;
        job.port = port;
        job.peer = open.Text(2);
        job.time = open.Text(3);
        job.text = open.Text(4);
        job.input = open.Text(5);
        job.tries = int(open.Int(6));
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// A received message's own handler; a sent one's, that of its newest report.
std::string THistory::handlerOf(std::int64_t message, bool sent) const
{
    // A sent message's handler rows hang off its reports, so they are reached through
    // reports.message, and the highest handler id wins. For a received message, the UNIQUE message
    // column allows at most one row.
    TStatement state(db_, path_,
                     sent ? "SELECT h.state, h.exit_code, h.tries FROM handlers h JOIN reports r ON r.id = h.report "
                            "WHERE r.message = ?1 ORDER BY h.id DESC LIMIT 1"
                          : "SELECT state, exit_code, tries FROM handlers WHERE message = ?1");
    state.Bind(1, message);
    if (!state.Step())
        return std::string();
    return HandlerWords(state.Text(0), int(state.Int(1)), int(state.Int(2)), MostHandlerTries);
}
