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

#include "console.h"
#include "history.h"
#include "inboxhistory.h"
#include "listingentries.h"
#include "memoryturns.h"
#include "messageprinter.h"
#include "outcomeline.h"
#include "phonesession.h"
#include "reportrouting.h"
#include "sendjson.h"
#include "showntext.h"
#include "signalquit.h"
#include "storedlisting.h"
#include "watchserver.h"
#include "watchsocket.h"
#include "commandtable.h"

#include <QCoreApplication>

#include <algorithm>
#include <csignal>

namespace {

// Without status reports (a phone that routes none).
constexpr const char *NewMessageIndications = "AT+CNMI=2,1,0,0,0";

class TWatcher {
public:
    TWatcher(TPhoneSession &phone, const TWorkRequest &options, const TWorkShared &shared)
        : phone_(phone), options_(options), shared_(shared), printer_(options.json),
          reports_(phone, [this](const TDeliveryReport &r) { report(r); })
    {
        phone_.Session().Listen([this](const TUnsolicited &code) {
            if (code.name == "+CMTI")
                newMessage(code.line);
            else if (code.name == "+CMT")
                delivered(code);
        });
    }

    // ready runs once the phone is set up: the work of others may start.
    void Start(std::function<void()> ready)
    {
        ready_ = std::move(ready);
        reports_.Start("1", [this](bool routed) {
            if (routed) {
                watching("new messages and status reports");
                return;
            }
            phone_.Ask(NewMessageIndications, [this](const TCommandAnswer &) { watching("new messages"); });
        });
    }

    TReportRouting &Reports() { return reports_; }

    // A part of a concatenated message waits for the others; the message is
    // printed once whole, or as far as it came when the watch ends.
    void PrintIncomplete()
    {
        show(InboxMessages(parts_));
        parts_.clear();
    }

private:
    void watching(const std::string &what)
    {
        if (!options_.quiet)
            Complain("watching " + shared_.port + " for " + what + " (Ctrl-C ends)");
        ready_();
    }

    void report(const TDeliveryReport &r)
    {
        RecordReportIfKept(shared_.history, r, StdConsole());
        PrintLine(options_.json ? ReportJson(std::string(), r) : ShownText(ReportLine(r)));
    }

    // What printing shows goes into the history too.
    void show(const QList<TInboxMessage> &messages)
    {
        printer_.Print(messages, StdConsole());
        if (!shared_.history)
            return;
        try {
            RecordInbox(*shared_.history, messages);
        } catch (const EHistory &e) {
            Complain(e.what());
        }
    }

    void newMessage(const std::string &line)
    {
        std::string memory;
        const int index = NewMessageIndex(line, &memory);
        if (index < 0) {
            Complain("cannot read \"" + line + "\"");
            return;
        }
        const std::string command = ReadCommand(index);
        // Read in its turn: a client's list may have another memory selected.
        TakeTurn(shared_.memoryTurns, [this, index, command](TMemoryTurns::TTurn turn) {
            read(index, command, std::move(turn));
        });
    }

    void read(int index, const std::string &command, TMemoryTurns::TTurn turn)
    {
        phone_.AskAnyAnswer(command, [this, index, command, turn](const TCommandAnswer &answer) {
            if (!answer.Ok()) {
                Complain(AnswerProblem(command, answer, phone_.WaitSeconds()));
                return;
            }
            const TListingEntries listed = ListingEntries(answer.information);
            if (listed.strays > 0)
                Complain(StraysNote(command, listed.strays));
            const std::vector<TStoredPdu> &stored = listed.entries;
            if (stored.size() != 1) {
                Complain("cannot read the answer to " + command);
                return;
            }
            TStoredPdu message = stored.front();
            message.index = index;
            print(message);
        });
    }

    // "+CMT: [<alpha>],<length>" and the PDU: stored nowhere, so no index.
    void delivered(const TUnsolicited &code)
    {
        std::string rest = code.line.substr(code.line.find(':') + 1);
        rest.erase(0, rest.find_first_not_of(' '));
        const std::vector<TStoredPdu> stored = ReadStoredListing({"+CMGR: 0," + rest, code.pdu});
        if (stored.size() == 1)
            print(stored.front());
    }

    void print(const TStoredPdu &stored)
    {
        const QList<TInboxMessage> alone = InboxMessages({stored});
        if (alone.size() != 1 || alone.front().partsTotal == 1 || stored.index < 0) {
            show(alone);
            return;
        }
        parts_.push_back(stored);
        const int index = stored.index;
        for (const TInboxMessage &m : InboxMessages(parts_)) {
            if (!m.indexes.contains(index) || !m.missing.isEmpty())
                continue;
            show({m});
            parts_.erase(std::remove_if(parts_.begin(), parts_.end(),
                                        [&](const TStoredPdu &p) { return m.indexes.contains(p.index); }),
                         parts_.end());
        }
    }

    TPhoneSession &phone_;
    const TWorkRequest &options_;
    TWorkShared shared_;
    TMessagePrinter printer_;
    TReportRouting reports_;
    std::vector<TStoredPdu> parts_;  // of messages not yet whole
    std::function<void()> ready_;
};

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
    if (!QuitOnSignals()) {
        Complain("cannot set up the signal handlers");
        return 2;
    }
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
    TWatchServer server({phone.Session(), watcher.Reports(), history, turns, options.port}, startClientWork);
    phone.OnLinkLost = [&](const EComPort &error) {
        server.LinkLost(error);
        Complain(error.what());
        phone.End(1);
    };
    listen(server, options);
    watcher.Start([&server] { server.Ready(); });
    const int status = QCoreApplication::exec();
    server.Stop();
    watcher.PrintIncomplete();
    return status;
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
