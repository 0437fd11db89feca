// vorsms list: AT+CMGF=0, then AT+CMGL=4 (all) or AT+CMGL=0 (unread).
#include "inboxcommands.h"

#include "console.h"
#include "inboxprint.h"
#include "outcomeline.h"
#include "phonedialog.h"
#include "phonelink.h"
#include "seriallink.h"
#include "storedlisting.h"

#include <QCoreApplication>

namespace {

constexpr int DefaultWaitSeconds = 10;

bool refused(const std::string &command, const TQueryExchange &answer)
{
    if (answer.Final().kind == TFinalResult::TKind::Ok)
        return false;
    Complain("the phone answered " + command + " with " + RefusalText(answer.Final()));
    QCoreApplication::exit(1);
    return true;
}

}  // namespace

int RunList(const TInboxOptions &options)
{
    TComPort port;
    if (!OpenPhoneLink(port, options.port))
        return 2;
    TPhoneDialog dialog(port, options.waitSeconds > 0 ? options.waitSeconds : DefaultWaitSeconds);
    const std::string list = ListCommand(options.unreadOnly);
    dialog.Ask("AT+CMGF=0", [&](const TQueryExchange &mode) {
        if (refused("AT+CMGF=0", mode))
            return;
        dialog.Ask(list, [&](const TQueryExchange &answer) {
            if (refused(list, answer))
                return;
            std::vector<TStoredPdu> stored;
            std::string why;
            if (!ParseStoredListing(answer.Information(), stored, &why)) {
                Complain("cannot read the answer to " + list + ": " + why);
                QCoreApplication::exit(1);
                return;
            }
            bool first = true;
            for (const TInboxMessage &m : InboxMessages(stored)) {
                if (options.json) {
                    PrintLine(MessageJson(m).toStdString());
                    continue;
                }
                if (!first)
                    PrintLine("");
                first = false;
                for (const QString &line : MessageBlock(m))
                    PrintLine(line.toStdString());
            }
            QCoreApplication::exit(0);
        });
    });
    return QCoreApplication::exec();
}
