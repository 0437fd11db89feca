// The watch's reading of the phone's receive memories, each step in a turn
// with the selected memory (memoryturns.h): at the start (and after a
// restart) AT+CPMS? and AT+CMGL=4 in each receive memory, each stored
// message taken as just announced unless the history holds it; each +CMTI
// read with AT+CMGR in the memory it names (AT+CPMS="ME" first where that
// is not the one selected, and the selected one again after; the
// three-memory form where the phone refuses that one); each +CMT
// taken as it comes. The parts of a message wait until it is whole. Once
// the history holds a message its parts are deleted from the phone
// (AT+CMGD), never before, unless --keep or --no-history; parts of one not
// yet whole stay. A memory found full (AT+CPMS counts, or the phone's
// notice) is said once and listed again to make room.
#pragma once

#include "inboxmessages.h"
#include "memoryselect.h"
#include "memoryturns.h"
#include "phonesession.h"
#include "readingfirst.h"
#include "waitingparts.h"
#include "work.h"
#include "workrequest.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct TMemoryUse;

class TWatchInbox {
public:
    // show prints, records and hands on the messages; true when the history
    // took each of them.
    using TShow = std::function<bool(const QList<TInboxMessage> &messages)>;
    // phone, options and shared outlive this.
    TWatchInbox(TPhoneSession &phone, const TWorkRequest &options, const TWorkShared &shared, TShow show);

    // Lists every receive memory (AT+CPMS?, then AT+CMGL=4 in each); done
    // runs once that is over, whatever the phone answered.
    void ReadStored(std::function<void()> done);
    void Announced(const std::string &line);   // "+CMTI: "ME",3"
    void Delivered(const TUnsolicited &code);  // "+CMT: ,<length>" and its PDU
    // Any unsolicited line: a memory-full notice is acted on, others not.
    void Heard(const std::string &line);
    // The messages not yet whole, as far as they came, shown unless a
    // listing found them so and the history holds them as they are.
    void PrintIncomplete();
    // The clients' work waits while a notice is unread; null: nobody's does.
    void SetReadingFirst(TReadingFirst *reading) { reading_ = reading; }

private:
    struct TTurnState {
        TMemoryTurns::TTurn turn;
        std::string current;  // the memory selected now
        TReadingFirst::TTicket read;  // a notice's read, due until the turn is over
    };
    using TState = std::shared_ptr<TTurnState>;
    using TDone = std::function<void()>;

    void listing(bool askUse, std::vector<std::string> memories, TDone done);
    void listEach(TState s, std::vector<std::string> memories, std::vector<TArrivedPart> found, TDone done);
    void inMemory(TState s, const std::string &memory, std::function<void(bool selected)> then);
    void deleteSlots(TState s, std::vector<TSlot> due, TDone then);
    void finish(TState s, TDone then);
    void read(TState s, const std::string &memory, int index);
    // The slots to delete now.
    std::vector<TSlot> take(const std::vector<TArrivedPart> &parts, bool listed);
    bool held(const TInboxMessage &m);
    void knowMemory(const std::string &memory);
    void counted(const std::string &memory, const TMemoryUse &use);
    void full(const std::string &memory, int used, int total);
    bool deleting() const;

    TPhoneSession &phone_;
    const TWorkRequest &options_;
    TWorkShared shared_;
    TShow show_;
    TMemorySelector selector_;  // the +CMTI's memory and back; the three-memory form where needed
    TWaitingParts waiting_;
    std::string selected_;               // <mem1> between turns, from AT+CPMS?; empty: not known
    std::vector<std::string> memories_;  // <mem1>, <mem3> and any a +CMTI named
    long notices_ = 0;                   // +CMTI heard
    std::map<std::string, long> listedAt_;  // a memory's last listing came after that many
    std::set<std::string> fullSaid_;        // full, said, not yet seen with room again
    TReadingFirst *reading_ = nullptr;
};
