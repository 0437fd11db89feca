// vorsms delete: AT+CMGD=<index> for each index, in the order given.
#include "inboxcommands.h"

#include "console.h"
#include "outcomeline.h"
#include "phonesession.h"
#include "storedlisting.h"

#include <QCoreApplication>

#include <functional>

int RunDelete(const TInboxOptions &options)
{
    TOwnPhone own(options.waitSeconds);
    if (!own.Open(options.port))
        return 2;
    TPhoneSession &phone = own.Phone();
    int status = 0;
    std::size_t next = 0;
    std::function<void()> deleteNext = [&] {
        if (next == options.indexes.size()) {
            phone.End(status);
            return;
        }
        const int index = options.indexes[next++];
        phone.AskAnyAnswer(DeleteCommand(index), [&, index](const TCommandAnswer &answer) {
            if (answer.Ok()) {
                PrintLine(std::to_string(index) + " deleted");
            } else {
                PrintLine(std::to_string(index) + " failed: " + RefusalText(answer.final));
                status = 1;
            }
            deleteNext();
        });
    };
    deleteNext();
    return QCoreApplication::exec();
}
