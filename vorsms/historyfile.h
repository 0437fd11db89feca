// The history a vorsms command records into: --history FILE, else
// $VORSMS_HISTORY, else the default file; none with --no-history. Opened
// before anything is written to the phone, so a file that cannot be used
// stops the command while nothing has happened yet.
#pragma once

#include "arguments.h"
#include "history.h"

#include <memory>
#include <string>

// The file the arguments name (also with --no-history, for `history`).
std::string HistoryPath(const TArguments &arguments);

// nullptr with --no-history; throws EHistory, naming the file, when it
// cannot be opened or is not a history.
std::unique_ptr<THistory> OpenHistory(const TArguments &arguments);
