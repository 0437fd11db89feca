// vorsms watch: AT+CMGF=0 and AT+CNMI=2,1,0,0,0 (TS 27.005 3.4.1: store each
// new message and say where with +CMTI), then AT+CMGR=<index> for each
// +CMTI, until a signal ends it. Nothing polls: the serial layer's
// notifications and the signal pipe wake the event loop.
#include "inboxcommands.h"

#include "console.h"
#include "inboxprint.h"
#include "outcomeline.h"
#include "phonedialog.h"
#include "phonelink.h"
#include "seriallink.h"
#include "signalquit.h"
#include "storedlisting.h"

#include <QCoreApplication>

#include <algorithm>
#include <deque>

namespace {

constexpr const char *NewMessageIndications = "AT+CNMI=2,1,0,0,0";

class TWatcher {
public:
    TWatcher(TPhoneDialog &dialog, const TInboxOptions &options) : dialog_(dialog), options_(options)
    {
        dialog_.OnNewMessage = [this](const std::string &line) {
            std::string memory;
            const int index = NewMessageIndex(line, &memory);
            if (index < 0) {
                Complain("cannot read \"" + line + "\"");
                return;
            }
            waiting_.push_back(index);
            if (ready_ && !reading_)
                readNext();
        };
    }

    void Start()
    {
        dialog_.Ask("AT+CMGF=0", [this](const TQueryExchange &mode) {
            if (refused("AT+CMGF=0", mode))
                return;
            dialog_.Ask(NewMessageIndications, [this](const TQueryExchange &cnmi) {
                if (refused(NewMessageIndications, cnmi))
                    return;
                ready_ = true;
                if (!options_.quiet)
                    Complain("watching " + options_.port + " for new messages (Ctrl-C ends)");
                readNext();
            });
        });
    }

private:
    static bool refused(const std::string &command, const TQueryExchange &answer)
    {
        if (answer.Final().kind == TFinalResult::TKind::Ok)
            return false;
        Complain("the phone answered " + command + " with " + RefusalText(answer.Final()));
        QCoreApplication::exit(1);
        return true;
    }

    void readNext()
    {
        if (waiting_.empty()) {
            reading_ = false;
            return;
        }
        reading_ = true;
        const int index = waiting_.front();
        waiting_.pop_front();
        const std::string command = ReadCommand(index);
        dialog_.Ask(command, [this, index, command](const TQueryExchange &answer) {
            std::vector<TStoredPdu> stored;
            std::string why;
            if (answer.Final().kind != TFinalResult::TKind::Ok)
                Complain("the phone answered " + command + " with " + RefusalText(answer.Final()));
            else if (!ParseStoredListing(answer.Information(), stored, &why) || stored.size() != 1)
                Complain("cannot read the answer to " + command + (why.empty() ? "" : ": " + why));
            else
                print(index, stored.front());
            readNext();
        });
    }

    // A part of a concatenated message waits for the others; the message is
    // printed once whole, or as far as it came when the watch ends.
    void print(int index, TStoredPdu stored)
    {
        stored.index = index;
        const QList<TInboxMessage> alone = InboxMessages({stored});
        if (alone.size() != 1 || alone.front().partsTotal == 1) {
            printAll(alone);
            return;
        }
        parts_.push_back(stored);
        for (const TInboxMessage &m : InboxMessages(parts_)) {
            if (!m.indexes.contains(index) || !m.missing.isEmpty())
                continue;
            printAll({m});
            parts_.erase(std::remove_if(parts_.begin(), parts_.end(),
                                        [&](const TStoredPdu &p) { return m.indexes.contains(p.index); }),
                         parts_.end());
        }
    }

public:
    void PrintIncomplete()
    {
        printAll(InboxMessages(parts_));
        parts_.clear();
    }

private:
    void printAll(const QList<TInboxMessage> &messages)
    {
        for (const TInboxMessage &m : messages) {
            if (options_.json) {
                PrintLine(MessageJson(m).toStdString());
                continue;
            }
            if (printed_)
                PrintLine("");
            printed_ = true;
            for (const QString &line : MessageBlock(m))
                PrintLine(line.toStdString());
        }
    }

    TPhoneDialog &dialog_;
    const TInboxOptions &options_;
    bool ready_ = false;    // indications switched on
    bool reading_ = false;  // an AT+CMGR is under way
    bool printed_ = false;
    std::deque<int> waiting_;
    std::vector<TStoredPdu> parts_;  // of messages not yet whole
};

}  // namespace

int RunWatch(const TInboxOptions &options)
{
    TComPort port;
    if (!OpenPhoneLink(port, options.port))
        return 2;
    if (!QuitOnSignals()) {
        Complain("cannot set up the signal handlers");
        return 2;
    }
    TPhoneDialog dialog(port, options.waitSeconds > 0 ? options.waitSeconds : 10);
    TWatcher watcher(dialog, options);
    watcher.Start();
    const int status = QCoreApplication::exec();
    watcher.PrintIncomplete();
    return status;
}
