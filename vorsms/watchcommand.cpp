// vorsms watch: AT+CMGF=0 and AT+CNMI=2,1,0,0,0 (TS 27.005 3.4.1: store each
// new message and say where with +CMTI), then AT+CMGR=<index> for each
// +CMTI, and each +CMT (a phone that delivers new messages directly) read as
// it comes, until a signal ends it. Nothing polls: the serial layer's
// notifications and the signal pipe wake the event loop.
#include "inboxcommands.h"

#include "console.h"
#include "messageprinter.h"
#include "phonesession.h"
#include "signalquit.h"
#include "storedlisting.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr const char *NewMessageIndications = "AT+CNMI=2,1,0,0,0";

class TWatcher {
public:
    TWatcher(TPhoneSession &phone, const TInboxOptions &options)
        : phone_(phone), options_(options), printer_(options.json)
    {
        phone_.Session().Listen([this](const TUnsolicited &code) {
            if (code.name == "+CMTI")
                newMessage(code.line);
            else if (code.name == "+CMT")
                delivered(code);
        });
    }

    void Start()
    {
        phone_.Ask("AT+CMGF=0", [this](const TCommandAnswer &) {
            phone_.Ask(NewMessageIndications, [this](const TCommandAnswer &) {
                if (!options_.quiet)
                    Complain("watching " + options_.port + " for new messages (Ctrl-C ends)");
            });
        });
    }

    // A part of a concatenated message waits for the others; the message is
    // printed once whole, or as far as it came when the watch ends.
    void PrintIncomplete()
    {
        printer_.Print(InboxMessages(parts_));
        parts_.clear();
    }

private:
    void newMessage(const std::string &line)
    {
        std::string memory;
        const int index = NewMessageIndex(line, &memory);
        if (index < 0) {
            Complain("cannot read \"" + line + "\"");
            return;
        }
        const std::string command = ReadCommand(index);
        phone_.AskAnyAnswer(command, [this, index, command](const TCommandAnswer &answer) {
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
            printer_.Print(alone);
            return;
        }
        parts_.push_back(stored);
        const int index = stored.index;
        for (const TInboxMessage &m : InboxMessages(parts_)) {
            if (!m.indexes.contains(index) || !m.missing.isEmpty())
                continue;
            printer_.Print({m});
            parts_.erase(std::remove_if(parts_.begin(), parts_.end(),
                                        [&](const TStoredPdu &p) { return m.indexes.contains(p.index); }),
                         parts_.end());
        }
    }

    TPhoneSession &phone_;
    const TInboxOptions &options_;
    TMessagePrinter printer_;
    std::vector<TStoredPdu> parts_;  // of messages not yet whole
};

}  // namespace

int RunWatch(const TInboxOptions &options)
{
    TPhoneSession phone(options.waitSeconds);
    if (!phone.Open(options.port))
        return 2;
    if (!QuitOnSignals()) {
        Complain("cannot set up the signal handlers");
        return 2;
    }
    TWatcher watcher(phone, options);
    watcher.Start();
    const int status = QCoreApplication::exec();
    watcher.PrintIncomplete();
    return status;
}
