/*
 * Ties the watch's parts together: the constructor subscribes the inbox to +CMTI, +CMT and every
 * other unsolicited line, and gives the report routing and the inbox callbacks into report and
 * show. Start turns on report routing, or new-message indications alone where that fails, then has
 * the stored messages listed before ready lets clients' work begin. Each report and each whole
 * message is printed, recorded and handed to the --exec program, and any failure to record is kept
 * for the exit status.
 */
#include "watcher.h"

#include "console.h"
#include "handoverrun.h"
#include "history.h"
#include "inboxhistory.h"
#include "outcomeline.h"
#include "sendjson.h"
#include "showntext.h"


TWatcher::TWatcher(TPhoneSession &phone, const TWorkRequest &options, const TWorkShared &shared)
    : phone_(phone), options_(options), shared_(shared), reading_(phone.Session(), shared.memoryTurns),
      printer_(options.json), reports_(phone, [this](const TDeliveryReport &r) { report(r); }),
      inbox_(phone, options, shared, [this](const QList<TInboxMessage> &messages) { return show(messages); })
{
    // The watch's own commands go ahead of its clients' in the queue.
    phone_.GoAhead();
    // Both wait on the same reading_, so a client's command waits while either has a notice
    // unread.
    reports_.SetReadingFirst(&reading_);
    inbox_.SetReadingFirst(&reading_);
    newMessages_ = phone_.Session().Listen("+CMTI", [this](const TUnsolicited &code) { inbox_.Announced(code.line); });
    delivered_ = phone_.Session().Listen("+CMT", [this](const TUnsolicited &code) { inbox_.Delivered(code); });
    notices_ = phone_.Session().ListenToAll([this](const TUnsolicited &code) { inbox_.Heard(code.line); });
}

void TWatcher::Start(std::function<void()> ready)
{
    ready_ = std::move(ready);
    reports_.Start("1", [this](bool routed) {
        if (routed) {
            watching("new messages and status reports");
            return;
        }
        // Where the phone routes no status reports, only new messages are asked for; if even that
        // is refused, the watch serves other commands' work alone.
        reports_.AnnounceNewMessages([this](bool announced) {
            watching(announced ? "new messages" : "other vorsms commands' work only");
        });
    });
}

void TWatcher::PrintIncomplete()
{
    inbox_.PrintIncomplete();
}

void TWatcher::watching(const std::string &what)
{
    if (!options_.quiet)
        phone_.Console().Complain("watching " + shared_.port + " for " + what + " (Ctrl-C ends)");
    inbox_.ReadStored([this] { ready_(); });
}

void TWatcher::report(const TDeliveryReport &r)
{
    // Recording stays the left operand so that every later report is still recorded after one
    // failure; the flag only ever goes from false to true.
    unrecorded_ = !RecordReportIfKept(shared_.history, r, phone_.Console()) || unrecorded_;
    phone_.Console().Out(options_.json ? ReportJson(std::string(), r) : ShownText(ReportLine(r)));
    HandOnReport(runner_, r, shared_.port);
}

// What printing shows goes into the history too, and then to the program.
bool TWatcher::show(const QList<TInboxMessage> &messages)
{
    printer_.Print(messages, phone_.Console());
    if (!shared_.history) {
        HandOnMessages(runner_, messages, shared_.port);
        return false;
    }
    bool recorded = false;
    try {
        RecordInbox(*shared_.history, messages);
        recorded = true;
    } catch (const EHistory &e) {
        phone_.Console().Complain(e.what());
        unrecorded_ = true;
    }
    // Once recorded: the program's row is tied to the message's.
    HandOnMessages(runner_, messages, shared_.port);
    return recorded;
}
