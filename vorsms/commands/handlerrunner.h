// The program of watch --exec, run for each message and report: one at a
// time in the order they came, while the watch goes on reading. Its input is
// the job's JSON line, its environment the job's variables (handlerjob.h),
// never a shell between. A run longer than the time-out gets SIGTERM, and
// SIGKILL after a grace; exit 0 is handled, any other end said on standard
// error and recorded, and tried again at the next start of the watch up to
// THistory::MostHandlerTries tries in all.
#pragma once

#include "console.h"
#include "history.h"

#include <QTimer>

#include <deque>
#include <memory>
#include <string>

class QProcess;

class THandlerRunner {
public:
    // The program as --exec gives it: a path, or a name looked up in PATH.
    // Its absolute path when it can be run; else "" and *why says so.
    static std::string Resolve(const std::string &given, std::string *why);

    // program: as Resolve gave it. history may be null (--no-history): then
    // a run that fails is said and not tried again.
    THandlerRunner(std::string program, int timeoutSeconds, THistory *history, TConsole &console);
    ~THandlerRunner();
    THandlerRunner(const THandlerRunner &) = delete;
    THandlerRunner &operator=(const THandlerRunner &) = delete;

    // The jobs of this port a watch before this one left unhandled, first.
    void Resume(const std::string &port);
    // A new message or report, recorded as waiting before its program
    // starts; one the history says was handed on before is not run again.
    void Hand(THandlerJob job, const TDeliveryReport *report = nullptr);
    // The end of the watch: the running program is waited for until its
    // time-out (then ended as always); what has not started waits in the
    // history for the next start.
    void Finish();

    // The history refused to record a job or how it ended.
    bool Unrecorded() const { return unrecorded_; }

private:
    void next();
    void ended(const THandlerEnd &end);
    void stop(int signal);
    std::string about(const THandlerJob &job) const;

    std::string program_;
    int timeoutMs_;
    THistory *history_;
    TConsole &console_;
    std::deque<THandlerJob> waiting_;
    std::unique_ptr<QProcess> running_;
    THandlerJob current_;
    QTimer timeout_, grace_;
    bool timedOut_ = false;
    bool finishing_ = false;
    bool unrecorded_ = false;
};
