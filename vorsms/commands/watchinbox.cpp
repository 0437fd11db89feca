/*
 * Carries out the reading as chains of callbacks, each step inside a turn taken on the shared
 * memory turns. The TTurnState holding that turn, and for a +CMTI the ticket that holds clients'
 * work back, is captured by every callback of its chain, so both are let go only once the last of
 * them has run. listEach and deleteSlots each work through a vector one element per phone answer,
 * calling themselves again from that answer's callback. Parts go through waiting_, which yields
 * messages once whole, and take decides which of those are shown and which slots are deleted;
 * selected_ is the memory left selected between turns.
 */
#include "watchinbox.h"

#include "history.h"
#include "inboxhistory.h"
#include "jsonline.h"
#include "listingentries.h"
#include "memoryanswers.h"
#include "memoryfull.h"
#include "storedlisting.h"

#include <QJsonValue>

#include <algorithm>
#include <utility>

namespace {

// The entries of a listing or a read; the trouble said.
std::vector<TStoredPdu> entriesOf(const std::string &command, const TCommandAnswer &answer, TConsole &console)
{
    // Only the count of stray lines is said; the entries found are returned either way.
    const TListingEntries listed = ListingEntries(answer.information);
    if (listed.strays > 0)
        console.Complain(StraysNote(command, listed.strays));
    return listed.entries;
}

}  // namespace

TWatchInbox::TWatchInbox(TPhoneSession &phone, const TWorkRequest &options, const TWorkShared &shared, TShow show)
    : phone_(phone), options_(options), shared_(shared), show_(std::move(show)), selector_(phone)
{
}

bool TWatchInbox::deleting() const
{
    // Without a history nothing is ever deleted, and --keep stops deletion even with one.
    return shared_.history && !options_.keep;
}

void TWatchInbox::ReadStored(TDone done)
{
    listing(true, {}, std::move(done));
}

void TWatchInbox::knowMemory(const std::string &memory)
{
    // Each name is kept once, in the order first heard, so a listing visits each memory once; an
    // empty name is never kept.
    if (!memory.empty() && std::find(memories_.begin(), memories_.end(), memory) == memories_.end())
        memories_.push_back(memory);
}

// One turn: the memories' use first where asked (it names the receive
// memories), then each listed.
void TWatchInbox::listing(bool askUse, std::vector<std::string> memories, TDone done)
{
    // The listing, its deletions and the return to the earlier memory all happen within this one
    // turn, since s carries the turn through every callback.
    TakeTurn(shared_.memoryTurns, [this, askUse, memories, done](TMemoryTurns::TTurn turn) {
        // current starts from the memory last known selected, so inMemory sends no select that is
        // already in effect.
        const TState s = std::make_shared<TTurnState>(TTurnState{std::move(turn), selected_, nullptr});
        const TDone over = done;
        if (!askUse) {
            listEach(s, memories, {}, over);
            return;
        }
        phone_.AskAnyAnswer("AT+CPMS?", [this, s, over](const TCommandAnswer &answer) {
            // A failed AT+CPMS? is said but ends nothing: the listing goes on with the memories
            // known from before.
            if (!answer.Ok())
                phone_.Console().Complain(AnswerProblem("AT+CPMS?", answer, phone_.WaitSeconds()));
            for (const std::string &line : answer.information) {
                const std::vector<TMemoryUse> uses = ReadMemoryUse(line);
                if (uses.empty() || uses.front().memory.empty())
                    continue;
                // The first memory of the answer, <mem1>, is the one reading and deleting act on,
                // so it becomes the one selected now and between turns; the third, <mem3>, is
                // where received messages are stored, so it is listed too.
                selected_ = s->current = uses.front().memory;
                knowMemory(uses.front().memory);
                if (uses.size() == 3)
                    knowMemory(uses[2].memory);
                for (const TMemoryUse &use : uses)
                    counted(use.memory, use);
            }
            // Not told which: the memory selected, whichever it is.
            listEach(s, memories_.empty() ? std::vector<std::string>{std::string()} : memories_, {}, over);
        });
    });
}

void TWatchInbox::listEach(TState s, std::vector<std::string> memories, std::vector<TArrivedPart> found, TDone done)
{
    if (memories.empty()) {
        // Only after every memory is listed are the parts found handed to take, marked as listed;
        // it returns the slots of messages the history now holds.
        std::vector<TSlot> due = take(found, true);
        // The memory selected now first, then each other once.
        std::stable_sort(due.begin(), due.end(), [&](const TSlot &a, const TSlot &b) {
            // The pair puts the current memory first (false sorts before true) and groups the rest
            // by name, the sort being stable so indexes keep their listed order: with SM current,
            // ME:2, SM:5, ME:1 become SM:5, ME:2, ME:1, one select per memory.
            return std::make_pair(a.memory != s->current, a.memory) < std::make_pair(b.memory != s->current, b.memory);
        });
        deleteSlots(s, due, [this, s, done] { finish(s, done); });
        return;
    }
    const std::string memory = memories.front();
    memories.erase(memories.begin());
    // The lambdas copy memories and found and are mutable, so each step can extend its copies and
    // pass them on down the recursion.
    inMemory(s, memory, [=](bool selected) mutable {
        if (!selected) {
            // A memory that cannot be selected is skipped, not listed.
            listEach(s, memories, found, done);
            return;
        }
        const std::string command = ListCommand(false);
        phone_.AskAnyAnswer(command, [=](const TCommandAnswer &answer) mutable {
            if (!answer.Ok()) {
                phone_.Console().Complain(AnswerProblem(command, answer, phone_.WaitSeconds()));
            } else {
                // Every +CMTI counted so far is covered by this listing, so Announced drops such a
                // notice of this memory whose turn comes later; the true below marks each part as
                // found by a listing.
                listedAt_[memory] = notices_;
                for (const TStoredPdu &entry : entriesOf(command, answer, phone_.Console()))
                    found.push_back({{memory, entry.index}, entry, true});
            }
            listEach(s, memories, found, done);
        });
    });
}

// memory empty: the one selected, whichever it is. The select goes through
// the selector: the three-memory form where the phone refuses the shorter.
void TWatchInbox::inMemory(TState s, const std::string &memory, std::function<void(bool selected)> then)
{
    // No select is sent when nothing would change, and an empty name means whatever is selected;
    // then runs at once in both cases.
    if (memory.empty() || memory == s->current) {
        then(true);
        return;
    }
    selector_.Select(memory, TMemorySelector::TOrigin::Named, false, [=](const TMemorySelected &selected) {
        if (!selected.ok) {
            phone_.Console().Complain(selected.problem);
            then(false);
            return;
        }
        // The counts in the select answer are checked as well, so a full memory is noticed at each
        // switch.
        s->current = memory;
        // "+CPMS: 3,30,3,30,3,30": the first is the memory just selected.
        for (const std::string &line : selected.information) {
            const std::vector<TMemoryUse> uses = ReadMemoryUse(line);
            if (!uses.empty())
                counted(memory, uses.front());
        }
        then(true);
    });
}

// What the history holds goes from the phone, even after an interruption.
void TWatchInbox::deleteSlots(TState s, std::vector<TSlot> due, TDone then)
{
    // Slots are deleted one at a time, each after the answer to the last; a slot whose memory
    // cannot be selected is passed over and stays on the phone.
    if (due.empty()) {
        then();
        return;
    }
    const TSlot slot = due.front();
    due.erase(due.begin());
    inMemory(s, slot.memory, [=](bool selected) {
        if (!selected) {
            deleteSlots(s, due, then);
            return;
        }
        const std::string command = DeleteCommand(slot.index);
        phone_.AskToTidy(command, [=](const TCommandAnswer &answer) {
            if (!answer.Ok())
                phone_.Console().Complain(AnswerProblem(command, answer, phone_.WaitSeconds()));
            deleteSlots(s, due, then);
        });
    });
}

// The memory selected before, again; the turn is let go with s.
void TWatchInbox::finish(TState s, TDone then)
{
    // Nothing to restore when the memory from before the turn is unknown or still selected.
    if (selected_.empty() || s->current == selected_) {
        then();
        return;
    }
    selector_.Select(selected_, TMemorySelector::TOrigin::Named, true, [this, s, then](const TMemorySelected &again) {
        if (!again.ok)
            phone_.Console().Complain(again.problem);
        s->current = selected_;
        then();
    });
}

void TWatchInbox::Announced(const std::string &line)
{
    // "+CMTI: \"ME\",3" gives index 3 in ME; a line that cannot be read gets no count, no ticket
    // and no turn.
    std::string memory;
    const int index = NewMessageIndex(line, &memory);
    if (index < 0) {
        phone_.Console().Complain("cannot read \"" + line + "\"");
        return;
    }
    // The count is taken as the notice is heard, not when its turn comes, so a listing answered in
    // between covers it.
    const long heard = ++notices_;
    knowMemory(memory);
    // Until its turn is over the clients' next command waits (readingfirst.h).
    TReadingFirst::TTicket ticket = reading_ ? reading_->Ticket() : nullptr;
    // Read in its turn, ahead of clients' turns: a client's list may have
    // another memory selected.
    TakeTurn(
        shared_.memoryTurns,
        [this, memory, index, heard, ticket](TMemoryTurns::TTurn turn) {
            const TState s = std::make_shared<TTurnState>(TTurnState{std::move(turn), selected_, ticket});
            const auto listed = listedAt_.find(memory);
            // Heard as notice 4, then ME listed with listedAt_ at 4 before this turn came: 4 <= 4,
            // so nothing is read, and returning lets the turn and ticket go with s.
            if (listed != listedAt_.end() && heard <= listed->second)
                return;  // a listing after it took it
            inMemory(s, memory, [this, s, memory, index](bool selected) {
                if (!selected) {
                    // finish still runs, so this turn ends as the others do.
                    finish(s, [] {});
                    return;
                }
                read(s, memory, index);
            });
        },
        true);
}

void TWatchInbox::read(TState s, const std::string &memory, int index)
{
    const std::string command = ReadCommand(index);
    phone_.AskAnyAnswer(command, [this, s, memory, index, command](const TCommandAnswer &answer) {
        // Every way the read ends goes through finish, and nothing waits after it.
        const TDone over = [] {};
        if (!answer.Ok()) {
            phone_.Console().Complain(AnswerProblem(command, answer, phone_.WaitSeconds()));
            finish(s, over);
            return;
        }
        const std::vector<TStoredPdu> stored = entriesOf(command, answer, phone_.Console());
        // An AT+CMGR answer holds one message; none or several means it was not understood, and
        // nothing is taken or deleted.
        if (stored.size() != 1) {
            phone_.Console().Complain("cannot read the answer to " + command);
            finish(s, over);
            return;
        }
        TStoredPdu message = stored.front();
        // The index the notice named is used as the slot to delete.
        message.index = index;
        // listed false: held is not asked, so each message this completes is shown.
        const std::vector<TSlot> due = take({{{memory, index}, message}}, false);
        deleteSlots(s, due, [this, s, over] { finish(s, over); });
    });
}

// Stored nowhere: nothing to read or delete.
void TWatchInbox::Delivered(const TUnsolicited &code)
{
    // The part still goes through waiting_, so it joins the others of its message; its empty slot
    // gives take nothing to delete, and the result is dropped.
    take({{TSlot{}, ReadDeliveredPdu(code.line, code.pdu)}}, false);
}

bool TWatchInbox::held(const TInboxMessage &m)
{
    // Only received messages are looked up; a history error counts as not held, so the message is
    // shown rather than passed over.
    if (!shared_.history || m.kind != TInboxKind::Received)
        return false;
    try {
        return shared_.history->HoldsReceived(ReceivedOf(m));
    } catch (const EHistory &e) {
        phone_.Console().Complain(e.what());
        return false;
    }
}

std::vector<TSlot> TWatchInbox::take(const std::vector<TArrivedPart> &parts, bool listed)
{
    std::vector<TSlot> due;
    // waiting_ yields only messages now whole, each with every slot its parts were found in.
    for (const TSlottedMessage &d : waiting_.Add(parts)) {
        const TInboxMessage &m = d.message;
        // A message stored to send is the user's own: neither shown nor touched.
        if (listed && m.error.isEmpty() && m.kind == TInboxKind::Outgoing)
            continue;
        // held is asked first, so a listed message the history holds is not shown again; any other
        // is shown, and show says whether the history took it.
        const bool holds = (listed && held(m)) || show_({m});
        // Deletion needs the history to hold it, deleting on, no error and not the user's own
        // message; a message with an error is shown but stays on the phone, and only slots that
        // are stored are added.
        if (!holds || !deleting() || !m.error.isEmpty() || m.kind == TInboxKind::Outgoing)
            continue;
        for (const TSlot &slot : d.locations)
            if (slot.Stored())
                due.push_back(slot);
    }
    return due;
}

// One found as it is by a listing, in the history so, was shown before.
void TWatchInbox::PrintIncomplete()
{
    // Run as the watch ends; the waiting parts are cleared afterwards, so a second call shows
    // nothing.
    for (const TSlottedMessage &d : waiting_.Incomplete())
        if (!d.listed || !held(d.message))
            show_({d.message});
    waiting_.Clear();
}

void TWatchInbox::Heard(const std::string &line)
{
    // The phone's own notice carries no counts, hence -1 for both.
    const TMemoryFullNotice notice = ReadMemoryFullNotice(line);
    if (notice.full)
        full(notice.memory, -1, -1);
}

void TWatchInbox::counted(const std::string &memory, const TMemoryUse &use)
{
    // A total of 0 or less gives no verdict; 30 of 30 is full, while 29 of 30 clears the said mark
    // so the next full is said again.
    if (use.total > 0 && use.used >= use.total)
        full(memory, use.used, use.total);
    else if (use.total > 0)
        fullSaid_.erase(memory);
}

// Said once until there is room again; then what the history holds of the
// memory (every receive memory where the phone names none) is deleted.
void TWatchInbox::full(const std::string &memory, int used, int total)
{
    // insert fails for a memory already said full, so it is not said again until counts show room.
    if (!fullSaid_.insert(memory).second)
        return;
    std::string words = "the phone's message memory" + (memory.empty() ? std::string() : " " + memory) + " is full";
    // For SM at 30 of 30 with a history this gives "the phone's message memory SM is full (30 of
    // 30): the network holds new messages back until there is room; deleting what the history
    // holds".
    if (total > 0)
        words += " (" + std::to_string(used) + " of " + std::to_string(total) + ")";
    words += ": the network holds new messages back until there is room";
    words += deleting() ? "; deleting what the history holds"
             : options_.keep ? "; --keep leaves the messages there"
                             : "; --no-history deletes nothing";
    phone_.Console().Complain(words);
    if (options_.json) {
        QJsonObject o{{"event", "memory full"}};
        o.insert("memory", memory.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(memory)));
        // The -1 of a notice becomes JSON null for both counts.
        o.insert("used", used >= 0 ? QJsonValue(used) : QJsonValue());
        o.insert("total", total >= 0 ? QJsonValue(total) : QJsonValue());
        phone_.Console().Out(JsonLine(o));
    }
    // The listing skips AT+CPMS?, covers the full memory or every known one where the notice names
    // none, and waits for a turn of its own.
    if (deleting())
        listing(false, memory.empty() ? memories_ : std::vector<std::string>{memory}, [] {});
}
