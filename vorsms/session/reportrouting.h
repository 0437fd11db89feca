// Status reports from the phone, for send and watch: AT+CSMS? (service 1:
// each +CDS is acknowledged with AT+CNMA, TS 27.005 3.4.4), AT+CNMI with <ds>
// 1 so each comes as "+CDS: <length>" and its PDU; where the phone refuses
// that, <ds> 2: "+CDSI: <mem>,<index>", then the report read from that memory
// and deleted, and the memory read before selected again. Every command goes
// through the session's one queue. Any number of listeners take the reports:
// the watch and, while they wait for theirs, the sends it runs for clients.
#pragma once

#include "history.h"
#include "indicationchoice.h"
#include "memoryselect.h"
#include "phonesession.h"
#include "subscription.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMemoryTurns;
class TReadingFirst;

class TReportRouting {
public:
    using TReport = std::function<void(const TDeliveryReport &report)>;
    TReportRouting(TPhoneSession &phone, TReport report);

    // Turns the reports on, new messages announced as <mt> says ("1": +CMTI,
    // "0": none), with a line the phone's AT+CNMI=? list offers (+CDS
    // before stored +CDSI); without a list, today's lines in turn. Then
    // ready(true), or ready(false) with the reason said when the phone
    // routes no reports at all.
    void Start(const std::string &mt, std::function<void(bool routed)> ready);
    // After ready(false): new messages announced without reports, with a
    // line the list offers (today's AT+CNMI=2,1,0,0,0 without a list);
    // done(false), said, when the list offers none. A refusal of the last
    // line there is ends the work, said.
    void AnnounceNewMessages(std::function<void(bool announced)> done);
    // After Start's ready: whether the phone routes them, and if not, why.
    bool Routed() const { return routed_; }
    const std::string &Refusal() const { return refusal_; }

    // A stored report is read in its turn with the selected memory, where
    // others share the phone.
    void SetMemoryTurns(TMemoryTurns *turns) { turns_ = turns; }
    // Each +CDSI counts there until its report is read (a watch's clients wait).
    void SetReadingFirst(TReadingFirst *reading) { readingFirst_ = reading; }

    // Another listener of every report from now on, until the subscription
    // ends.
    [[nodiscard]] TSubscription Subscribe(TReport report);

    // f runs once nothing of ours is under way (an acknowledgement, a stored
    // report being read, deleted and the memory selected again): at once
    // when nothing is.
    void WhenIdle(std::function<void()> f);

private:
    void ask(const std::string &command, TPhoneSession::TAnswered answered);
    void route(std::size_t next, std::vector<std::string> problems, std::function<void(bool)> ready);
    void announce(std::size_t next, std::function<void(bool announced)> done);
    void direct(const TUnsolicited &code);
    void stored(const TUnsolicited &code);
    void readNextStored();
    void takeStored(const std::vector<std::string> &information, const std::string &where);
    void take(const std::string &hex, const std::string &where);
    void idle();  // what waits for nothing of ours to be under way runs

    TPhoneSession &phone_;
    TSubscribers<void(const TDeliveryReport &)> listeners_;
    TSubscription first_;  // the report given to the constructor
    bool routed_ = false;
    TMemoryTurns *turns_ = nullptr;
    TReadingFirst *readingFirst_ = nullptr;
    std::string refusal_;
    TIndicationLines settings_;  // the AT+CNMI lines to try, chosen at Start
    bool acknowledge_ = false;      // AT+CSMS said service 1
    TMemorySelector selector_;      // SR and back, the longer form where the phone wants it
    std::string readFrom_ = "SM";   // the memory to select again after a stored report
    struct TStoredDue {
        std::string memory;
        int index = 0;
        std::shared_ptr<void> read;  // the clients' work waits until it is let go
    };
    std::deque<TStoredDue> storedDue_;  // +CDSI memory and index, oldest first
    bool reading_ = false;
    int underway_ = 0;  // our commands not yet answered, after Start
    std::vector<std::function<void()>> whenIdle_;
    TSubscription direct_, stored_;  // +CDS and +CDSI, heard while this lives
};
