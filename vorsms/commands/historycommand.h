// vorsms history: what the history holds, newest first.
#pragma once

#include "command.h"
#include "history.h"

// Exit status: 0 printed (also when nothing matched), 2 the history cannot be read.
int RunHistory(THistory &history, const THistoryFilter &filter, bool json);

extern const TCommand HistoryEntry;
