/*
 * Chooses the history file by precedence, treating an empty VORSMS_HISTORY as unset, and opens it
 * unless --no-history is given.
 */
#include "historyfile.h"

#include <cstdlib>

std::string HistoryPath(const TArguments &arguments)
{
    if (!arguments.historyFile.empty())
        return arguments.historyFile;
    const char *variable = std::getenv("VORSMS_HISTORY");
    if (variable && *variable)
        return variable;
    return THistory::DefaultPath();
}

std::unique_ptr<THistory> OpenHistory(const TArguments &arguments)
{
    if (arguments.noHistory)
        return nullptr;
    return std::make_unique<THistory>(HistoryPath(arguments));
}
