/*
 * Runs the --exec program for one job at a time. Hand and Resume queue jobs, recording them in the
 * history when there is one. next starts the front job when nothing runs and Finish has not been
 * called, writing the job's JSON line to the program's standard input. ended records the outcome
 * and calls next again. A time-out sends SIGTERM to the program's process group, and a grace timer
 * sends SIGKILL 5 s later. Finish waits out the running program and says how many jobs were left.
 */
#include "handlerrunner.h"

#include "handlerjob.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>

#include <unistd.h>

namespace {

// From SIGTERM to SIGKILL for a program past its time-out.
constexpr int GraceMs = 5000;

QString q(const std::string &s) { return QString::fromStdString(s); }

QProcessEnvironment environmentOf(const THandlerJob &job)
{
    // The program inherits the watch's environment. VORSMS_FROM and VORSMS_TO are removed first
    // because a job sets only one of them, so an inherited value of the other cannot leak through.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VORSMS_FROM"));
    env.remove(QStringLiteral("VORSMS_TO"));
    for (const auto &[name, value] : HandlerVariables(job))
        env.insert(q(name), q(value));
    return env;
}

std::string endWords(const THandlerEnd &end)
{
    using K = THandlerEnd::TKind;
    switch (end.kind) {
    case K::Handled: return "handled";
    case K::Exit: return "failed: exit " + std::to_string(end.exitCode);
    case K::Signal: return "failed: ended by a signal";
    case K::TimedOut: return "timed out";
    case K::NotStarted: return "failed: cannot be started";
    }
    // Reached only for a kind outside the cases above.
    return "failed";
}

}  // namespace

// A name without '/' is looked up in PATH; one with '/' is taken as a path. The result is an
// absolute path, or an empty string with *why set: "notify" is searched in PATH, while "./notify"
// is only checked as a file.
std::string THandlerRunner::Resolve(const std::string &given, std::string *why)
{
    const QString name = q(given);
    QString path = name;
    if (!name.contains(QLatin1Char('/'))) {
        path = QStandardPaths::findExecutable(name);
        if (path.isEmpty()) {
            *why = "--exec '" + given + "': no such program in PATH";
            return std::string();
        }
    }
    const QFileInfo info(path);
    if (!info.exists())
        *why = "--exec '" + given + "': no such file";
    else if (!info.isFile())
        *why = "--exec '" + given + "': not a file";
    else if (!info.isExecutable())
        *why = "--exec '" + given + "': not executable";
    else
        return info.absoluteFilePath().toStdString();
    return std::string();
}

THandlerRunner::THandlerRunner(std::string program, int timeoutSeconds, THistory *history, TConsole &console)
    : program_(std::move(program)), timeoutMs_(timeoutSeconds * 1000), history_(history), console_(console)
{
    timeout_.setSingleShot(true);
    grace_.setSingleShot(true);
    // timedOut_ is set before the signal, so the finished handler reports a time-out rather than a
    // crash.
    QObject::connect(&timeout_, &QTimer::timeout, [this] {
        timedOut_ = true;
        stop(SIGTERM);
        grace_.start(GraceMs);
    });
    QObject::connect(&grace_, &QTimer::timeout, [this] { stop(SIGKILL); });
}

THandlerRunner::~THandlerRunner()
{
    // Disconnected first so finished and errorOccurred cannot call back into a runner being
    // destroyed. The program is then killed and waited for up to 1 s.
    if (running_) {
        running_->disconnect();
        stop(SIGKILL);
        running_->waitForFinished(1000);
    }
}

void THandlerRunner::Resume(const std::string &port)
{
    if (!history_)
        return;
    try {
        // Jobs left open by an earlier run are queued. If the history fails, this is said and
        // noted, and whatever was queued still runs.
        for (THandlerJob &job : history_->OpenHandlers(port))
            waiting_.push_back(std::move(job));
    } catch (const EHistory &e) {
        console_.Complain(e.what());
        unrecorded_ = true;
    }
    next();
}

void THandlerRunner::Hand(THandlerJob job, const TDeliveryReport *report)
{
    if (history_) {
        try {
            // An id of 0 from the history means the job was already handed on, so it is dropped.
            // After a history failure the id is set to 0, so the job runs but its end is not
            // recorded.
            job.id = history_->RecordHandlerWaiting(job, report);
            if (job.id == 0)
                return;  // handed on by an earlier run
        } catch (const EHistory &e) {
            // Run all the same: the program should not miss it because the
            // history is full; it is only not tried again.
            console_.Complain(e.what());
            unrecorded_ = true;
            job.id = 0;
        }
    }
    waiting_.push_back(std::move(job));
    next();
}

void THandlerRunner::next()
{
    // One program at a time; once Finish has been called, nothing new starts.
    if (running_ || finishing_ || waiting_.empty())
        return;
    current_ = std::move(waiting_.front());
    waiting_.pop_front();
    timedOut_ = false;
    // A new QProcess for each job.
    running_ = std::make_unique<QProcess>();
    QProcess &p = *running_;
    p.setProgram(q(program_));
    // No arguments: the program gets the job through its environment and standard input.
    p.setArguments({});
    p.setProcessEnvironment(environmentOf(current_));
    // Its output goes with the watch's own complaints, never among the
    // messages on standard output.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    // The modifier runs in the child after the fork and before exec.
    p.setChildProcessModifier([] {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        // A group of its own: Ctrl-C on the watch's terminal leaves it to
        // the watch, and a time-out ends whatever it started too.
        ::setpgid(0, 0);
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
    });
    // A time-out is checked first, then a crash, then a nonzero code. Otherwise end is left as
    // default-constructed.
    QObject::connect(&p, &QProcess::finished, [this](int code, QProcess::ExitStatus status) {
        THandlerEnd end;
        if (timedOut_)
            end.kind = THandlerEnd::TKind::TimedOut;
        else if (status == QProcess::CrashExit)
            end.kind = THandlerEnd::TKind::Signal;
        else if (code != 0)
            end = {THandlerEnd::TKind::Exit, code};
        ended(end);
    });
    QObject::connect(&p, &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended({THandlerEnd::TKind::NotStarted, 0});
    });
    // Only standard input is opened for writing; the output channels are forwarded.
    p.start(QIODevice::WriteOnly);
    if (p.state() == QProcess::NotRunning)
        return;  // said by errorOccurred
    // A single JSON line ending in "\n". Standard input is then closed so the program sees end of
    // input.
    const QByteArray input = QByteArray::fromStdString(current_.input + "\n");
    p.write(input);
    p.closeWriteChannel();
    timeout_.start(timeoutMs_);
}

void THandlerRunner::ended(const THandlerEnd &end)
{
    timeout_.stop();
    grace_.stop();
    // A second end for a process already cleared is ignored.
    if (!running_)
        return;
    // The process is released and deleted later rather than at once, because ended runs from that
    // process's own signals.
    running_.release()->deleteLater();
    // Counts this run: a job that had 0 tries and fails now has 1, compared with
    // THistory::MostHandlerTries.
    const int tries = current_.tries + 1;
    if (end.kind != THandlerEnd::TKind::Handled) {
        std::string line = program_ + " " + endWords(end) + " for " + about(current_);
        // Retry wording is added only for jobs the history tracks (a nonzero id).
        if (history_ && current_.id != 0)
            line += tries < THistory::MostHandlerTries ? "; tried again at the next start"
                                                       : "; given up after " + std::to_string(tries) + " tries";
        console_.Complain(line);
    }
    if (history_ && current_.id != 0) {
        try {
            history_->RecordHandlerEnd(current_.id, end);
        } catch (const EHistory &e) {
            console_.Complain(e.what());
            unrecorded_ = true;
        }
    }
    // Moves the queue on after every end, good or not.
    next();
}

// The whole group the program leads (setpgid above); the program alone
// while it has not got that far.
void THandlerRunner::stop(int signal)
{
    // Nothing is sent when no program runs or it has no process id yet.
    if (!running_ || running_->processId() <= 0)
        return;
    const pid_t pid = pid_t(running_->processId());
    // kill with -pid signals the whole group. It fails if the child has not yet called setpgid,
    // and then the program alone is signalled.
    if (::kill(-pid, signal) != 0)
        ::kill(pid, signal);
}

std::string THandlerRunner::about(const THandlerJob &job) const
{
    // " of TIME" is added only when the job has a time.
    const std::string at = job.time.empty() ? std::string() : " of " + job.time;
    if (job.kind == THandlerJob::TKind::Report)
        return "the report on the message to " + job.peer + at;
    return "the message from " + job.peer + at;
}

void THandlerRunner::Finish()
{
    // Set first, so next, when called from ended during the waits below, starts nothing more.
    finishing_ = true;
    if (running_) {
        // Waits only for what is left of the program's time-out, or 0 ms when the timer is not
        // running.
        const int left = timeout_.isActive() ? timeout_.remainingTime() : 0;
        // running_ is checked again after each wait, since ended may have cleared it meanwhile.
        if (!running_->waitForFinished(left > 0 ? left : 0) && running_) {
            // Marks the end as a time-out before the signals below.
            timedOut_ = true;
            stop(SIGTERM);
            if (running_ && !running_->waitForFinished(GraceMs) && running_) {
                stop(SIGKILL);
                if (running_)
                    running_->waitForFinished(1000);
            }
        }
    }
    if (waiting_.empty())
        return;
    // These jobs never started. With a history they stay recorded for the next start; without one
    // they are not handed on.
    const std::string count = std::to_string(waiting_.size());
    console_.Complain(history_ ? count + " left for " + program_ + " at the next start"
                               : count + " not handed to " + program_ + ": the watch ended first");
}
