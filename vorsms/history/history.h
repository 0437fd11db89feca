// The message history of vorsms: what send submitted and what became of it,
// the messages list and watch read, and the status reports that came, in an
// SQLite file. One transaction per event, so a crash or a pulled plug loses
// at most the event in flight; WAL and a busy time-out, so a watch and a
// send can write at once from two processes. Bound parameters only.
#pragma once

#include "deliveryreport.h"
#include "sendplan.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

// Every failure of the history; the text names the file and says why
// ("…/history.sqlite is not a message history: file is not a database").
class EHistory : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the phone answered for one part's AT+CMGS, as the send saw it.
struct TPartOutcome {
    TSubmitOutcome::TKind kind = TSubmitOutcome::TKind::NotSent;
    TFinalResult refusal;  // Refused: the phone's final result, its line when known
    TMillis waitedMs = 0;  // NoPrompt: how long the prompt was awaited; NoAnswer: the result
    std::string detail;    // WriteFailed: the error
};

// One part of a sent message, as the phone answered its AT+CMGS.
struct THistoryPart {
    int number = 1;      // 1-based
    int reference = -1;  // TP-MR from +CMGS, -1 when none came
    TPartOutcome outcome;
};

struct TSentMessage {
    std::string time;       // ISO 8601 with offset, when the send started
    std::string port;
    std::string recipient;  // as given on the command line
    std::string text;       // UTF-8, signature included
    std::string encoding;   // "gsm" or "ucs2"
    std::vector<THistoryPart> parts;
};

struct TReceivedMessage {
    std::string sender;
    std::string centre;
    std::string centreTime;  // ISO 8601 with offset
    std::string text;        // UTF-8
    std::string encoding;
    int parts = 1;
    // A message of several parts: each part's text in part order, nullopt
    // for one missing (its text then holds MissingPartWords there).
    std::vector<std::optional<std::string>> partTexts;
};

// What became of a sent message: the first part not sent, else the reports
// of its parts (for each part the newest final one, else its newest).
struct TSentState {
    enum class TKind {
        NoReportYet,   // every part sent, some part without a report
        Delivered,     // every part's report says it reached the recipient
        NotDelivered,  // a part's final report says it never will
        StillTrying,   // a part's newest report is not final: the centre is still trying
        Failed,        // a part was not sent (or may not have been)
        NotKnown,      // recorded as it was being sent, never after: it may have gone out or not
    };
    TKind kind = TKind::NoReportYet;
    int failedPart = 0;         // Failed: the first part not sent, 1-based
    TPartOutcome failure;       // Failed: what the phone answered for it
    int status = 0;             // NotDelivered, StillTrying: the TP-ST of the report that decides
    std::string statusText;     // its words
    std::string dischargeTime;  // Delivered: the latest part's TP-DT; NotDelivered, StillTrying: the report's
};

// What a watch hands the program it runs for a message or a report (--exec).
struct THandlerJob {
    std::int64_t id = 0;  // its row in the history; 0: not recorded
    enum class TKind { Message, Report } kind = TKind::Message;
    std::string port;
    std::string peer;   // a message: its sender; a report: the recipient of the message it is on
    std::string time;   // a message: the centre's time; a report: its discharge time
    std::string text;   // a message: its text; a report: its status in words
    std::string input;  // the JSON object on the program's standard input, one line
    int tries = 0;      // runs that ended before this one
};

// How the program's run ended.
struct THandlerEnd {
    enum class TKind { Handled, Exit, Signal, TimedOut, NotStarted };
    TKind kind = TKind::Handled;
    int exitCode = 0;  // Exit: the status it ended with
};

// The handler's state as `vorsms history` says it: "handled", "handler
// failed: exit 3", "handler timed out", "handler waiting"; after the last
// try ", given up after 3 tries". Empty: no program was run for it.
std::string HandlerWords(const std::string &state, int exitCode, int tries, int mostTries);

// One line of `vorsms history`, newest first.
struct THistoryEntry {
    std::string kind;      // "sent" or "received"
    std::string time;      // sent: when submitted; received: the centre's time
    std::string port;      // sent only
    std::string peer;      // sent: the recipient; received: the sender
    std::string text;
    std::string encoding;
    int parts = 1;
    TSentState state;             // sent only
    std::vector<int> references;  // sent: TP-MR of each part, -1 where none
    // What became of the program run for it (received) or for the newest
    // report on it (sent), in HandlerWords; empty when none was run.
    std::string handler;
};

struct THistoryFilter {
    std::string to;     // only sent to this number ("" any)
    std::string from;   // only received from this number ("" any)
    std::string since;  // ISO 8601 date or date-time ("" any)
    int limit = 20;     // 0: all
};

class THistory {
public:
    // Opens the file, creating it (0600) and its folder (0700) when missing,
    // and brings an older schema up to date. Throws EHistory when the file
    // cannot be opened or is not a history (corrupt, another database, no
    // permission, disk full).
    explicit THistory(const std::string &path);
    // Read only: a file this user may not write (a copy, a backup) is read
    // as it is, when it is of this version's schema; any other file is
    // opened as above.
    enum class TAccess { Record, Read };
    THistory(const std::string &path, TAccess access);
    ~THistory();
    THistory(const THistory &) = delete;
    THistory &operator=(const THistory &) = delete;

    // Whether the file is whole as far as that is cheap and sure: SQLite's
    // quick_check (every page of every table and index read and its
    // structure checked, without matching the indexes to their tables).
    // Throws EHistory naming the file and the first fault. For the commands
    // that write to the phone, before they do.
    void Check() const;

    // $XDG_DATA_HOME/vorsend/history.sqlite, ~/.local/share/... when unset.
    static std::string DefaultPath();

    const std::string &Path() const { return path_; }

    // One message to one recipient with all its parts; its id.
    std::int64_t RecordSent(const TSentMessage &message);
    // The message before any of it is written to the phone: each part
    // 'sending', so a run killed meanwhile leaves it as not known whether
    // sent. Its id, for RecordOutcome.
    std::int64_t RecordSending(const TSentMessage &message);
    // What became of each part of the message RecordSending recorded.
    void RecordOutcome(std::int64_t id, const TSentMessage &message);
    // The message RecordSending recorded never went to the phone after all
    // (a send interrupted before its PDU): gone, as if never recorded.
    void DropSending(std::int64_t id);
    // The report, matched to the newest sent part with that reference whose
    // recipient is the same number (NumberKey of numberrule.h: the last nine
    // digits); kept unmatched otherwise, for a later match. True when it
    // matched.
    bool RecordReport(const TDeliveryReport &report);
    // The same message read twice (sender, centre time and text) is one row;
    // a row of it recorded with parts missing (FitsWithGaps) is brought up
    // to what it holds now.
    void RecordReceived(const TReceivedMessage &message);
    // Whether that row is there: sender, centre time and text.
    bool HoldsReceived(const TReceivedMessage &message) const;

    std::vector<THistoryEntry> List(const THistoryFilter &filter) const;

    // The program a watch runs for each message and report (--exec), at most
    // this many tries for one (historyhandlers.cpp).
    static constexpr int MostHandlerTries = 3;
    // The job as waiting, before its program starts: tied to the received
    // message recorded with its sender, time and text, or to the newest
    // report recorded with its values. Its id; 0 when the message already
    // has one (handed on before: never twice).
    std::int64_t RecordHandlerWaiting(const THandlerJob &job, const TDeliveryReport *report);
    // How the try ended; one more try counted.
    void RecordHandlerEnd(std::int64_t id, const THandlerEnd &end);
    // The jobs of this port not yet handled with tries left, oldest first.
    std::vector<THandlerJob> OpenHandlers(const std::string &port) const;

private:
    void openToRead();
    std::int64_t insertSent(const TSentMessage &message, bool sending);
    void adoptReports(std::int64_t id, const TSentMessage &message);
    std::string handlerOf(std::int64_t message, bool sent) const;
    bool holdsReceived(const TReceivedMessage &message) const;
    std::optional<std::int64_t> rowWithGaps(const TReceivedMessage &message) const;

    std::string path_;
    sqlite3 *db_ = nullptr;
};
