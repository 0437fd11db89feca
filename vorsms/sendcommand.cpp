/*
 * Encodes the message for each recipient and lays out a plan: one submit step per part, with a
 * pause between recipients. The plan then runs through the modem session. TSender records each
 * part's outcome as the session settles it. A message goes into the history once all its parts are
 * answered. One outcome line per message is printed when the send ends. With a delivery wait,
 * status reports are turned on first through TReportRouting. Each report is then matched to its
 * message, and the program exits after every message has a delivery line or the deadline passes,
 * once the routing is idle.
 */
#include "sendcommand.h"

#include "console.h"
#include "inboxhistory.h"
#include "history.h"
#include "historytime.h"
#include "messagesignature.h"
#include "outcomeline.h"
#include "phonesession.h"
#include "reportrouting.h"
#include "sendjson.h"
#include "windows1252.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

// As the window does: a short pause between two recipients.
constexpr TMillis PauseBetweenRecipients = 10;

// Which message and part each submit step of the plan carries.
struct TStepOf {
    // steps holds one entry per submit step, in plan order, and none for pauses.
    std::size_t message;
    std::size_t part;
};

std::string partLabel(const TAddressedMessage &m, std::size_t part)
{
    // A one-part message is labelled by its number alone. The first of three parts reads "333 part
    // 1/3", with parts counted from 1.
    if (m.encoded.parts.size() == 1)
        return m.number;
    return m.number + " part " + std::to_string(part + 1) + "/" + std::to_string(m.encoded.parts.size());
}

std::vector<TSendStep> buildPlan(const std::vector<TAddressedMessage> &messages, std::vector<TStepOf> &steps)
{
    std::vector<TSendStep> plan;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const TAddressedMessage &m = messages[i];
        // A pause goes in before every message but the first, so two one-part recipients give
        // submit, pause, submit, and nothing trails the last.
        if (!plan.empty()) {
            TSendStep pause;
            pause.kind = TSendStep::TKind::Pause;
            pause.pauseMs = PauseBetweenRecipients;
            plan.push_back(pause);
        }
        // Each part is an AT+CMGS exchange of its own.
        for (std::size_t p = 0; p < m.encoded.parts.size(); ++p) {
            TSendStep step;
            step.sms = {partLabel(m, p), m.number, m.encoded.parts[p].pdu, m.encoded.parts[p].octetCount};
            plan.push_back(std::move(step));
            steps.push_back({i, p});
        }
    }
    return plan;
}

// "333 failed: <why>" or "333 part 2/3 failed: <why>": the why.
std::string failure(const std::string &line)
{
    const std::size_t at = line.find(" failed: ");
    // 9 is the length of " failed: ". "333 failed: no network" gives "no network", and a line
    // without the marker comes back whole.
    return at == std::string::npos ? line : line.substr(at + 9);
}

const char *encodingName(TSmsEncoding e) { return e == TSmsEncoding::Ucs2 ? "ucs2" : "gsm"; }

// One run of send: the plan through the session, the lines, the history, and
// the wait for the reports.
class TSender {
public:
    TSender(const TSendOptions &options, TPhoneSession &phone, std::vector<TAddressedMessage> messages,
            std::vector<TStepOf> steps)
        : options_(options), phone_(phone), messages_(std::move(messages)), steps_(std::move(steps))
    {
        deadline_.setSingleShot(true);
        QObject::connect(&deadline_, &QTimer::timeout, [this] { giveUp(); });
    }

    // Turns the reports on when they are awaited, then sends. False when the
    // first write, made here, failed: nothing is under way.
    bool Start(std::vector<TSendStep> plan)
    {
        plan_ = std::move(plan);
        // Without a delivery wait the reports are left as they are, and the first write happens
        // now.
        if (options_.waitDelivery <= 0)
            return send();
        routing_ = std::make_unique<TReportRouting>(phone_, [this](const TDeliveryReport &r) { report(r); });
        // The routing answers later. The send starts only if the reports were turned on, and a
        // refusal or a failed first write ends the loop with 2. Start returns true at once because
        // the outcome is not known yet.
        routing_->Start("1", [this](bool routed) {
            if (!routed || !send())
                QCoreApplication::exit(2);
        });
        return true;
    }

    void LinkLost(const EComPort &error)
    {
        // After the send has finished, a lost link cuts the report wait short. Before that, the
        // session abandons the plan, and its report is finished like any other end.
        if (sent_) {
            Complain(std::string("the link went away while waiting for status reports: ") + error.what());
            giveUp();
            return;
        }
        QCoreApplication::exit(finish(phone_.Session().Abandon(error.what())));
    }

private:
    bool send()
    {
        startedAt_ = IsoNow();
        outcomes_.clear();
        // outcomes_ gets one slot per part, so settled can index a message by part.
        for (const TAddressedMessage &m : messages_)
            outcomes_.emplace_back(m.encoded.parts.size());
        recorded_.assign(messages_.size(), false);
        phone_.Session().OnSettled([this](std::size_t step, const TRecipientOutcome &o) { settled(step, o); });
        try {
            phone_.Session().Send(std::move(plan_), [this](const TSendReport &report) {
                const int status = finish(report);
                // The loop exits here only when no reports are awaited or there is no message to
                // await them for. Otherwise finish has started the deadline, and the report wait
                // decides the end.
                if (options_.waitDelivery <= 0 || messages_.empty())
                    QCoreApplication::exit(status);
            });
        } catch (const std::exception &e) {
            Complain(std::string("cannot write to ") + options_.port + ": " + e.what());
            return false;
        }
        return true;
    }

    // Each message goes into the history once the phone has answered for its
    // last part, so a send cut short keeps what was already sent.
    void settled(std::size_t step, const TRecipientOutcome &outcome)
    {
        // A step index beyond steps_ is ignored. A message is recorded only once none of its parts
        // is still Pending.
        if (step >= steps_.size())
            return;
        const std::size_t message = steps_[step].message;
        outcomes_[message][steps_[step].part] = outcome;
        for (const TRecipientOutcome &o : outcomes_[message])
            if (o.kind == TRecipientOutcome::TKind::Pending)
                return;
        record(message, outcomes_[message]);
    }

    void record(std::size_t message, const std::vector<TRecipientOutcome> &parts)
    {
        // recorded_ keeps a message from being written twice, once from settled and again from
        // finish.
        if (!options_.history || recorded_[message])
            return;
        recorded_[message] = true;
        const TAddressedMessage &m = messages_[message];
        const TExchangeTimes &times = phone_.Session().Times();
        TSentMessage entry{startedAt_, options_.port, m.number, text(), encodingName(m.encoded.used), {}};
        for (std::size_t p = 0; p < parts.size(); ++p) {
            const TRecipientOutcome &o = parts[p];
            const bool sent = o.kind == TRecipientOutcome::TKind::Sent;
            // Parts are numbered from 1. A failed part keeps only the reason after " failed: ".
            entry.parts.push_back({int(p) + 1, o.reference, sent ? "sent" : failure(OutcomeLine(o, times))});
        }
        try {
            options_.history->RecordSent(entry);
        } catch (const EHistory &e) {
            // A history write that fails is reported but does not stop the send.
            Complain(e.what());
        }
    }

    int finish(const TSendReport &report)
    {
        const TExchangeTimes &times = phone_.Session().Times();
        // Rebuilt from the report: recipients[s] belongs to step s. A part the report does not
        // reach keeps a default outcome.
        std::vector<std::vector<TRecipientOutcome>> perMessage(messages_.size());
        for (std::size_t i = 0; i < messages_.size(); ++i)
            perMessage[i].resize(messages_[i].encoded.parts.size());
        for (std::size_t s = 0; s < steps_.size() && s < report.recipients.size(); ++s)
            perMessage[steps_[s].message][steps_[s].part] = report.recipients[s];
        for (std::size_t i = 0; i < messages_.size(); ++i) {
            const TAddressedMessage &m = messages_[i];
            const std::string line = MessageOutcomeLine(m.number, perMessage[i], times);
            std::vector<int> references;
            bool allSent = true;
            for (const TRecipientOutcome &o : perMessage[i]) {
                const bool sent = o.kind == TRecipientOutcome::TKind::Sent;
                allSent = allSent && sent;
                // references keeps one slot per part, with -1 where the part was not sent.
                references.push_back(sent ? o.reference : -1);
            }
            if (options_.json)
                PrintLine(SendJson(m.number, references, allSent ? std::string() : failure(line)));
            else
                PrintLine(line);
            wait_.Expect(m.number, references);
            record(i, perMessage[i]);  // the ones the send ended without
        }
        // Any end but Done also gets a description on standard error.
        if (report.end != TSendReport::TEnd::Done)
            Complain(DescribeFailedSend(report, times));
        // Here status_ reflects the send alone. print may later set it to 1 for a message that was
        // not delivered.
        status_ = report.AllSent() ? 0 : 1;
        sent_ = true;
        if (options_.waitDelivery > 0) {
            printed_.assign(messages_.size(), false);
            deadline_.start(options_.waitDelivery * 1000);
            // settle runs at once, so messages whose verdict is already decided are printed
            // without waiting for another report.
            settle();
        }
        return status_;
    }

    // The message text as each recipient gets it, signature included.
    std::string text() const
    {
        QString t = options_.message.text;
        if (options_.message.signature)
            t += QString::fromStdString(Windows1252ToUtf8(MessageSignature));
        return t.toStdString();
    }

    void report(const TDeliveryReport &r)
    {
        // Every report goes to the history when one is kept, even one that matches no message of
        // this run. m is then -1, and the JSON line carries an empty number.
        RecordReportIfKept(options_.history, r);
        const long m = wait_.Take(r);
        if (options_.json)
            PrintLine(ReportJson(m >= 0 ? wait_.Number(std::size_t(m)) : std::string(), r));
        // Reports that come before the send has finished, or after the end, do not trigger settle.
        if (sent_ && !done_)
            settle();
    }

    // The line of each message whose reports are all in; the end once every
    // message has one.
    void settle()
    {
        bool all = true;
        for (std::size_t i = 0; i < wait_.Messages(); ++i) {
            if (printed_[i])
                continue;
            const TDeliveryVerdict v = wait_.Verdict(i);
            // A message still waiting keeps all false. Decided messages are printed once each,
            // guarded by printed_.
            if (v.state == TDeliveryVerdict::TState::Waiting) {
                all = false;
                continue;
            }
            print(i, v);
        }
        if (all)
            end();
    }

    void giveUp()
    {
        // Both the deadline and a lost link can call giveUp, and done_ turns the second call into
        // nothing.
        if (done_)
            return;
        for (std::size_t i = 0; i < wait_.Messages(); ++i)
            if (!printed_[i])
                print(i, wait_.Verdict(i));
        end();
    }

    void print(std::size_t i, const TDeliveryVerdict &v)
    {
        printed_[i] = true;
        // Any verdict but Delivered makes the exit status 1. A NotSent message already had its
        // failure line from finish, so it gets no delivery line.
        if (v.state != TDeliveryVerdict::TState::Delivered)
            status_ = 1;
        if (v.state == TDeliveryVerdict::TState::NotSent)
            return;
        PrintLine(options_.json ? DeliveryJson(wait_.Number(i), v, options_.waitDelivery)
                                : DeliveryLine(wait_.Number(i), v, options_.waitDelivery));
    }

    // After the acknowledgement or the deletion of the last report, so the
    // phone is left with nothing of ours half done.
    void end()
    {
        done_ = true;
        deadline_.stop();
        // end is reached only when waitDelivery > 0, the case in which Start created routing_.
        routing_->WhenIdle([this] { QCoreApplication::exit(status_); });
    }

    // A reference: the caller's options must outlive the sender.
    const TSendOptions &options_;
    TPhoneSession &phone_;
    std::vector<TAddressedMessage> messages_;
    std::vector<TStepOf> steps_;
    std::vector<TSendStep> plan_;
    std::unique_ptr<TReportRouting> routing_;
    TDeliveryWait wait_;
    QTimer deadline_;
    std::vector<bool> printed_;
    std::vector<std::vector<TRecipientOutcome>> outcomes_;  // per message, per part, as the phone answered
    std::vector<bool> recorded_;                            // per message: in the history
    std::string startedAt_;
    // status_ starts at 1 and is set by finish.
    int status_ = 1;
    bool sent_ = false;
    bool done_ = false;
};

}  // namespace

unsigned char FirstConcatenationReference()
{
    // bounded(256) gives 0 to 255, the full range of one byte.
    return static_cast<unsigned char>(QRandomGenerator::global()->bounded(256));
}

int RunSend(const TSendOptions &options)
{
    std::vector<TAddressedMessage> messages;
    std::vector<TStepOf> steps;
    std::vector<TSendStep> plan;
    try {
        messages = EncodedMessages(options.message, FirstConcatenationReference());
        plan = buildPlan(messages, steps);
    } catch (const std::invalid_argument &e) {
        Complain(std::string(e.what()) + "; nothing was sent");
        return 2;
    }

    // -1 gives the default wait for the session's own commands. The result time for each part is
    // set below from waitSeconds instead.
    TPhoneSession phone(-1);
    if (!phone.Open(options.port))
        return 2;
    TModemSession &session = phone.Session();
    if (options.waitSeconds > 0) {
        TExchangeTimes times = session.Times();
        // A waitSeconds of 30 gives a result time of 30000 ms. The session's other times stay as
        // they were.
        times.result = TMillis(options.waitSeconds) * 1000;
        session.SetTimes(times);
    }
    if (!options.quiet)
        session.OnUnderway([&](std::size_t recipient) {
            if (recipient >= steps.size())
                return;
            const TStepOf &s = steps[recipient];
            std::fprintf(stderr, "%s: waiting for the network\u2026\n", partLabel(messages[s.message], s.part).c_str());
        });
    // sender takes copies of messages and steps. The local ones stay for the OnUnderway handler.
    TSender sender(options, phone, messages, steps);
    // This replaces the link-lost handler that TPhoneSession set, so the sender decides how a lost
    // link ends.
    session.OnLinkLost = [&](const EComPort &error) { sender.LinkLost(error); };
    // A false Start means the first write failed here and nothing is under way, so exec is never
    // entered.
    if (!sender.Start(std::move(plan)))
        return 2;
    return QCoreApplication::exec();
}
