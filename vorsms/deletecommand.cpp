// vorsms delete: AT+CMGD=<index> for each index, in the order given.
#include "inboxcommands.h"

#include "console.h"
#include "outcomeline.h"
#include "phonedialog.h"
#include "phonelink.h"
#include "seriallink.h"
#include "storedlisting.h"

#include <QCoreApplication>

#include <functional>

int RunDelete(const TInboxOptions &options)
{
    TComPort port;
    if (!OpenPhoneLink(port, options.port))
        return 2;
    TPhoneDialog dialog(port, options.waitSeconds > 0 ? options.waitSeconds : 10);
    int status = 0;
    std::size_t next = 0;
    std::function<void()> deleteNext = [&] {
        if (next == options.indexes.size()) {
            QCoreApplication::exit(status);
            return;
        }
        const int index = options.indexes[next++];
        dialog.Ask(DeleteCommand(index), [&, index](const TQueryExchange &answer) {
            if (answer.Final().kind == TFinalResult::TKind::Ok) {
                PrintLine(std::to_string(index) + " deleted");
            } else {
                PrintLine(std::to_string(index) + " failed: " + RefusalText(answer.Final()));
                status = 1;
            }
            deleteNext();
        });
    };
    deleteNext();
    return QCoreApplication::exec();
}
