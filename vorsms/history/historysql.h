// SQLite for the history: statements with bound parameters only, and every
// failure an EHistory that names the file.
#pragma once

#include "history.h"

#include <cstdint>
#include <string>

// path: "what failed": SQLite's words, and the system's where it has them
// ("disk I/O error (File too large)"); a file that is no database is said so.
std::string SqlFailure(sqlite3 *db, const std::string &path, const std::string &what);

// One statement without parameters (schema, pragmas).
void Exec(sqlite3 *db, const std::string &path, const char *sql);

class TStatement {
public:
    TStatement(sqlite3 *db, const std::string &path, const char *sql);
    ~TStatement();
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    TStatement &Bind(int index, const std::string &value);
    TStatement &Bind(int index, std::int64_t value);
    TStatement &BindNull(int index);
    // True with a row to read, false when done.
    bool Step();
    void Reset();

    std::string Text(int column) const;
    std::int64_t Int(int column) const;
    bool IsNull(int column) const;

private:
    void check(int rc, const char *what);

    sqlite3 *db_;
    const std::string &path_;
    struct sqlite3_stmt *statement_ = nullptr;
};

// BEGIN IMMEDIATE: the write lock first (a busy peer is waited for by the
// busy time-out, not met half-way); rolled back unless committed. A reading
// one (BEGIN) only holds one moment's view of the file.
class TTransaction {
public:
    enum class TKind { Write, Read };
    TTransaction(sqlite3 *db, const std::string &path, TKind kind = TKind::Write);
    ~TTransaction();
    void Commit();

private:
    sqlite3 *db_;
    const std::string &path_;
    bool open_ = false;
};
