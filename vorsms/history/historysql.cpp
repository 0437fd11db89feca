/*
 * Wraps SQLite calls so that each failure becomes an EHistory whose words name the file and, where
 * known, the system's reason. TStatement owns one prepared statement: bind parameters, call Step
 * until it returns false, read columns while a row is current, and call Reset before binding
 * again. TTransaction begins on construction and rolls back in its destructor unless Commit
 * succeeded, so an exception thrown between the two leaves the file as it was.
 */
#include "historysql.h"

#include <sqlite3.h>

#include <cstring>

std::string SqlFailure(sqlite3 *db, const std::string &path, const std::string &what)
{
    // A null handle has no error to ask for, so it is reported as out of memory. The low byte of
    // an extended code is its primary code, so SQLITE_IOERR_WRITE is handled as SQLITE_IOERR in
    // the tests below.
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_ERROR;
    std::string words = db ? sqlite3_errmsg(db) : "out of memory";
    if ((code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT)
        return path + " is not a message history: " + words;
    if ((code & 0xff) == SQLITE_READONLY) {
        // WAL keeps its -wal and -shm files beside the database.
        if (code == SQLITE_READONLY_DIRECTORY || code == SQLITE_READONLY_CANTINIT ||
            code == SQLITE_READONLY_CANTLOCK)
            return path + ": cannot write: its folder takes no new file (" + words + ")";
        return path + ": cannot write: " + words;
    }
    // The operating system's errno is added only for failures that touch the file itself.
    const int system = db ? sqlite3_system_errno(db) : 0;
    if (system != 0 && ((code & 0xff) == SQLITE_IOERR || (code & 0xff) == SQLITE_CANTOPEN ||
                        (code & 0xff) == SQLITE_FULL || (code & 0xff) == SQLITE_READONLY))
        words += std::string(" (") + std::strerror(system) + ")";
    else if (code == SQLITE_IOERR_WRITE)
        // SQLite keeps the write's errno only until the next system call.
        words += " (the system refused a write: a full disk, a file-size limit or a failing device)";
    return path + ": " + what + ": " + words;
}

void Exec(sqlite3 *db, const std::string &path, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw EHistory(SqlFailure(db, path, "cannot write"));
}

TStatement::TStatement(sqlite3 *db, const std::string &path, const char *sql) : db_(db), path_(path)
{
    check(sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr), "cannot read");
}

TStatement::~TStatement()
{
    sqlite3_finalize(statement_);
}

void TStatement::check(int rc, const char *what)
{
    if (rc != SQLITE_OK)
        throw EHistory(SqlFailure(db_, path_, what));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so value may go away once Bind returns. The
// explicit length keeps any embedded NUL.
TStatement &TStatement::Bind(int index, const std::string &value)
{
    check(sqlite3_bind_text(statement_, index, value.data(), int(value.size()), SQLITE_TRANSIENT), "cannot bind");
    return *this;
}

TStatement &TStatement::Bind(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(statement_, index, value), "cannot bind");
    return *this;
}

TStatement &TStatement::BindNull(int index)
{
    check(sqlite3_bind_null(statement_, index), "cannot bind");
    return *this;
}

bool TStatement::Step()
{
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Whether the step failed to read or to write is judged by whether the statement can change
    // the file.
    throw EHistory(SqlFailure(db_, path_, sqlite3_stmt_readonly(statement_) ? "cannot read" : "cannot write"));
}

void TStatement::Reset()
{
    // Clearing the bindings as well keeps a reused statement from carrying the last call's values
    // into the next one.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

std::string TStatement::Text(int column) const
{
    // The text is fetched before its byte count, as SQLite requires for the count to match. A NULL
    // column yields an empty string; IsNull tells the two apart.
    const auto *text = sqlite3_column_text(statement_, column);
    return text ? std::string(reinterpret_cast<const char *>(text), std::size_t(sqlite3_column_bytes(statement_, column)))
                : std::string();
}

std::int64_t TStatement::Int(int column) const
{
    return sqlite3_column_int64(statement_, column);
}

bool TStatement::IsNull(int column) const
{
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

TTransaction::TTransaction(sqlite3 *db, const std::string &path, TKind kind) : db_(db), path_(path)
{
    Exec(db_, path_, kind == TKind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
    // This is set only after BEGIN succeeded, so the destructor never rolls back a transaction
    // that was not opened.
    open_ = true;
}

TTransaction::~TTransaction()
{
    // Any error from ROLLBACK is ignored because this runs during stack unwinding.
    if (open_)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void TTransaction::Commit()
{
    Exec(db_, path_, "COMMIT");
    // The flag is cleared only after COMMIT succeeds, so a failed commit is still rolled back by
    // the destructor.
    open_ = false;
}
