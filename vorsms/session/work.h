// One piece of vorsms work under way over a phone session, and what it
// shares with whoever runs it: a command of this process over its own port,
// or a watch that runs a client's work between its own commands.
#pragma once

#include <functional>
#include <memory>
#include <string>

class THistory;
class TMemoryTurns;
class TReportRouting;

// Lives while the work runs; the work ends through its phone session.
class TWork {
public:
    virtual ~TWork() = default;
};

struct TWorkShared {
    std::string port;             // as the command or the watch was given it
    THistory *history = nullptr;  // where the work records; none when null
    // Status reports already routed by a watch: a send listens to them
    // instead of turning them on itself. None: the send's own.
    TReportRouting *reports = nullptr;
    // A send records the reports it hears into history (a watch records
    // them in its own history, which may be this one).
    bool recordReports = true;
    // Whose turn it is with the phone's selected memory, where others share
    // the phone; none: nobody else.
    TMemoryTurns *memoryTurns = nullptr;
    // The work no longer needs the phone to itself (a send waiting for its
    // reports): the phone may take other work.
    std::function<void()> released;
};
