// The watch's own work on the phone: the reports and new-message indications
// turned on, what the receive memories hold read (watchinbox.h), then each
// +CMTI read in its turn with the memory it names, each +CMT taken as it
// comes, each status report said and recorded; a concatenated message
// printed once whole, and deleted from the phone once the history holds it.
// Its lines go to the phone session's console.
#pragma once

#include "inboxmessages.h"
#include "memoryturns.h"
#include "messageprinter.h"
#include "phonesession.h"
#include "readingfirst.h"
#include "reportrouting.h"
#include "subscription.h"
#include "watchinbox.h"
#include "work.h"
#include "workrequest.h"

#include <functional>
#include <string>
#include <vector>

class THandlerRunner;

class TWatcher {
public:
    // options and phone outlive the watcher.
    TWatcher(TPhoneSession &phone, const TWorkRequest &options, const TWorkShared &shared);

    // ready runs once the phone is set up and what it held is read: the
    // work of others may start.
    void Start(std::function<void()> ready);
    // What the receive memories hold, taken as just announced unless the
    // history holds it; done once read. At the start, and after a restart.
    void ReadStored(std::function<void()> done) { inbox_.ReadStored(std::move(done)); }

    TReportRouting &Reports() { return reports_; }
    // Each whole message and each report, once recorded, to the program of
    // --exec; runner outlives the watcher.
    void HandOnTo(THandlerRunner *runner) { runner_ = runner; }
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
    // True when the history took each message.
    bool show(const QList<TInboxMessage> &messages);

    TPhoneSession &phone_;
    const TWorkRequest &options_;
    TWorkShared shared_;
    TReadingFirst reading_;
    TMessagePrinter printer_;
    TReportRouting reports_;
    TWatchInbox inbox_;
    std::function<void()> ready_;
    TSubscription newMessages_, delivered_, notices_;  // +CMTI, +CMT and the rest, heard while this lives
    bool unrecorded_ = false;
    THandlerRunner *runner_ = nullptr;
};
