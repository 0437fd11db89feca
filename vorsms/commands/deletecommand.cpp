// vorsms delete: AT+CMGD=<index> for each index, in the order given.
#include "inboxcommands.h"

#include "console.h"
#include "jsonline.h"
#include "memoryturns.h"
#include "outcomeline.h"
#include "phonesession.h"
#include "showntext.h"
#include "storedlisting.h"


namespace {

// Shared by every answer callback. indexes are kept in the order given, next is the position of
// the next index to ask for, and status becomes 1 once any deletion fails.
struct TDeletion {
    std::vector<int> indexes;
    std::size_t next = 0;
    bool json = false;
    int status = 0;
};

// One command after the other, each answer awaited; a line each. The turn
// lives in the callbacks until the last answer.
void deleteNext(const std::shared_ptr<TDeletion> &deletion, TPhoneSession &phone, TMemoryTurns::TTurn turn)
{
    // After the last answer the session ends with 0 if every index was deleted, or 1 if any
    // failed.
    if (deletion->next == deletion->indexes.size()) {
        phone.End(deletion->status);
        return;
    }
    const int index = deletion->indexes[deletion->next++];
    // The callback holds the shared state and the turn by value, so both live until the last
    // answer. The phone is held by reference.
    phone.AskAnyAnswer(DeleteCommand(index), [deletion, &phone, index, turn](const TCommandAnswer &answer) {
        // An empty error means success; otherwise it holds the words for the phone's final result
        // line.
        const std::string error = answer.Ok() ? std::string() : RefusalText(answer.final);
        if (!error.empty())
            deletion->status = 1;
        if (deletion->json) {
            QJsonObject o{{"type", "delete"}, {"index", index}, {"result", error.empty() ? "deleted" : "failed"}};
            if (!error.empty())
                o.insert("error", QString::fromStdString(error));
            phone.Console().Out(JsonLine(o));
        } else {
            phone.Console().Out(std::to_string(index) + (error.empty() ? " deleted" : " failed: " + ShownText(error)));
        }
        // The next index is asked for only from inside this answer's callback, so the deletions
        // run strictly one after the other.
        deleteNext(deletion, phone, turn);
    });
}


void deleteOperands(const std::vector<std::string> &operands, TWorkRequest &r)
{
    if (operands.empty())
        throw EUsage("delete needs one INDEX or more");
    for (const std::string &index : operands) {
        // Only one to three digits are taken: "007" becomes 7, while "1000", "-1" and "" are
        // refused. With three digits at most, stoi cannot overflow.
        if (index.empty() || index.size() > 3 || index.find_first_not_of("0123456789") != std::string::npos)
            throw EUsage("invalid INDEX '" + index + "': give the number list shows, 0 to 999");
        r.indexes.push_back(std::stoi(index));
    }
}

std::unique_ptr<TWork> startDelete(const TWorkRequest &r, TPhoneSession &phone, const TWorkShared &shared)
{
    auto deletion = std::make_shared<TDeletion>();
    deletion->indexes = r.indexes;
    deletion->json = r.json;
    // All the deletions are one turn with the selected memory.
    TakeTurn(shared.memoryTurns, [deletion, &phone, alive = phone.Alive()](TMemoryTurns::TTurn turn) {
        if (alive.lock())
            deleteNext(deletion, phone, std::move(turn));
    });
    // An empty work object; the work itself goes on through the callbacks and ends through
    // phone.End.
    return std::make_unique<TWork>();
}

}  // namespace

// No check and no run: delete is phone work, started through startDelete.
const TCommand DeleteEntry{
    "delete",
    TWorkRequest::TKind::Delete,
    {TField::Port, TField::Json, TField::Direct, TField::Dialect, TField::Force, TField::ReadyWait},
    "--port DEV [--json] [--direct] [--force] INDEX...",
    "delete the stored messages at each INDEX (AT+CMGD), in the\n"
    "order given; a line each, '3 deleted' or '3 failed: WHY', or\n"
    "with --json one object a line: {\"type\":\"delete\",\"index\":3,\n"
    "\"result\":\"deleted\"|\"failed\",\"error\":...}",
    deleteOperands,
    nullptr,
    startDelete,
    nullptr,
};
