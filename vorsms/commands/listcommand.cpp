// vorsms list: AT+CMGF=0; AT+CPMS="<mem>" when a memory is chosen, else
// AT+CPMS? to say which one the phone reads (TS 27.005 3.2.2); then AT+CMGL=4
// (all) or AT+CMGL=0 (unread). What it reads goes into the history: each
// received message once however often it is listed, and the status reports
// of memory SR matched to the messages sent.
#include "inboxcommands.h"

#include "console.h"
#include "history.h"
#include "inboxhistory.h"
#include "listingentries.h"
#include "memoryselect.h"
#include "memoryturns.h"
#include "messageprinter.h"
#include "phonesession.h"
#include "storedlisting.h"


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

}  // namespace

namespace {

class TListRun : public TWork {
public:
    TListRun(const TWorkRequest &request, TPhoneSession &phone, const TWorkShared &shared)
        : options_(request), shared_(shared), phone_(phone), printer_(request.json), selector_(phone)
    {
    }

    // The whole listing is one turn with the selected memory.
    void Start()
    {
        TakeTurn(shared_.memoryTurns, [this, alive = phone_.Alive()](TMemoryTurns::TTurn turn) {
            if (!alive.lock())
                return;
            turn_ = std::move(turn);
            list();
        });
    }

private:
    void list()
    {
        phone_.Ask("AT+CMGF=0", [this](const TCommandAnswer &) {
            if (options_.memory.empty()) {
                phone_.AskAnyAnswer("AT+CPMS?", [this](const TCommandAnswer &answer) {
                    const std::string memory = answer.Ok() ? readingMemory(answer.information) : std::string();
                    if (!options_.quiet)
                        phone_.Console().Complain(memory.empty()
                                                      ? "listing the memory the phone reads (it did not say which)"
                                                      : "listing memory " + memory);
                    listAll();
                });
                return;
            }
            if (!shared_.memoryTurns) {  // nobody else reads from the memory
                select();
                return;
            }
            phone_.AskAnyAnswer("AT+CPMS?", [this](const TCommandAnswer &answer) {
                before_ = answer.Ok() ? readingMemory(answer.information) : std::string();
                select();
            });
        });
    }

    void select()
    {
        selector_.Select(options_.memory, TMemorySelector::TOrigin::Asked, false,
                         [this](const TMemorySelected &selected) {
                             if (selected.ok) {
                                 listAll();
                                 return;
                             }
                             phone_.Console().Complain(selected.problem);
                             end(selected.status);
                         });
    }

    void listAll()
    {
        const std::string command = ListCommand(options_.unreadOnly);
        phone_.Ask(command, [this, command](const TCommandAnswer &answer) {
            // An entry that cannot be read is listed with its reason among the
            // others; a line that is no entry is none.
            const TListingEntries listed = ListingEntries(answer.information);
            if (listed.strays > 0)
                phone_.Console().Complain(StraysNote(command, listed.strays));
            const QList<TInboxMessage> messages = InboxMessages(listed.entries);
            printer_.Print(messages, phone_.Console());
            // 3: read and printed, but not recorded.
            const int status = !shared_.history || record(messages) ? 0 : 3;
            if (before_.empty() || before_ == options_.memory) {
                end(status);
                return;
            }
            selector_.Select(before_, TMemorySelector::TOrigin::Named, true,
                             [this, status](const TMemorySelected &again) {
                                 if (!again.ok)
                                     phone_.Console().Complain(again.problem);
                                 end(status);
                             });
        });
    }

    void end(int status)
    {
        turn_.reset();
        phone_.End(status);
    }

    // True when every message went in; false, said, when the history
    // refused one (those before it are in).
    bool record(const QList<TInboxMessage> &messages)
    {
        try {
            RecordInbox(*shared_.history, messages);
            return true;
        } catch (const EHistory &e) {
            phone_.Console().Complain(e.what());
            return false;
        }
    }

    TWorkRequest options_;
    TWorkShared shared_;
    TPhoneSession &phone_;
    TMessagePrinter printer_;
    TMemorySelector selector_;
    std::string before_;  // the memory to select again afterwards
    TMemoryTurns::TTurn turn_;  // let go at the end, or with this object
};

void listOperands(const std::vector<std::string> &operands, TWorkRequest &)
{
    if (!operands.empty())
        throw EUsage("list takes no operand");
}

std::unique_ptr<TWork> startList(const TWorkRequest &r, TPhoneSession &phone, const TWorkShared &shared)
{
    auto run = std::make_unique<TListRun>(r, phone, shared);
    run->Start();
    return run;
}

}  // namespace

const TCommand ListEntry{
    "list",
    TWorkRequest::TKind::List,
    {TField::Port, TField::All, TField::Direct, TField::NoHistory, TField::Dialect, TField::Force, TField::ReadyWait},
    "--port DEV [--all|--unread] [--memory MEM] [--json] [--direct]\n"
    "            [--force]",
    "print the messages stored in the phone (AT+CMGL in PDU mode),\n"
    "the parts of a concatenated message joined, a missing part\n"
    "named; one block of 'name: value' lines a message (index,\n"
    "status, from, centre, time, encoding, parts, text), or with\n"
    "--json one object a line: indexes, status, sender, sender_type,\n"
    "centre, time (ISO 8601 with offset), encoding, parts {have,\n"
    "total}, missing, text",
    listOperands,
    nullptr,
    startList,
    nullptr,
    true,
};
