#include "runcommand.h"

#include "arguments.h"
#include "commandtable.h"
#include "dialectchoice.h"
#include "console.h"
#include "handover.h"
#include "historyfile.h"
#include "phonesession.h"
#include "signalnotifier.h"
#include "usage.h"
#include "watchsocket.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// The restarts a listing or a query is asked again after.
constexpr int MostRedoneRestarts = 3;

bool RedoneAfterRestart(TWorkRequest::TKind kind)
{
    return kind == TWorkRequest::TKind::List || kind == TWorkRequest::TKind::Query;
}

int usageError(const std::string &complaint)
{
    Complain(complaint);
    std::fputs("Try 'vorsms --help' for more information.\n", stderr);
    return 2;
}

// The connection to a watch of this user's that holds the port and takes
// work; -1 when there is none (or --direct): the work runs here.
int watchOf(const TWorkRequest &r)
{
    if (r.direct)
        return -1;
    std::string why;
    const std::string path = WatchSocketPath(r.port, &why);
    return path.empty() ? -1 : ConnectToWatch(path, &why);
}

// The history the work records into, for a watch to open: the file this
// command would have used (checked here, as a direct run checks it first).
// False, said, when the path cannot travel in the request (JSON carries
// Unicode text, a Linux path is bytes).
bool historyFor(const THistory *history, TWorkRequest &request)
{
    request.keepHistory = history != nullptr;
    if (!history)
        return true;
    const QByteArray path = QByteArray::fromStdString(history->Path());
    if (QString::fromUtf8(path).toUtf8() != path) {
        Complain("the history file " + history->Path() +
                 " has a name that is not UTF-8, which the watch of the port cannot be given; nothing was sent");
        return false;
    }
    request.historyPath = QFileInfo(QString::fromUtf8(path)).absoluteFilePath().toStdString();
    return true;
}

// The work to the watch on the connection, with the history it records
// into; the exit status.
int handTo(int watch, const TCommand &command, TWorkRequest request, std::unique_ptr<THistory> history)
{
    if (command.history && !historyFor(history.get(), request)) {
        ::close(watch);
        return 2;
    }
    history.reset();
    request.encoded.clear();  // the watch encodes the message itself
    if (!request.dialect.empty())
        Complain("--dialect " + request.dialect + " is not handed to the watch of " + request.port +
                 ": it speaks to the phone in the dialect it was started with");
    return HandOver(watch, request, request.port);
}

// The work here, over the port opened as the window opens it. SIGINT and
// SIGTERM interrupt it (TPhoneSession::Interrupt): the first lets the
// command on the line end, the second ends the work at once.
int runHere(const TCommand &command, const TWorkRequest &request, THistory *history)
{
    TOwnPhone own(CommandWaitSeconds(request));
    TPhoneSession &phone = own.Phone();
    phone.SetReadyWait(request.readyWait);
    const TSignalNotifier interruptions([&phone](int signal) { phone.Interrupt(signal); });
    if (!own.Open(request.port, request.force))
        return 2;
    TWorkShared shared;
    shared.port = request.port;
    shared.history = history;
    std::unique_ptr<TWork> work;
    const auto begin = [&] {
        SpeakDialect(phone, request.dialect, request.quiet, [&] {
            // Nothing under way: said, and the work ended (with 2) through the session.
            work = command.start(request, phone, shared);
        });
    };
    // A listing or a query that the phone's restart cut short before it
    // showed anything has changed nothing: asked again of the restarted
    // phone.
    int restarts = 0;
    if (RedoneAfterRestart(request.kind))
        phone.OnRestart = [&] {
            if (phone.Ending() || phone.Interruption())
                return;
            if (own.LinesOut() > 0) {  // shown already: not shown twice
                phone.Console().Complain("the phone restarted");
                phone.End(1);
                return;
            }
            if (++restarts > MostRedoneRestarts) {
                phone.Console().Complain("the phone restarted again");
                phone.End(1);
                return;
            }
            phone.Console().Complain("the phone restarted; asking again");
            work.reset();
            begin();
        };
    phone.StartClean(begin);
    return QCoreApplication::exec();
}

int run(TCommandLine &line)
{
    if (line.name.empty())
        return usageError("no command given");
    if (!line.command)
        return usageError("unknown command '" + ShownText(line.name) + "'");
    const TCommand &command = *line.command;
    TWorkRequest &r = line.request;
    try {
        if (TakesOption(command, TField::Port) && r.port.empty())
            throw EUsage(std::string(command.name) + " needs --port DEV");
        command.operands(line.operands, r);
    } catch (const EUsage &e) {
        return usageError(e.what());
    }
    std::unique_ptr<THistory> history;
    if (command.history) {
        try {
            history = OpenHistory(r);
        } catch (const EHistory &e) {
            Complain(e.what());
            return 2;
        }
    }
    // Bad input is said before the port is touched, or the watch asked.
    try {
        if (command.check)
            command.check(r);
    } catch (const ERefusal &e) {
        Complain(e.what());
        return 2;
    }
    if (command.run)
        return command.run(r, history.get());
    if (FormOf(command))
        if (const int watch = watchOf(r); watch >= 0)
            return handTo(watch, command, r, std::move(history));
    return runHere(command, r, history.get());
}

}  // namespace

int RunCommandLine(int argc, char **argv)
{
    TCommandLine line;
    try {
        line = ParseCommandLine(argc, argv);
    } catch (const std::invalid_argument &e) {
        return usageError(e.what());
    }
    if (line.help) {
        std::fputs((line.command ? CommandUsageText(*line.command) : UsageText()).c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    return run(line);
}
