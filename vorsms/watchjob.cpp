/*
 * Runs one request handed to a watch (a query, delete, list or send) on the watch's shared
 * session, using the same start functions and run classes as the command line. The job owns a
 * phone wrapper whose end callback first releases the line and then reports the exit status.
 * Release is guarded, so the released callback runs once even when a send releases the line before
 * it ends. A history is opened only for list and send, and the watch's own history is reused when
 * the request names the same file.
 */
#include "watchjob.h"

#include "history.h"
#include "inboxcommands.h"
#include "querycommand.h"
#include "sendcommand.h"

#include <sys/stat.h>

namespace {

bool sameFile(const std::string &a, const std::string &b)
{
    // Compares device and inode, so two different path strings naming one file, for example
    // through a symlink, count as the same. If either stat fails, the result is false.
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

TWatchJob::TWatchJob(const TWatcherRequest &request, TWatchShared shared, TConsole &console,
                     std::function<void()> released, std::function<void(int status)> ended)
    : request_(request), shared_(std::move(shared)), released_(std::move(released)),
      phone_(shared_.session, console,
             // A send's own commands wait as long as a direct send's do; its
             // --wait is for each part's result.
             request.kind == TWatcherRequest::TKind::Send ? -1 : request.waitSeconds,
             [this, ended = std::move(ended)](int status) {
                 release();
                 ended(status);
             })
{
}

TWatchJob::~TWatchJob() = default;

void TWatchJob::release()
{
    // Reached both from the send's sharing callback and from the end callback; the flag keeps
    // released_ to a single call.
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
    // With recordReports false, the send does not record into the shared history the reports the
    // watch already records.
    if (shared_.history && sameFile(shared_.history->Path(), request_.historyPath)) {
        // The watch records every report there already.
        *history = shared_.history;
        *recordReports = false;
        return true;
    }
    try {
        ownHistory_ = std::make_unique<THistory>(request_.historyPath);
    } catch (const EHistory &e) {
        // Start answers the false return by ending the job with status 2.
        phone_.Console().Complain(e.what());
        return false;
    }
    *history = ownHistory_.get();
    return true;
}

void TWatchJob::Start()
{
    using K = TWatcherRequest::TKind;
    // Query and delete take no history, so they start before openHistory is tried and cannot fail
    // on it.
    if (request_.kind == K::Query) {
        StartQuery({shared_.port, request_.item, request_.waitSeconds}, phone_);
        return;
    }
    if (request_.kind == K::Delete) {
        TInboxOptions options;
        options.port = shared_.port;
        options.waitSeconds = request_.waitSeconds;
        options.indexes = request_.indexes;
        options.memoryTurns = &shared_.memoryTurns;
        StartDelete(options, phone_);
        return;
    }
    THistory *history = nullptr;
    bool recordReports = true;
    if (!openHistory(&history, &recordReports)) {
        phone_.End(2);
        return;
    }
    if (request_.kind == K::List) {
        TInboxOptions options;
        options.port = shared_.port;
        options.waitSeconds = request_.waitSeconds;
        options.unreadOnly = request_.unreadOnly;
        options.memory = request_.memory;
        options.json = request_.json;
        options.quiet = request_.quiet;
        options.history = history;
        options.memoryTurns = &shared_.memoryTurns;
        list_ = std::make_unique<TListRun>(options, phone_);
        list_->Start();
        return;
    }
    TSendOptions options;
    options.port = shared_.port;
    options.message = request_.message;
    options.quiet = request_.quiet;
    options.waitSeconds = request_.waitSeconds;
    options.waitDelivery = request_.waitDelivery;
    options.json = request_.json;
    options.history = history;
    TSendSharing sharing;
    sharing.reports = &shared_.reports;
    sharing.recordReports = recordReports;
    // The send may call this before it ends; the flag in release keeps the later end callback from
    // calling released_ again.
    sharing.released = [this] { release(); };
    send_ = std::make_unique<TSendRun>(options, phone_, std::move(sharing));
    send_->Start();
}
