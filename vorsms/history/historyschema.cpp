/*
 * Builds the history schema and brings older files up to date. BringSchemaUpToDate first checks
 * that the file is a history or empty, then runs the steps from its user_version up to
 * HistorySchemaVersion; each step sets the new user_version. RegisterHistoryFunctions must run on
 * the connection first, because the version two step calls number_key and iso_epoch. Version three
 * is split around typeOldResults, which types the old result texts.
 */
#include "historyschema.h"

#include "historyoldresult.h"
#include "historyoutcomes.h"
#include "historysql.h"
#include "historytime.h"
#include "numberrule.h"

#include <sqlite3.h>

#include <vector>

namespace {

// The application_id set here is what CheckIsHistory later uses to recognise the file.
const char *const VersionOne = R"sql(
CREATE TABLE messages(
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('sent', 'received')),
  time TEXT NOT NULL,
  recorded TEXT NOT NULL,
  port TEXT NOT NULL DEFAULT '',
  peer TEXT NOT NULL,
  centre TEXT NOT NULL DEFAULT '',
  text TEXT NOT NULL,
  encoding TEXT NOT NULL,
  parts INTEGER NOT NULL);
CREATE UNIQUE INDEX received_once ON messages(peer, time, text) WHERE kind = 'received';
CREATE TABLE parts(
  message INTEGER NOT NULL REFERENCES messages(id),
  number INTEGER NOT NULL,
  reference INTEGER NOT NULL,
  result TEXT NOT NULL,
  PRIMARY KEY (message, number));
CREATE TABLE reports(
  id INTEGER PRIMARY KEY,
  message INTEGER REFERENCES messages(id),
  part INTEGER,
  recorded TEXT NOT NULL,
  recipient TEXT NOT NULL,
  reference INTEGER NOT NULL,
  centre_time TEXT NOT NULL,
  discharge_time TEXT NOT NULL,
  status INTEGER NOT NULL,
  status_text TEXT NOT NULL,
  delivered INTEGER NOT NULL,
  final INTEGER NOT NULL);
PRAGMA application_id = 1450144339;
PRAGMA user_version = 1;
)sql";

// Existing rows get their keys and sort times from the registered functions. A time that does not
// parse falls back to recorded, then to 0. reports_waiting indexes only the reports not yet
// matched to a message.
const char *const VersionTwo = R"sql(
ALTER TABLE messages ADD COLUMN peer_key TEXT NOT NULL DEFAULT '';
ALTER TABLE messages ADD COLUMN sort_time INTEGER NOT NULL DEFAULT 0;
ALTER TABLE reports ADD COLUMN recipient_key TEXT NOT NULL DEFAULT '';
ALTER TABLE reports ADD COLUMN recorded_time INTEGER NOT NULL DEFAULT 0;
UPDATE messages SET peer_key = number_key(peer),
                    sort_time = coalesce(iso_epoch(time), iso_epoch(recorded), 0);
UPDATE reports SET recipient_key = number_key(recipient), recorded_time = coalesce(iso_epoch(recorded), 0);
CREATE INDEX messages_newest ON messages(sort_time);
CREATE INDEX messages_peer ON messages(kind, peer_key, sort_time);
CREATE INDEX parts_reference ON parts(reference, message);
CREATE INDEX reports_waiting ON reports(reference) WHERE message IS NULL;
CREATE INDEX reports_of ON reports(message, part);
PRAGMA user_version = 2;
)sql";

// The outcome of each part as values; the words of versions 1 and 2 are read
// into them once, between these two (typeOldResults).
const char *const VersionThreeColumns = R"sql(
ALTER TABLE parts ADD COLUMN outcome TEXT NOT NULL DEFAULT 'not sent' CHECK (outcome IN
  ('sent', 'refused', 'no prompt', 'no answer', 'interrupted', 'write failed', 'not sent', 'sending'));
ALTER TABLE parts ADD COLUMN error_kind TEXT CHECK (error_kind IN ('ok', 'error', 'cms error', 'cme error', 'other'));
ALTER TABLE parts ADD COLUMN error_code INTEGER;
ALTER TABLE parts ADD COLUMN waited_ms INTEGER;
ALTER TABLE parts ADD COLUMN detail TEXT;
)sql";

const char *const VersionThreeDone = R"sql(
ALTER TABLE parts DROP COLUMN result;
PRAGMA user_version = 3;
)sql";

// What became of the program the watch runs for each message and report
// (--exec): one row each, written before the program starts, so a run
// killed meanwhile leaves it waiting for the next start. What the program
// is handed is kept as it was handed, for the next tries.
const char *const VersionFour = R"sql(
CREATE TABLE handlers(
  id INTEGER PRIMARY KEY,
  message INTEGER UNIQUE REFERENCES messages(id),
  report INTEGER UNIQUE REFERENCES reports(id),
  kind TEXT NOT NULL CHECK (kind IN ('message', 'report')),
  recorded TEXT NOT NULL,
  port TEXT NOT NULL,
  peer TEXT NOT NULL,
  time TEXT NOT NULL,
  text TEXT NOT NULL,
  input TEXT NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('waiting', 'handled', 'exit', 'signal', 'timed out', 'not started')),
  exit_code INTEGER,
  tries INTEGER NOT NULL DEFAULT 0);
CREATE INDEX handlers_open ON handlers(port, id) WHERE state <> 'handled';
PRAGMA user_version = 4;
)sql";

void versionOne(sqlite3 *db, const std::string &path) { Exec(db, path, VersionOne); }

void versionTwo(sqlite3 *db, const std::string &path) { Exec(db, path, VersionTwo); }

void versionFour(sqlite3 *db, const std::string &path) { Exec(db, path, VersionFour); }

// Every part's result text, then each one's values: read first, so the
// updates never meet the rows still being read.
void typeOldResults(sqlite3 *db, const std::string &path)
{
    struct TOld {
        std::int64_t message, number;
        std::string result;
    };
    std::vector<TOld> parts;
    TStatement read(db, path, "SELECT message, number, result FROM parts");
    while (read.Step())
        parts.push_back({read.Int(0), read.Int(1), read.Text(2)});
    TStatement update(db, path,
                      "UPDATE parts SET outcome = ?3, error_kind = ?4, error_code = ?5, waited_ms = ?6, detail = ?7 "
                      "WHERE message = ?1 AND number = ?2");
    for (const TOld &p : parts) {
        // Reset lets one prepared update serve every part. Columns 3 to 7 are bound again each
        // time by BindPartOutcome, which sets all five.
        update.Reset();
        update.Bind(1, p.message).Bind(2, p.number);
        BindPartOutcome(update, 3, ReadOldResult(p.result));
        update.Step();
    }
}

void versionThree(sqlite3 *db, const std::string &path)
{
    // The order matters: the new columns must exist before typeOldResults writes them, and result
    // is dropped only after it has been read.
    Exec(db, path, VersionThreeColumns);
    typeOldResults(db, path);
    Exec(db, path, VersionThreeDone);
}

// The step from version n - 1 to n is Steps[n - 1].
using TStep = void (*)(sqlite3 *db, const std::string &path);
// A new file at version 0 runs all four steps; a file at version 2 runs only Steps[2] and
// Steps[3].
const TStep Steps[] = {versionOne, versionTwo, versionThree, versionFour};
static_assert(sizeof Steps / sizeof Steps[0] == HistorySchemaVersion, "one step per version");

std::string textArgument(sqlite3_value *value)
{
    const auto *text = sqlite3_value_text(value);
    // Uses the byte count, so the whole text is kept. A NULL SQL value gives an empty string.
    return text ? std::string(reinterpret_cast<const char *>(text), std::size_t(sqlite3_value_bytes(value)))
                : std::string();
}

void numberKey(sqlite3_context *context, int, sqlite3_value **argv)
{
    const std::string key = NumberKey(textArgument(argv[0]));
    // SQLITE_TRANSIENT makes SQLite copy the text, because key is destroyed on return.
    sqlite3_result_text(context, key.data(), int(key.size()), SQLITE_TRANSIENT);
}

void isoEpoch(sqlite3_context *context, int, sqlite3_value **argv)
{
    // Text that does not parse gives SQL NULL, so coalesce in version two moves on to its next
    // choice.
    if (const auto seconds = IsoEpoch(textArgument(argv[0])))
        sqlite3_result_int64(context, *seconds);
    else
        sqlite3_result_null(context);
}

int intPragma(sqlite3 *db, const std::string &path, const char *sql)
{
    TStatement pragma(db, path, sql);
    return pragma.Step() ? int(pragma.Int(0)) : 0;
}

}  // namespace

void RegisterHistoryFunctions(sqlite3 *db, const std::string &path)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    if (sqlite3_create_function(db, "number_key", 1, flags, nullptr, numberKey, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function(db, "iso_epoch", 1, flags, nullptr, isoEpoch, nullptr, nullptr) != SQLITE_OK)
        throw EHistory(SqlFailure(db, path, "cannot open"));
}

void CheckIsHistory(sqlite3 *db, const std::string &path)
{
    const int version = intPragma(db, path, "PRAGMA user_version");
    const int application = intPragma(db, path, "PRAGMA application_id");
    const int tables = intPragma(db, path, "SELECT count(*) FROM sqlite_schema");
    // Only an empty new file has all three at zero. It passes, and BringSchemaUpToDate builds it
    // from step 0.
    if (version == 0 && application == 0 && tables == 0) {
        // A new file: built by the same steps as an old one is brought up.
    } else if (application != HistoryApplicationId) {
        throw EHistory(path + " is not a message history: it is another SQLite database");
    } else if (version < 1) {
        throw EHistory(path + " is not a message history: it has no schema version");
    } else if (version > HistorySchemaVersion) {
        throw EHistory(path + " is a message history of a newer vorsms (schema version " +
                       std::to_string(version) + "; this one reads up to " +
                       std::to_string(HistorySchemaVersion) + ")");
    }
}

void BringSchemaUpToDate(sqlite3 *db, const std::string &path)
{
    CheckIsHistory(db, path);
    const int version = intPragma(db, path, "PRAGMA user_version");
    for (int step = version; step < HistorySchemaVersion; ++step)
        Steps[step](db, path);
}
