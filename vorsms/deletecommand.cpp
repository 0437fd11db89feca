// vorsms delete: AT+CMGD=<index> for each index, in the order given.
#include "inboxcommands.h"

#include "console.h"
#include "memoryturns.h"
#include "outcomeline.h"
#include "phonesession.h"
#include "storedlisting.h"

#include <QCoreApplication>

namespace {

struct TDeletion {
    std::vector<int> indexes;
    std::size_t next = 0;
    int status = 0;
};

// One command after the other, each answer awaited; a line each. The turn
// lives in the callbacks until the last answer.
void deleteNext(const std::shared_ptr<TDeletion> &deletion, TPhoneSession &phone, TMemoryTurns::TTurn turn)
{
    if (deletion->next == deletion->indexes.size()) {
        phone.End(deletion->status);
        return;
    }
    const int index = deletion->indexes[deletion->next++];
    phone.AskAnyAnswer(DeleteCommand(index), [deletion, &phone, index, turn](const TCommandAnswer &answer) {
        if (answer.Ok()) {
            phone.Console().Out(std::to_string(index) + " deleted");
        } else {
            phone.Console().Out(std::to_string(index) + " failed: " + RefusalText(answer.final));
            deletion->status = 1;
        }
        deleteNext(deletion, phone, turn);
    });
}

}  // namespace

void StartDelete(const TInboxOptions &options, TPhoneSession &phone)
{
    auto deletion = std::make_shared<TDeletion>();
    deletion->indexes = options.indexes;
    // All the deletions are one turn with the selected memory.
    TakeTurn(options.memoryTurns, [deletion, &phone, alive = phone.Alive()](TMemoryTurns::TTurn turn) {
        if (alive.lock())
            deleteNext(deletion, phone, std::move(turn));
    });
}

int RunDelete(const TInboxOptions &options)
{
    TOwnPhone own(options.waitSeconds);
    if (!own.Open(options.port))
        return 2;
    StartDelete(options, own.Phone());
    return QCoreApplication::exec();
}
