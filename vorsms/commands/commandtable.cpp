/*
 * Holds the command list, built on the first call as a function-local static; its order is the
 * order of the Usage lines and of the Commands section. Both lookups scan the list and return the
 * first match, or nullptr.
 */
#include "commandtable.h"

#include "decodecommand.h"
#include "historycommand.h"
#include "inboxcommands.h"
#include "pincommand.h"
#include "portscommand.h"
#include "querycommand.h"
#include "sendcommand.h"
#include "statuscommand.h"
#include "ussdcommand.h"

const std::vector<const TCommand *> &Commands()
{
    // Adding a command means adding its entry here. Its place in this list sets where --help shows
    // it.
    static const std::vector<const TCommand *> commands{&PortsEntry,  &SendEntry,   &ListEntry,    &DeleteEntry,
                                                        &WatchEntry,  &QueryEntry,  &StatusEntry,  &PinEntry,
                                                        &UssdEntry,
                                                        &DecodeEntry, &HistoryEntry};
    return commands;
}

const TCommand *CommandNamed(const std::string &name)
{
    for (const TCommand *c : Commands())
        if (name == c->name)
            return c;
    return nullptr;
}

const TCommand *CommandOf(TWorkRequest::TKind kind)
{
    // If two entries shared a kind, the earlier one would be found.
    for (const TCommand *c : Commands())
        if (c->kind == kind)
            return c;
    return nullptr;
}
