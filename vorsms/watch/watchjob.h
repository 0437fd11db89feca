// One client's work as the watch runs it: a send, a query, a list or a
// delete over the watch's own modem session, its lines to the client's
// console, its history the one the client chose. The watch's commands and the other clients' go
// through the same queue, so nothing of the watch's own is missed meanwhile.
#pragma once

#include "console.h"
#include "phonesession.h"
#include "watchrequest.h"

#include <functional>
#include <memory>
#include <string>

class THistory;
class TMemoryTurns;
class TModemSession;
class TReportRouting;
class TWork;
struct TWorkShared;

// Starts one client's work over the watch's phone session, as the command
// table says it runs; the work ends through the session.
using TStartWork =
    std::function<std::unique_ptr<TWork>(const TWorkRequest &request, TPhoneSession &phone, const TWorkShared &shared)>;

// What the watch shares with the work it runs.
struct TWatchShared {
    TModemSession &session;
    TReportRouting &reports;  // routed by the watch
    THistory *history;        // the watch's own; nullptr with --no-history
    TMemoryTurns &memoryTurns;  // the phone's selected memory
    std::string port;         // as the watch was given it
};

class TWatchJob {
public:
    // released: the work no longer needs the phone to itself (a send waiting
    // for its reports, or the end). ended: once, from the event loop, with
    // the exit status; the job may be deleted after that call returns.
    TWatchJob(const TWatcherRequest &request, TWatchShared shared, TStartWork start, TConsole &console,
              std::function<void()> released, std::function<void(int status)> ended);
    ~TWatchJob();
    TWatchJob(const TWatchJob &) = delete;
    TWatchJob &operator=(const TWatchJob &) = delete;

    void Start();
    // The client interrupted the work (signal as its command got it), or
    // hung up: it stops after the command on the line, and ends with 128 +
    // the signal. Once only, the watch's phone being shared: later calls
    // change nothing. Before Start, the work starts interrupted: nothing of
    // it goes to the phone.
    void Interrupt(int signal);
    // The watch's link went away.
    void LinkLost(const EComPort &error) { phone_.LinkLost(error); }
    const TWatcherRequest &Request() const { return request_; }

private:
    // The history the client chose: the watch's own when it is the same
    // file; false, said, when it cannot be opened.
    bool openHistory(THistory **history, bool *recordReports);
    void release();

    TWatcherRequest request_;
    TWatchShared shared_;
    std::function<void()> released_;
    bool releasedSaid_ = false;
    bool interrupted_ = false;
    std::unique_ptr<THistory> ownHistory_;
    TPhoneSession phone_;
    TStartWork start_;
    std::unique_ptr<TWork> work_;
};
