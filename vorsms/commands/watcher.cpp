#include "watcher.h"

#include "console.h"
#include "history.h"
#include "inboxhistory.h"
#include "listingentries.h"
#include "outcomeline.h"
#include "sendjson.h"
#include "showntext.h"

#include <algorithm>

namespace {

// Without status reports (a phone that routes none).
constexpr const char *NewMessageIndications = "AT+CNMI=2,1,0,0,0";

}  // namespace

TWatcher::TWatcher(TPhoneSession &phone, const TWorkRequest &options, const TWorkShared &shared)
    : phone_(phone), options_(options), shared_(shared), reading_(phone.Session(), shared.memoryTurns),
      printer_(options.json), reports_(phone, [this](const TDeliveryReport &r) { report(r); })
{
    phone_.GoAhead();
    reports_.SetReadingFirst(&reading_);
    newMessages_ = phone_.Session().Listen("+CMTI", [this](const TUnsolicited &code) { newMessage(code.line); });
    delivered_ = phone_.Session().Listen("+CMT", [this](const TUnsolicited &code) { delivered(code); });
}

void TWatcher::Start(std::function<void()> ready)
{
    ready_ = std::move(ready);
    reports_.Start("1", [this](bool routed) {
        if (routed) {
            watching("new messages and status reports");
            return;
        }
        phone_.Ask(NewMessageIndications, [this](const TCommandAnswer &) { watching("new messages"); });
    });
}

void TWatcher::PrintIncomplete()
{
    show(InboxMessages(parts_));
    parts_.clear();
}

void TWatcher::watching(const std::string &what)
{
    if (!options_.quiet)
        phone_.Console().Complain("watching " + shared_.port + " for " + what + " (Ctrl-C ends)");
    ready_();
}

void TWatcher::report(const TDeliveryReport &r)
{
    unrecorded_ = !RecordReportIfKept(shared_.history, r, phone_.Console()) || unrecorded_;
    phone_.Console().Out(options_.json ? ReportJson(std::string(), r) : ShownText(ReportLine(r)));
}

// What printing shows goes into the history too.
void TWatcher::show(const QList<TInboxMessage> &messages)
{
    printer_.Print(messages, phone_.Console());
    if (!shared_.history)
        return;
    try {
        RecordInbox(*shared_.history, messages);
    } catch (const EHistory &e) {
        phone_.Console().Complain(e.what());
        unrecorded_ = true;
    }
}

void TWatcher::newMessage(const std::string &line)
{
    std::string memory;
    const int index = NewMessageIndex(line, &memory);
    if (index < 0) {
        phone_.Console().Complain("cannot read \"" + line + "\"");
        return;
    }
    const std::string command = ReadCommand(index);
    reading_.Announced();
    // Read in its turn: a client's list may have another memory selected.
    TakeTurn(
        shared_.memoryTurns,
        [this, index, command](TMemoryTurns::TTurn turn) { read(index, command, std::move(turn)); }, true);
}

void TWatcher::read(int index, const std::string &command, TMemoryTurns::TTurn turn)
{
    phone_.AskAnyAnswer(command, [this, index, command, turn](const TCommandAnswer &answer) {
        reading_.Read();
        if (!answer.Ok()) {
            phone_.Console().Complain(AnswerProblem(command, answer, phone_.WaitSeconds()));
            return;
        }
        const TListingEntries listed = ListingEntries(answer.information);
        if (listed.strays > 0)
            phone_.Console().Complain(StraysNote(command, listed.strays));
        const std::vector<TStoredPdu> &stored = listed.entries;
        if (stored.size() != 1) {
            phone_.Console().Complain("cannot read the answer to " + command);
            return;
        }
        TStoredPdu message = stored.front();
        message.index = index;
        print(message);
    });
}

// "+CMT: [<alpha>],<length>" and the PDU: stored nowhere, so no index.
void TWatcher::delivered(const TUnsolicited &code)
{
    print(ReadDeliveredPdu(code.line, code.pdu));
}

void TWatcher::print(const TStoredPdu &stored)
{
    const QList<TInboxMessage> alone = InboxMessages({stored});
    if (alone.size() != 1 || alone.front().partsTotal == 1 || stored.index < 0) {
        show(alone);
        return;
    }
    parts_.push_back(stored);
    const int index = stored.index;
    for (const TInboxMessage &m : InboxMessages(parts_)) {
        if (!m.indexes.contains(index) || !m.missing.isEmpty())
            continue;
        show({m});
        parts_.erase(std::remove_if(parts_.begin(), parts_.end(),
                                    [&](const TStoredPdu &p) { return m.indexes.contains(p.index); }),
                     parts_.end());
    }
}
