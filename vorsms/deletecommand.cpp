// vorsms delete: AT+CMGD=<index> for each index, in the order given.
#include "inboxcommands.h"

#include "console.h"
#include "outcomeline.h"
#include "phonesession.h"
#include "storedlisting.h"

#include <QCoreApplication>

void StartDelete(const TInboxOptions &options, TPhoneSession &phone)
{
    // One command after the other, each answer awaited; a line each.
    struct TNext {
        std::vector<int> indexes;
        std::size_t next = 0;
        int status = 0;
    };
    auto state = std::make_shared<TNext>();
    state->indexes = options.indexes;
    auto deleteNext = std::make_shared<std::function<void()>>();
    *deleteNext = [state, &phone, weak = std::weak_ptr<std::function<void()>>(deleteNext)] {
        if (state->next == state->indexes.size()) {
            phone.End(state->status);
            return;
        }
        const int index = state->indexes[state->next++];
        phone.AskAnyAnswer(DeleteCommand(index), [state, &phone, index, again = weak.lock()](const TCommandAnswer &answer) {
            if (answer.Ok()) {
                phone.Console().Out(std::to_string(index) + " deleted");
            } else {
                phone.Console().Out(std::to_string(index) + " failed: " + RefusalText(answer.final));
                state->status = 1;
            }
            (*again)();
        });
    };
    (*deleteNext)();
}

int RunDelete(const TInboxOptions &options)
{
    TOwnPhone own(options.waitSeconds);
    if (!own.Open(options.port))
        return 2;
    StartDelete(options, own.Phone());
    return QCoreApplication::exec();
}
