// vorsms list: AT+CMGF=0, then AT+CMGL=4 (all) or AT+CMGL=0 (unread).
#include "inboxcommands.h"

#include "console.h"
#include "messageprinter.h"
#include "phonesession.h"
#include "storedlisting.h"

#include <QCoreApplication>

int RunList(const TInboxOptions &options)
{
    TPhoneSession phone(options.waitSeconds);
    if (!phone.Open(options.port))
        return 2;
    const std::string list = ListCommand(options.unreadOnly);
    TMessagePrinter printer(options.json);
    phone.Ask("AT+CMGF=0", [&](const TCommandAnswer &) {
        phone.Ask(list, [&](const TCommandAnswer &answer) {
            // An entry that cannot be read is listed with its reason among the others.
            printer.Print(InboxMessages(ReadStoredListing(answer.information)));
            Quit(0);
        });
    });
    return QCoreApplication::exec();
}
