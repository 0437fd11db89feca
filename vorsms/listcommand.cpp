// vorsms list: AT+CMGF=0; AT+CPMS="<mem>" when a memory is chosen, else
// AT+CPMS? to say which one the phone reads (TS 27.005 3.2.2); then AT+CMGL=4
// (all) or AT+CMGL=0 (unread). What it reads goes into the history: each
// received message once however often it is listed, and the status reports
// of memory SR matched to the messages sent.
#include "inboxcommands.h"

#include "console.h"
#include "history.h"
#include "inboxhistory.h"
#include "messageprinter.h"
#include "phonesession.h"
#include "storedlisting.h"

#include <QCoreApplication>

namespace {

// "SM" of `+CPMS: "SM",3,30,"SM",3,30,...`; empty when the line is not that.
std::string readingMemory(const std::vector<std::string> &information)
{
    for (const std::string &line : information) {
        if (line.rfind("+CPMS:", 0) != 0)
            continue;
        const std::size_t open = line.find('"');
        const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close != std::string::npos)
            return line.substr(open + 1, close - open - 1);
    }
    return std::string();
}

// True when every message went in; false, said on standard error, when the
// history refused one (those before it are in).
bool record(THistory &history, const QList<TInboxMessage> &messages)
{
    try {
        RecordInbox(history, messages);
        return true;
    } catch (const EHistory &e) {
        Complain(e.what());
        return false;
    }
}

}  // namespace

int RunList(const TInboxOptions &options)
{
    TPhoneSession phone(options.waitSeconds);
    if (!phone.Open(options.port))
        return 2;
    const std::string list = ListCommand(options.unreadOnly);
    TMessagePrinter printer(options.json);
    const auto listAll = [&] {
        phone.Ask(list, [&](const TCommandAnswer &answer) {
            // An entry that cannot be read is listed with its reason among the others.
            const QList<TInboxMessage> messages = InboxMessages(ReadStoredListing(answer.information));
            printer.Print(messages);
            Quit(!options.history || record(*options.history, messages) ? 0 : 1);
        });
    };
    phone.Ask("AT+CMGF=0", [&](const TCommandAnswer &) {
        if (!options.memory.empty()) {
            phone.Ask("AT+CPMS=\"" + options.memory + "\"", [&](const TCommandAnswer &) { listAll(); });
            return;
        }
        phone.AskAnyAnswer("AT+CPMS?", [&](const TCommandAnswer &answer) {
            const std::string memory = answer.Ok() ? readingMemory(answer.information) : std::string();
            if (!options.quiet)
                Complain(memory.empty() ? "listing the memory the phone reads (it did not say which)"
                                        : "listing memory " + memory);
            listAll();
        });
    });
    return QCoreApplication::exec();
}
