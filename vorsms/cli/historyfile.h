// The history a vorsms command records into: --history FILE, else
// $VORSMS_HISTORY, else the default file; none with --no-history. Opened
// before anything is written to the phone, so a file that cannot be used
// stops the command while nothing has happened yet.
#pragma once

#include "history.h"
#include "workrequest.h"

#include <memory>
#include <string>

// The file the request names (also with --no-history, for `history`).
std::string HistoryPath(const TWorkRequest &request);

// nullptr with --no-history; throws EHistory, naming the file, when it
// cannot be opened or is not a history.
std::unique_ptr<THistory> OpenHistory(const TWorkRequest &request);
