/*
 * Runs one client's work over the watch's shared phone session. The constructor ties a
 * TPhoneSession to the client's console with a wait taken from the request, and that session's end
 * callback first releases the phone, then reports the exit status. Start gathers the watch's
 * shared state into a TWorkShared, opens the history the client chose, and hands everything to the
 * start function. A history that cannot be opened ends the session with status 2, and the work is
 * never started. release and Interrupt each act only once, guarded by their flags.
 */
#include "watchjob.h"

#include "history.h"
#include "work.h"

#include <sys/stat.h>

namespace {

bool sameFile(const std::string &a, const std::string &b)
{
    struct stat sa {}, sb {};
    // Device and inode are compared, so two spellings of one file match; a path that cannot be
    // stat'ed never matches.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

TWatchJob::TWatchJob(const TWatcherRequest &request, TWatchShared shared, TStartWork start, TConsole &console,
                     std::function<void()> released, std::function<void(int status)> ended)
    : request_(request), shared_(std::move(shared)), released_(std::move(released)), start_(std::move(start)),
      phone_(shared_.session, console,
             CommandWaitSeconds(request),
             [this, ended = std::move(ended)](int status) {
                 // Release comes first because the job may be deleted once ended returns; release
                 // does nothing if the work released the phone already.
                 release();
                 ended(status);
             })
{
    phone_.SetPortName(shared_.port);
}

TWatchJob::~TWatchJob() = default;

void TWatchJob::release()
{
    // Both the work, through TWorkShared::released, and the session's end reach here, so released_
    // is said once.
    if (releasedSaid_)
        return;
    releasedSaid_ = true;
    released_();
}

bool TWatchJob::openHistory(THistory **history, bool *recordReports)
{
    *history = nullptr;
    *recordReports = true;
    if (!request_.keepHistory)
        return true;
    if (shared_.history && sameFile(shared_.history->Path(), request_.historyPath)) {
        // The watch records every report there already.
        *history = shared_.history;
        *recordReports = false;
        return true;
    }
    try {
        ownHistory_ = std::make_unique<THistory>(request_.historyPath);
    } catch (const EHistory &e) {
        // Said on the client's console, not the watch's.
        phone_.Console().Complain(e.what());
        return false;
    }
    *history = ownHistory_.get();
    return true;
}

void TWatchJob::Interrupt(int signal)
{
    if (interrupted_)
        return;
    interrupted_ = true;
    phone_.Interrupt(signal);
}

void TWatchJob::Start()
{
    TWorkShared shared;
    shared.port = shared_.port;
    shared.reports = &shared_.reports;
    shared.memoryTurns = &shared_.memoryTurns;
    shared.released = [this] { release(); };
    if (!openHistory(&shared.history, &shared.recordReports)) {
        // Ends through the session with 2, so the client gets a status and start_ is never called.
        phone_.End(2);
        return;
    }
    // Kept in work_ so the work lives as long as the job.
    work_ = start_(request_, phone_, shared);
}
