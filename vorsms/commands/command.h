// One vorsms command as the command table holds it: its name, the options
// it takes, its usage and help, its request form where a watch can run it,
// and how it runs. The command line and the watch both dispatch through
// the table (commandtable.h).
#pragma once

#include "requestforms.h"
#include "work.h"
#include "workrequest.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class THistory;
class TPhoneSession;

// Input the command cannot take, in the command line's words ("send needs
// --port DEV"): exit status 2, nothing written to the phone.
class EUsage : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Input refused on its merits, said as it is ("no such item 'weather'"):
// exit status 2, nothing written to the phone.
class ERefusal : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct TCommand {
    const char *name;
    TWorkRequest::TKind kind;
    // Besides its form's fields, the options it takes, in the order of --help.
    std::vector<TField> options;
    const char *synopsis;  // after "vorsms NAME": "--port DEV [--json] INDEX..."
    const char *help;      // what it does, in lines of at most 66 characters
    // Its operands into the request; throws EUsage.
    void (*operands)(const std::vector<std::string> &operands, TWorkRequest &request);
    // The checks made before the port is opened or a watch is asked, after
    // the history is opened; throws ERefusal (exit 2).
    void (*check)(TWorkRequest &request);
    // Work on a phone: started over a phone session, its own or a watch's;
    // the work ends through the session. nullptr for the others.
    std::unique_ptr<TWork> (*start)(const TWorkRequest &request, TPhoneSession &phone, const TWorkShared &shared);
    // A command that is no phone work, or runs the phone its own way (watch):
    // run in this process, its exit status. nullptr for phone work.
    int (*run)(const TWorkRequest &request, THistory *history);
    // Records into a history (send, list, watch) or reads one (history).
    bool history = false;
};

// The operand, or all of standard input for "-" (one final line break dropped).
std::string OperandText(const std::string &operand);

// The form a watch reads this command's request by, or nullptr.
inline const TRequestForm *FormOf(const TCommand &command) { return FormOf(command.kind); }
// Every option the command takes: its form's fields first.
std::vector<TField> OptionsOf(const TCommand &command);
// Whether field is among them.
bool TakesOption(const TCommand &command, TField field);
