/*
 * Checks the item name, asks for its command through the phone and prints the filtered information
 * lines. The end status is 0, 1 or 2. RunQuery checks the name before it opens the port, so an
 * unknown item never waits for a device.
 */
#include "querycommand.h"

#include "console.h"
#include "phonesession.h"
#include "queryitems.h"

#include <QCoreApplication>

namespace {

// The item, or nullptr with the complaint said.
const TQueryItem *knownItem(const std::string &name, TConsole &console)
{
    const TQueryItem *item = FindQueryItem(name);
    if (!item)
        console.Complain("no such item '" + name + "': ask for one of " + QueryItemNames());
    return item;
}

}  // namespace

void StartQuery(const TQueryOptions &options, TPhoneSession &phone)
{
    const TQueryItem *item = knownItem(options.item, phone.Console());
    if (!item) {
        phone.End(2);
        return;
    }
    phone.Ask(item->command, [item, &phone](const TCommandAnswer &answer) {
        // An OK with no information lines counts as a refusal and gives status 1.
        if (answer.information.empty()) {
            phone.Console().Complain(std::string("the phone answered ") + item->command + " with OK alone");
            phone.End(1);
            return;
        }
        // FilteredAnswer applies the item's filter (plain, joined, or quoted part), and each
        // resulting line is printed on its own.
        for (const std::string &line : FilteredAnswer(*item, answer.information))
            phone.Console().Out(line);
        phone.End(0);
    });
}

int RunQuery(const TQueryOptions &options)
{
    if (!knownItem(options.item, StdConsole()))
        return 2;
    TOwnPhone own(options.waitSeconds);
    if (!own.Open(options.port))
        return 2;
    StartQuery(options, own.Phone());
    // The event loop runs until the answer's callback ends the work.
    return QCoreApplication::exec();
}
