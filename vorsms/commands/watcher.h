// The watch's own work on the phone: the reports and new-message indications
// turned on, each +CMTI read with AT+CMGR in its turn with the selected
// memory, each +CMT read as it comes, each status report said and recorded;
// a concatenated message printed once whole. Its lines go to the phone
// session's console.
#pragma once

#include "inboxmessages.h"
#include "memoryturns.h"
#include "messageprinter.h"
#include "phonesession.h"
#include "readingfirst.h"
#include "reportrouting.h"
#include "storedlisting.h"
#include "subscription.h"
#include "work.h"
#include "workrequest.h"

#include <functional>
#include <string>
#include <vector>

class TWatcher {
public:
    // options and phone outlive the watcher.
    TWatcher(TPhoneSession &phone, const TWorkRequest &options, const TWorkShared &shared);

    // ready runs once the phone is set up: the work of others may start.
    void Start(std::function<void()> ready);

    TReportRouting &Reports() { return reports_; }
    // What the phone announced and is not read yet holds the clients' work.
    TReadingFirst &Reading() { return reading_; }
    // The history refused something the watch read: its end is then 3.
    bool Unrecorded() const { return unrecorded_; }

    // A part of a concatenated message waits for the others; the message is
    // printed once whole, or as far as it came when the watch ends.
    void PrintIncomplete();

private:
    void watching(const std::string &what);
    void report(const TDeliveryReport &r);
    void show(const QList<TInboxMessage> &messages);
    void newMessage(const std::string &line);
    void read(int index, const std::string &command, TMemoryTurns::TTurn turn);
    void delivered(const TUnsolicited &code);
    void print(const TStoredPdu &stored);

    TPhoneSession &phone_;
    const TWorkRequest &options_;
    TWorkShared shared_;
    TReadingFirst reading_;
    TMessagePrinter printer_;
    TReportRouting reports_;
    std::vector<TStoredPdu> parts_;  // of messages not yet whole
    std::function<void()> ready_;
    TSubscription newMessages_, delivered_;  // +CMTI and +CMT, heard while this lives
    bool unrecorded_ = false;
};
