#include "querycommand.h"

#include "console.h"
#include "phonesession.h"
#include "queryitems.h"

#include <QCoreApplication>

int RunQuery(const TQueryOptions &options)
{
    const TQueryItem *item = FindQueryItem(options.item);
    if (!item) {
        Complain("no such item '" + options.item + "': ask for one of " + QueryItemNames());
        return 2;
    }
    TPhoneSession phone(options.waitSeconds);
    if (!phone.Open(options.port))
        return 2;
    phone.Ask(item->command, [item](const TCommandAnswer &answer) {
        if (answer.information.empty()) {
            Complain(std::string("the phone answered ") + item->command + " with OK alone");
            Quit(1);
            return;
        }
        for (const std::string &line : FilteredAnswer(*item, answer.information))
            PrintLine(line);
        Quit(0);
    });
    return QCoreApplication::exec();
}
