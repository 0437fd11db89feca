#include "historyfile.h"

#include <csignal>
#include <cstdlib>

std::string HistoryPath(const TWorkRequest &arguments)
{
    if (!arguments.historyFile.empty())
        return arguments.historyFile;
    const char *variable = std::getenv("VORSMS_HISTORY");
    if (variable && *variable)
        return variable;
    return THistory::DefaultPath();
}

std::unique_ptr<THistory> OpenHistory(const TWorkRequest &arguments)
{
    if (arguments.noHistory)
        return nullptr;
    // A file-size limit (ulimit -f) is then a write that fails, said as a
    // full disk is, not the end of the program in the middle of a send.
    std::signal(SIGXFSZ, SIG_IGN);
    if (arguments.kind == TWorkRequest::TKind::History)
        return std::make_unique<THistory>(HistoryPath(arguments), THistory::TAccess::Read);
    auto history = std::make_unique<THistory>(HistoryPath(arguments));
    // A damaged file stops the command before anything goes to the phone.
    history->Check();
    return history;
}
