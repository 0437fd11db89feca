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
#include "showntext.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <memory>
#include <stdexcept>

namespace {

// As the window does: a short pause between two recipients.
constexpr TMillis PauseBetweenRecipients = 10;

// Which message and part each submit step of the plan carries.
struct TStepOf {
    std::size_t message;
    std::size_t part;
};

std::string partLabel(const TAddressedMessage &m, std::size_t part)
{
    if (m.encoded.parts.size() == 1)
        return m.number;
    return m.number + " part " + std::to_string(part + 1) + "/" + std::to_string(m.encoded.parts.size());
}

std::vector<TSendStep> buildPlan(const std::vector<TAddressedMessage> &messages, std::vector<TStepOf> &steps)
{
    std::vector<TSendStep> plan;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const TAddressedMessage &m = messages[i];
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

// A part's outcome as the history keeps it: the phone's answer, and the wait
// that ran out where none came.
TPartOutcome partOutcome(const TSubmitOutcome &o, const TExchangeTimes &times)
{
    using K = TSubmitOutcome::TKind;
    TPartOutcome part;
    part.kind = o.kind;
    part.refusal = o.refusal;
    part.waitedMs = o.kind == K::NoPrompt ? times.prompt : o.kind == K::NoAnswer ? times.result : 0;
    part.detail = o.detail;
    return part;
}

const char *encodingName(TSmsEncoding e) { return e == TSmsEncoding::Ucs2 ? "ucs2" : "gsm"; }

// Why the send ended without these, where it was not the phone or the line.
constexpr const char *Interrupted = "interrupted";

// The message reference of each part, -1 for a part not sent.
std::vector<int> references(const std::vector<TSubmitOutcome> &parts)
{
    std::vector<int> references;
    for (const TSubmitOutcome &o : parts)
        references.push_back(o.kind == TSubmitOutcome::TKind::Sent ? o.reference : -1);
    return references;
}

}  // namespace

// One run of send: the plan through the session, the lines, the history, and
// the wait for the reports.
class TSendRun::TImpl {
public:
    TImpl(const TWorkRequest &request, TPhoneSession &phone, const TWorkShared &shared)
        : options_(request), phone_(phone), console_(phone.Console()), sharing_(shared)
    {
        deadline_ = phone.Session().Clock().Timer([this] { giveUp(); });
        try {
            messages_ = options_.encoded.empty() ? EncodedMessages(options_.message, FirstConcatenationReference())
                                                 : std::move(options_.encoded);
            plan_ = buildPlan(messages_, steps_);
        } catch (const std::invalid_argument &e) {
            refusal_ = NothingSent(e);
        }
        said_.assign(messages_.size(), false);
    }

    ~TImpl()
    {
        phone_.OnInterrupt = nullptr;
        release(false);
        subscription_.End();
    }

    // Turns the reports on when they are awaited, then sends. False when the
    // first write, made here, failed: nothing is under way.
    bool Start()
    {
        if (!refusal_.empty()) {
            console_.Complain(refusal_);
            return stop(2);
        }
        TModemSession &session = phone_.Session();
        phone_.OnLinkLost = [this](const EComPort &error) { linkLost(error); };
        phone_.OnInterrupt = [this](bool atOnce) { interrupted(atOnce); };
        if (phone_.Interruption()) {  // before its turn with the phone
            sayUnsent();
            return stop(2);
        }
        if (options_.waitSeconds > 0) {
            savedTimes_ = session.Times();
            TExchangeTimes times = session.Times();
            times.result = TMillis(options_.waitSeconds) * 1000;
            session.SetTimes(times);
            timesSet_ = true;
        }
        if (!options_.quiet)
            session.OnUnderway([this](std::size_t recipient) {
                if (recipient >= steps_.size())
                    return;
                const TStepOf &s = steps_[recipient];
                console_.Err(partLabel(messages_[s.message], s.part) + ": waiting for the network\u2026");
            });
        if (options_.waitDelivery <= 0)
            return send() || stop(2);
        const auto take = [this](const TDeliveryReport &r) { report(r); };
        if (sharing_.reports) {
            if (!sharing_.reports->Routed()) {
                console_.Complain(sharing_.reports->Refusal());
                return stop(2);
            }
            subscription_ = sharing_.reports->Subscribe(take);
            return send() || stop(2);
        }
        routing_ = std::make_unique<TReportRouting>(phone_, take);
        routing_->Start("1", [this](bool routed) {
            if (!routed || !send())
                stop(2);
        });
        return true;
    }

private:
    bool stop(int status)
    {
        release();
        phone_.End(status);
        return false;
    }

    // The phone is free for other work: the exchanges are over. The
    // session's hooks are ours only until then.
    void release(bool tell = true)
    {
        if (released_)
            return;
        released_ = true;
        TModemSession &session = phone_.Session();
        session.OnUnderway(nullptr);
        session.OnSubmitting(nullptr);
        session.OnSettled(nullptr);
        if (timesSet_)
            session.SetTimes(savedTimes_);
        if (tell && sharing_.released)
            sharing_.released();
    }

    TReportRouting *reports() { return routing_ ? routing_.get() : sharing_.reports; }

    void linkLost(const EComPort &error)
    {
        if (sent_) {
            console_.Complain(std::string("the link went away while waiting for status reports: ") + error.what());
            giveUp();
            return;
        }
        const int status = finish(phone_.Session().Abandon(error.what()));
        release();
        phone_.End(status);
    }

    // SIGINT or SIGTERM: the first lets the message on the line (all its
    // parts) have its answer and sends no other, the wait for the reports
    // given up; the second gives up on the message on the line too.
    void interrupted(bool atOnce)
    {
        if (done_)
            return;
        if (sent_) {
            if (options_.waitDelivery > 0)
                giveUp(true);
            return;
        }
        if (!sending_) {  // the reports being turned on: nothing of the messages went
            sayUnsent();
            if (!phone_.Asking() || atOnce)
                stop(2);
            return;
        }
        if (atOnce) {
            abandoned_ = true;
            finish(phone_.Session().AbandonNow(Interrupted));
            release();
            return;
        }
        TModemSession &session = phone_.Session();
        const int last = session.LastSentEntry();
        std::size_t count = 0;
        if (last >= 0 && std::size_t(last) < steps_.size()) {
            const std::size_t message = steps_[std::size_t(last)].message;
            count = std::size_t(last) + 1;
            while (count < steps_.size() && steps_[count].message == message)
                ++count;
        }
        session.StopSendingAfter(count);
    }

    // Every message not said yet, as not sent for the interruption.
    void sayUnsent()
    {
        for (std::size_t i = 0; i < messages_.size(); ++i) {
            TSubmitOutcome unsent;
            unsent.number = messages_[i].number;
            unsent.kind = TSubmitOutcome::TKind::NotSent;
            unsent.detail = Interrupted;
            say(i, std::vector<TSubmitOutcome>(messages_[i].encoded.parts.size(), unsent));
        }
    }

    // A message's line, once: as soon as the phone has answered for its last
    // part, or as the send ends without it.
    void say(std::size_t message, const std::vector<TSubmitOutcome> &parts)
    {
        if (said_[message])
            return;
        said_[message] = true;
        const TAddressedMessage &m = messages_[message];
        const TExchangeTimes &times = phone_.Session().Times();
        if (!options_.json) {
            console_.Out(ShownText(MessageOutcomeLine(m.number, parts, times)));
            return;
        }
        const std::string unsent = NotSentReason(parts);
        console_.Out(unsent.empty() ? SendJson(m.number, references(parts), MessageFailure(parts, times))
                                    : NotSentJson(m.number, references(parts), unsent));
    }

    bool send()
    {
        if (phone_.Interruption()) {  // while the reports were turned on
            sayUnsent();
            stop(2);
            return true;
        }
        sending_ = true;
        startedAt_ = IsoNow();
        outcomes_.clear();
        for (const TAddressedMessage &m : messages_)
            outcomes_.emplace_back(m.encoded.parts.size());
        recorded_.assign(messages_.size(), false);
        recordIds_.assign(messages_.size(), -1);
        phone_.Session().OnSubmitting([this](std::size_t step) { return submitting(step); });
        phone_.Session().OnSettled([this](std::size_t step, const TSubmitOutcome &o) { settled(step, o); });
        try {
            phone_.Session().Send(std::move(plan_), [this](const TSendReport &report) {
                if (report.end == TSendReport::TEnd::ModeNoAnswer && phone_.Silent()) {
                    // No phone there: nothing was sent, so nothing failed.
                    console_.Complain(NoPhoneText(phone_.PortName()));
                    release();
                    phone_.End(2);
                    return;
                }
                if (sent_)  // given up on at once meanwhile
                    return;
                const int status = finish(report);
                release();
                if (options_.waitDelivery <= 0 || messages_.empty())
                    phone_.End(status);
            });
        } catch (const std::exception &e) {
            console_.Complain(std::string("cannot write to ") + sharing_.port + ": " + e.what());
            return false;
        }
        return true;
    }

    // Each message goes into the history once the phone has answered for its
    // last part, so a send cut short keeps what was already sent.
    void settled(std::size_t step, const TSubmitOutcome &outcome)
    {
        if (step >= steps_.size())
            return;
        const std::size_t message = steps_[step].message;
        outcomes_[message][steps_[step].part] = outcome;
        for (const TSubmitOutcome &o : outcomes_[message])
            if (o.kind == TSubmitOutcome::TKind::Pending)
                return;
        say(message, outcomes_[message]);
        record(message, outcomes_[message]);
    }

    // Before its first part is written, each message goes into the history
    // as being sent: a run killed before the phone's answer leaves it as not
    // known whether sent, never as sent or refused.
    // A message whose intent the history refuses is not sent: that would be
    // one it could not tell of afterwards. The reason, or empty to go on.
    std::string submitting(std::size_t step)
    {
        if (!sharing_.history || step >= steps_.size() || steps_[step].part != 0)
            return std::string();
        const std::size_t message = steps_[step].message;
        if (recordIds_[message] >= 0 || recorded_[message])
            return std::string();
        const TAddressedMessage &m = messages_[message];
        TSentMessage entry{startedAt_, sharing_.port, m.number, text(), encodingName(m.encoded.used), {}};
        for (std::size_t p = 0; p < m.encoded.parts.size(); ++p)
            entry.parts.push_back({int(p) + 1, -1, TPartOutcome{}});
        try {
            recordIds_[message] = sharing_.history->RecordSending(entry);
            return std::string();
        } catch (const EHistory &e) {
            recorded_[message] = true;  // nothing of it to record
            historyStopped_ = true;
            return std::string(e.what()) + "; the message to " + m.number + " and those after it were not sent";
        }
    }

    void record(std::size_t message, const std::vector<TSubmitOutcome> &parts)
    {
        if (!sharing_.history || recorded_[message])
            return;
        recorded_[message] = true;
        const TAddressedMessage &m = messages_[message];
        const TExchangeTimes &times = phone_.Session().Times();
        TSentMessage entry{startedAt_, sharing_.port, m.number, text(), encodingName(m.encoded.used), {}};
        for (std::size_t p = 0; p < parts.size(); ++p)
            entry.parts.push_back({int(p) + 1, parts[p].reference, partOutcome(parts[p], times)});
        try {
            if (recordIds_[message] >= 0)
                sharing_.history->RecordOutcome(recordIds_[message], entry);
            else
                sharing_.history->RecordSent(entry);
        } catch (const EHistory &e) {
            console_.Complain(std::string(e.what()) + "; the message to " + m.number + " is not recorded");
            unrecorded_ = unrecorded_ || mayHaveGoneOut(parts);
        }
    }

    // A message recorded as being sent that the interruption kept from the
    // phone after all.
    void forget(std::size_t message)
    {
        if (!sharing_.history || recordIds_[message] < 0 || recorded_[message])
            return;
        recorded_[message] = true;
        try {
            sharing_.history->DropSending(recordIds_[message]);
        } catch (const EHistory &e) {
            console_.Complain(e.what());
        }
    }

    // A send whose phone took a message, or may have, that the history could
    // not record ends with 3; one never written or refused does not count.
    static bool mayHaveGoneOut(const std::vector<TSubmitOutcome> &parts)
    {
        using K = TSubmitOutcome::TKind;
        for (const TSubmitOutcome &o : parts)
            if (o.kind != K::NotSent && o.kind != K::Refused && o.kind != K::NoPrompt && o.kind != K::Pending)
                return true;
        return false;
    }

    // The phone refused the send, or a part of it, for the SIM's PIN.
    static bool wantedPin(const TSendReport &report)
    {
        if (report.end == TSendReport::TEnd::ModeRefused && WantsPin(report.modeRefusal))
            return true;
        for (const TSubmitOutcome &o : report.recipients)
            if (o.kind == TSubmitOutcome::TKind::Refused && WantsPin(o.refusal))
                return true;
        return false;
    }

    int finish(TSendReport report)
    {
        const TExchangeTimes &times = phone_.Session().Times();
        // Stopped for an interruption: what it kept from the phone said so.
        const bool interrupted = report.end == TSendReport::TEnd::Stopped || abandoned_;
        if (interrupted)
            for (TSubmitOutcome &o : report.recipients)
                if (o.kind == TSubmitOutcome::TKind::NotSent ||
                    (abandoned_ && o.kind == TSubmitOutcome::TKind::Interrupted))
                    o.detail = Interrupted;
        std::vector<std::vector<TSubmitOutcome>> perMessage(messages_.size());
        for (std::size_t i = 0; i < messages_.size(); ++i)
            perMessage[i].resize(messages_[i].encoded.parts.size());
        for (std::size_t s = 0; s < steps_.size() && s < report.recipients.size(); ++s)
            perMessage[steps_[s].message][steps_[s].part] = report.recipients[s];
        for (std::size_t i = 0; i < messages_.size(); ++i) {
            for (const TSubmitOutcome &o : perMessage[i])
                anySent_ = anySent_ || o.kind == TSubmitOutcome::TKind::Sent;
            say(i, perMessage[i]);  // the ones the send ended without
            wait_.Expect(messages_[i].number, references(perMessage[i]));
            // Those the interruption kept from the phone went nowhere.
            if (NotSentReason(perMessage[i]).empty())
                record(i, perMessage[i]);
            else
                forget(i);
        }
        if (report.end != TSendReport::TEnd::Done && !interrupted)
            console_.Complain(DescribeFailedSend(report, times));
        status_ = report.AllSent() ? 0 : 1;
        if (!interrupted && wantedPin(report)) {  // nothing goes until it is entered
            console_.Complain(PinWantedText(sharing_.port));
            status_ = 2;
        }
        sent_ = true;
        if (options_.waitDelivery > 0) {
            printed_.assign(messages_.size(), false);
            deadline_->Start(TMillis(options_.waitDelivery) * 1000);
            settle();
            if (phone_.Interruption() && !done_)
                giveUp(true);
        }
        return exitStatus();
    }

    // 3 when the phone took a message the history could not record: the
    // caller must not take it as all done, nor send it again.
    // A send the history stopped before its first message wrote nothing of
    // one: 2, as for a history that cannot be opened.
    int exitStatus() const
    {
        if (unrecorded_ || (historyStopped_ && anySent_))
            return 3;
        return historyStopped_ ? 2 : status_;
    }

    // The message text as each recipient gets it, signature included.
    std::string text() const
    {
        return WithSignature(options_.message.text.toStdString(), options_.message.signature);
    }

    void report(const TDeliveryReport &r)
    {
        if (sharing_.recordReports)
            unrecorded_ = !RecordReportIfKept(sharing_.history, r, console_) || unrecorded_;
        const long m = wait_.Take(r);
        if (options_.json)
            console_.Out(ReportJson(m >= 0 ? wait_.Number(std::size_t(m)) : std::string(), r));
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
            if (v.state == TDeliveryVerdict::TState::Waiting) {
                all = false;
                continue;
            }
            print(i, v);
        }
        if (all)
            end();
    }

    // The wait is over, or was interrupted: the messages still without
    // their reports said so.
    void giveUp(bool interrupted = false)
    {
        if (done_)
            return;
        for (std::size_t i = 0; i < wait_.Messages(); ++i)
            if (!printed_[i])
                print(i, wait_.Verdict(i), interrupted);
        end();
    }

    void print(std::size_t i, const TDeliveryVerdict &v, bool interrupted = false)
    {
        printed_[i] = true;
        if (v.state != TDeliveryVerdict::TState::Delivered)
            status_ = 1;
        if (v.state == TDeliveryVerdict::TState::NotSent)
            return;
        const std::string &number = wait_.Number(i);
        if (interrupted && v.state == TDeliveryVerdict::TState::Waiting)
            console_.Out(options_.json ? NoReportJson(number, Interrupted) : ShownText(NoReportLine(number, Interrupted)));
        else
            console_.Out(options_.json ? DeliveryJson(number, v, options_.waitDelivery)
                                       : ShownText(DeliveryLine(number, v, options_.waitDelivery)));
    }

    // After the acknowledgement or the deletion of the last report, so the
    // phone is left with nothing of ours half done.
    void end()
    {
        done_ = true;
        deadline_->Stop();
        subscription_.End();
        reports()->WhenIdle([this] { phone_.End(exitStatus()); });
    }

    TWorkRequest options_;
    TPhoneSession &phone_;
    TConsole &console_;
    TWorkShared sharing_;
    std::string refusal_;  // bad input: said, and nothing written
    TSubscription subscription_;  // to the watch's reports
    bool released_ = false;
    bool timesSet_ = false;
    TExchangeTimes savedTimes_;
    std::vector<TAddressedMessage> messages_;
    std::vector<TStepOf> steps_;
    std::vector<TSendStep> plan_;
    std::unique_ptr<TReportRouting> routing_;
    TDeliveryWait wait_;
    std::unique_ptr<TClockTimer> deadline_;  // the wait for the reports, on the session's clock
    std::vector<bool> printed_;
    std::vector<std::vector<TSubmitOutcome>> outcomes_;  // per message, per part, as the phone answered
    std::vector<bool> recorded_;                            // per message: in the history
    std::vector<std::int64_t> recordIds_;                   // per message: its row while being sent, -1 none
    bool unrecorded_ = false;                               // the history refused a record
    bool historyStopped_ = false;                           // ... of a message not yet written: sent no further
    bool anySent_ = false;                                  // the phone took a message
    std::vector<bool> said_;                                // per message: its line printed
    bool sending_ = false;    // the messages are going to the phone, or went
    bool abandoned_ = false;  // given up on at once: the message on the line too
    std::string startedAt_;
    int status_ = 1;
    bool sent_ = false;
    bool done_ = false;
};

unsigned char FirstConcatenationReference()
{
    return static_cast<unsigned char>(QRandomGenerator::global()->bounded(256));
}

TSendRun::TSendRun(const TWorkRequest &request, TPhoneSession &phone, const TWorkShared &shared)
    : impl_(std::make_unique<TImpl>(request, phone, shared))
{
}

TSendRun::~TSendRun() = default;

bool TSendRun::Start()
{
    return impl_->Start();
}

namespace {

void sendOperands(const std::vector<std::string> &operands, TWorkRequest &r)
{
    if (operands.size() != 1)
        throw EUsage("send needs one TEXT operand (or '-' for standard input)");
    r.message.text = QString::fromUtf8(OperandText(operands[0]));
}

// Bad input is said before the port is touched, or the watch asked; the
// messages encoded here are the ones sent.
void sendCheck(TWorkRequest &r)
{
    try {
        r.encoded = EncodedMessages(r.message, FirstConcatenationReference());
    } catch (const std::invalid_argument &e) {
        throw ERefusal(NothingSent(e));
    }
}

std::unique_ptr<TWork> startSend(const TWorkRequest &r, TPhoneSession &phone, const TWorkShared &shared)
{
    auto run = std::make_unique<TSendRun>(r, phone, shared);
    run->Start();
    return run;
}

}  // namespace

const TCommand SendEntry{
    "send",
    TWorkRequest::TKind::Send,
    {TField::Port, TField::Direct, TField::NoHistory, TField::Dialect, TField::Force, TField::ReadyWait},
    "--port DEV [--centre NUMBER] --to NUMBER [--to NUMBER]... [--no-signature]\n"
    "            [--encoding auto|gsm|ucs2] [--max-parts N] [--wait-delivery SECONDS]\n"
    "            [--json] [--direct] [--force] [--allow-empty] TEXT",
    "send TEXT to each --to number, one message each, in PDU mode; a\n"
    "number with + in front goes as international (type 0x91), digits\n"
    "alone as they are (type 0x81); TEXT '-' reads it from standard\n"
    "input (UTF-8, a final line break dropped); an empty TEXT is\n"
    "refused unless --allow-empty; GSM 7-bit when every character is\n"
    "in it, else UCS-2; a long text in parts of 153 septets or 67\n"
    "UCS-2 units, each part its own AT+CMGS; the parts' concatenation\n"
    "reference is a random byte for the first recipient, one more for\n"
    "each recipient after it; with --wait-delivery, the phone's\n"
    "status reports turned on first (AT+CSMS?, AT+CNMI=2,1,0,1,0, or\n"
    "<ds> 2 with each +CDSI read from its memory and deleted; AT+CNMA\n"
    "for each +CDS where AT+CSMS says service 1)",
    sendOperands,
    sendCheck,
    startSend,
    nullptr,
    true,
};
