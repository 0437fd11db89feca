// The history's tables and their versions (PRAGMA user_version), and the
// steps that bring a file of any earlier version up to the current one.
#pragma once

#include <string>

struct sqlite3;

// Version 1: messages, their parts, the reports. Version 2: the keys a
// report is matched and the history ordered by (the number's last digits,
// the time in seconds), and their indexes. Version 3: each part's outcome as
// values (historyoutcomes.h) instead of the result in words; the words of a
// file of version 1 or 2 are read into them (historyoldresult.h), and a text
// that reads as no known outcome is kept whole in detail, as outcome
// 'refused' with error_kind 'other', whose words are that text. Version 4:
// the handlers table, what became of the program a watch runs for each
// message and report (--exec); the rows before it had none.
constexpr int HistorySchemaVersion = 4;

// "VorS": tells the history from other SQLite files (PRAGMA application_id).
constexpr int HistoryApplicationId = 0x566F7253;

// The SQL functions the migrations compute keys with: number_key(text),
// iso_epoch(text).
void RegisterHistoryFunctions(sqlite3 *db, const std::string &path);

// Throws EHistory, and changes nothing, when the file is another database
// or a history of a newer version; an empty file passes.
void CheckIsHistory(sqlite3 *db, const std::string &path);

// Inside the caller's write transaction: creates the tables in an empty file
// or migrates an older one. Throws EHistory for a file that is another
// database or of a newer version.
void BringSchemaUpToDate(sqlite3 *db, const std::string &path);
