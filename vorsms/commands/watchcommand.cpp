// vorsms watch: AT+CMGF=0, AT+CSMS? and AT+CNMI=2,1,0,1,0 (TS 27.005 3.4.1:
// store each new message and say where with +CMTI; status reports as +CDS,
// or stored behind a +CDSI where the phone refuses that), then AT+CPMS? and
// AT+CMGL=4 in each receive memory for what came before, AT+CMGR=<index> for
// each +CMTI (in the memory it names), and each +CMT (a phone that delivers
// new messages directly) read as it comes, until a signal ends it; each
// message the history holds deleted from the phone (AT+CMGD) unless --keep. Each message read and each report
// goes into the history, a report matched there to the message it belongs to
// however late it came. Nothing polls: the serial layer's notifications and
// the signal pipe wake the event loop. Other vorsms commands of the same
// user hand the watch their work through its socket (watchserver), and it
// runs that work between its own commands on the same line.
#include "inboxcommands.h"

#include "commandtable.h"
#include "console.h"
#include "dialectchoice.h"
#include "handlerrunner.h"
#include "memoryturns.h"
#include "phonesession.h"
#include "signalquit.h"
#include "simunlock.h"
#include "watcher.h"
#include "watchsetup.h"
#include "watchserver.h"
#include "watchsocket.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <optional>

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

// A --pin-file is checked before the port is opened, as vorsms pin checks it.
void watchCheck(TWorkRequest &r)
{
    if (!r.pinFile.empty())
        if (const std::string problem = PinFileRefusal(r.pinFile); !problem.empty())
            throw ERefusal(problem);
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
    // A program that cannot run is refused now, not at the first message.
    std::string program;
    if (!options.exec.empty()) {
        std::string why;
        program = THandlerRunner::Resolve(options.exec, &why);
        if (program.empty()) {
            Complain(why);
            return 2;
        }
    }
    TOwnPhone own(options.waitSeconds);
    if (!own.Open(options.port, options.force))
        return 2;
    // A client that hangs up is its connection's error, not the watch's end.
    std::signal(SIGPIPE, SIG_IGN);
    TPhoneSession &phone = own.Phone();
    phone.SetReadyWait(options.readyWait);
    TMemoryTurns turns;
    TWorkShared shared;
    shared.port = options.port;
    shared.history = history;
    shared.memoryTurns = &turns;
    TWatcher watcher(phone, options, shared);
    watcher.Reports().SetMemoryTurns(&turns);
    std::optional<THandlerRunner> runner;
    if (!program.empty()) {
        runner.emplace(program, options.execTimeout, history, phone.Console());
        watcher.HandOnTo(&*runner);
        runner->Resume(options.port);
    }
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
    TWatchSetUp setUp(phone, watcher, options, [&server] { server.Ready(); });
    phone.OnRestart = [&setUp] { setUp.Again(); };
    listen(server, options);
    phone.StartClean([&] { SpeakDialect(phone, options.dialect, options.quiet, [&setUp] { setUp.Start(); }); });
    const int status = QCoreApplication::exec();
    server.Stop();
    watcher.PrintIncomplete();
    // The program running is let finish within its time-out; a message
    // whose program did not finish is tried again at the next start.
    if (runner)
        runner->Finish();
    const bool unrecorded = watcher.Unrecorded() || (runner && runner->Unrecorded());
    return status == 0 && unrecorded ? 3 : status;
}

}  // namespace

const TCommand WatchEntry{
    "watch",
    TWorkRequest::TKind::Watch,
    {TField::Port, TField::Json, TField::Wait, TField::History, TField::NoHistory, TField::Dialect, TField::Quiet,
     TField::Force, TField::Keep, TField::Exec, TField::ExecTimeout, TField::ReadyWait, TField::PinFile},
    "--port DEV [--json] [--keep] [--exec PROGRAM] [--pin-file FILE] [--force]",
    "send AT+CNMI=2,1,0,1,0 (status reports as for send, or\n"
    "AT+CNMI=2,1,0,0,0 where the phone routes none), print what\n"
    "the phone's receive memories hold (AT+CMGL=4) unless the\n"
    "history already holds it, then each new message as the phone\n"
    "announces it (+CMTI, read with AT+CMGR in the memory it names)\n"
    "or hands it over (+CMT), the parts of a long message joined,\n"
    "and each status report, recorded in the history with the\n"
    "message sent it belongs to, until interrupted (SIGINT or\n"
    "SIGTERM); each message is deleted from the phone once the\n"
    "history holds it, so its memory never fills (--keep and\n"
    "--no-history leave them; a full memory is said once, and with\n"
    "--json as {\"event\":\"memory full\",...}); send, query, status,\n"
    "ussd, list and delete started meanwhile hand it their work over\n"
    "$XDG_RUNTIME_DIR/vorsend/ttyUSB0.sock (for /dev/ttyUSB0);\n"
    "a line for each status report, '+333 delivered TIME',\n"
    "'... not delivered: WHY (status 0x41)' or '... still trying:\n"
    "WHY (status 0x20)', or with --json the report object of send\n"
    "(without \"to\"); messages as list prints them;\n"
    "with --exec, PROGRAM run for each, one at a time in the order\n"
    "they came, while the watch goes on reading: exit 0 is handled,\n"
    "any other end said and recorded, and PROGRAM run for it again\n"
    "at the next start (three tries in all); with --pin-file FILE\n"
    "the SIM is unlocked at the start and after each restart of\n"
    "the phone, which the watch survives: it sets the phone up\n"
    "again and reads on",
    watchOperands,
    watchCheck,
    nullptr,
    runWatch,
    true,
};
