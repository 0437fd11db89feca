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
#include "memoryturns.h"
#include "messageprinter.h"
#include "outcomeline.h"
#include "phonesession.h"
#include "reportrouting.h"
#include "sendjson.h"
#include "signalquit.h"
#include "storedlisting.h"
#include "watchserver.h"
#include "watchsocket.h"

#include <QCoreApplication>

#include <algorithm>
#include <csignal>

namespace {

// Without status reports (a phone that routes none).
constexpr const char *NewMessageIndications = "AT+CNMI=2,1,0,0,0";

class TWatcher {
public:
    TWatcher(TPhoneSession &phone, const TInboxOptions &options)
        : phone_(phone), options_(options), printer_(options.json),
          reports_(phone, [this](const TDeliveryReport &r) { report(r); })
    {
        newMessages_ = phone_.Session().Listen("+CMTI", [this](const TUnsolicited &code) { newMessage(code.line); });
        delivered_ = phone_.Session().Listen("+CMT", [this](const TUnsolicited &code) { delivered(code); });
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
            Complain("watching " + options_.port + " for " + what + " (Ctrl-C ends)");
        ready_();
    }

    void report(const TDeliveryReport &r)
    {
        RecordReportIfKept(options_.history, r, StdConsole());
        PrintLine(options_.json ? ReportJson(std::string(), r) : ReportLine(r));
    }

    // What printing shows goes into the history too.
    void show(const QList<TInboxMessage> &messages)
    {
        printer_.Print(messages, StdConsole());
        if (!options_.history)
            return;
        try {
            RecordInbox(*options_.history, messages);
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
        TakeTurn(options_.memoryTurns, [this, index, command](TMemoryTurns::TTurn turn) {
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
            const std::vector<TStoredPdu> stored = ReadStoredListing(answer.information);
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
    const TInboxOptions &options_;
    TMessagePrinter printer_;
    TReportRouting reports_;
    std::vector<TStoredPdu> parts_;  // of messages not yet whole
    std::function<void()> ready_;
    TSubscription newMessages_, delivered_;  // +CMTI and +CMT, heard while this lives
};

// The socket other commands reach the watch at; without one the watch goes
// on as before, and says why.
void listen(TWatchServer &server, const TInboxOptions &options)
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

}  // namespace

int RunWatch(const TInboxOptions &options)
{
    TOwnPhone own(options.waitSeconds);
    if (!own.Open(options.port))
        return 2;
    if (!QuitOnSignals()) {
        Complain("cannot set up the signal handlers");
        return 2;
    }
    // A client that hangs up is its connection's error, not the watch's end.
    std::signal(SIGPIPE, SIG_IGN);
    TPhoneSession &phone = own.Phone();
    TMemoryTurns turns;
    TInboxOptions shared = options;
    shared.memoryTurns = &turns;
    TWatcher watcher(phone, shared);
    watcher.Reports().SetMemoryTurns(&turns);
    TWatchServer server({phone.Session(), watcher.Reports(), options.history, turns, options.port});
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
