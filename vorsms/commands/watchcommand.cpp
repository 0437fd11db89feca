// vorsms watch: AT+CMGF=0, AT+CSMS? and AT+CNMI=2,1,0,1,0 (TS 27.005 3.4.1:
// store each new message and say where with +CMTI; status reports as +CDS,
// or stored behind a +CDSI where the phone refuses that), then AT+CMGR=<index>
// for each +CMTI, and each +CMT (a phone that delivers new messages directly)
// read as it comes, until a signal ends it. Each message read and each report
// goes into the history, a report matched there to the message it belongs to
// however late it came. Nothing polls: the serial layer's notifications and
// the signal pipe wake the event loop. Other vorsms commands of the same
// user hand the watch their work through its socket (watchserver), and it
// runs that work between its own commands on the same line.
#include "inboxcommands.h"

#include "commandtable.h"
#include "console.h"
#include "dialectchoice.h"
#include "memoryturns.h"
#include "phonesession.h"
#include "signalquit.h"
#include "watcher.h"
#include "watchserver.h"
#include "watchsocket.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>

namespace {

// From a signal to the check for notices unread: what the phone had written
// by then has been taken from the line.
constexpr int LineSettleMs = 100;

// The socket other commands reach the watch at; without one the watch goes
// on as before, and says why.
void listen(TWatchServer &server, const TWorkRequest &options)
{
    std::string why;
    const std::string path = WatchSocketPath(options.port, &why);
    if (!path.empty() && server.Listen(path, &why)) {
        if (!options.quiet)
            Complain("other vorsms commands hand this watch their work at " + path);
        return;
    }
    Complain(why + "; other vorsms commands cannot hand this watch their work");
}

void watchOperands(const std::vector<std::string> &operands, TWorkRequest &)
{
    if (!operands.empty())
        throw EUsage("watch takes no operand");
}

// A client's work, run through the command table as a command of this
// process would run it.
std::unique_ptr<TWork> startClientWork(const TWorkRequest &request, TPhoneSession &phone, const TWorkShared &shared)
{
    const TCommand *command = CommandOf(request.kind);
    if (!command || !command->start || !FormOf(*command)) {
        phone.Console().Complain("this watch does not run that work");
        phone.End(2);
        return nullptr;
    }
    return command->start(request, phone, shared);
}

int runWatch(const TWorkRequest &options, THistory *history)
{
    TOwnPhone own(options.waitSeconds);
    if (!own.Open(options.port, options.force))
        return 2;
    // A client that hangs up is its connection's error, not the watch's end.
    std::signal(SIGPIPE, SIG_IGN);
    TPhoneSession &phone = own.Phone();
    TMemoryTurns turns;
    TWorkShared shared;
    shared.port = options.port;
    shared.history = history;
    shared.memoryTurns = &turns;
    TWatcher watcher(phone, options, shared);
    watcher.Reports().SetMemoryTurns(&turns);
    // What the phone announced before the signal is read before the end;
    // first a moment for the lines it wrote just before, still on their way.
    const auto readFirst = [&watcher](std::function<void()> quit) {
        QTimer::singleShot(LineSettleMs, [&watcher, quit] { watcher.Reading().WhenAllRead(quit); });
    };
    if (!QuitOnSignals(readFirst)) {
        Complain("cannot set up the signal handlers");
        return 2;
    }
    TWatchServer server({phone.Session(), watcher.Reports(), history, turns, options.port}, startClientWork);
    phone.OnLinkLost = [&](const EComPort &error) {
        server.LinkLost(error);
        Complain(error.what());
        phone.End(1);
    };
    listen(server, options);
    phone.StartClean([&] {
        SpeakDialect(phone, options.dialect, options.quiet,
                     [&watcher, &server] { watcher.Start([&server] { server.Ready(); }); });
    });
    const int status = QCoreApplication::exec();
    server.Stop();
    watcher.PrintIncomplete();
    return status == 0 && watcher.Unrecorded() ? 3 : status;
}

}  // namespace

const TCommand WatchEntry{
    "watch",
    TWorkRequest::TKind::Watch,
    {TField::Port, TField::Json, TField::Wait, TField::History, TField::NoHistory, TField::Dialect, TField::Quiet,
     TField::Force},
    "--port DEV [--json] [--force]",
    "send AT+CNMI=2,1,0,1,0 (status reports as for send, or\n"
    "AT+CNMI=2,1,0,0,0 where the phone routes none), then print\n"
    "each new message as the phone announces it (+CMTI) and it is\n"
    "read (AT+CMGR), and each status report, recorded in the history\n"
    "with the message sent it belongs to, until interrupted (SIGINT\n"
    "or SIGTERM); send, query, list and delete started meanwhile hand\n"
    "it their work over $XDG_RUNTIME_DIR/vorsend/ttyUSB0.sock (for\n"
    "/dev/ttyUSB0); a line for each status report, '+333 delivered\n"
    "TIME', '... not delivered: WHY (status 0x41)' or '... still\n"
    "trying: WHY (status 0x20)', or with --json the report object\n"
    "of send (without \"to\"); messages as list prints them",
    watchOperands,
    nullptr,
    nullptr,
    runWatch,
    true,
};
