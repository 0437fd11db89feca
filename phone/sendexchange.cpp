/*
 * Drives one SMS send through the command driver. Start makes a recipient entry for each Submit
 * step and may first queue AT+CMGF=0. nextStep then walks the plan, queuing a pause or an AT+CMGS
 * with its PDU, and each answer's handler settles the current entry and calls nextStep again.
 * next_ indexes plan_, current_ indexes report_.recipients, and busy_ gates every step. finish is
 * the only way a send ends, and it turns each entry still Pending into NotSent; a write failure
 * inside Start reaches the caller as an exception instead of a report.
 */
#include "sendexchange.h"

#include <stdexcept>
#include <utility>

namespace {

constexpr char CtrlZ = 26;  // ends the PDU: send it (TS 27.005 3.5.1)

// Kept below -1, which stands for a "+CMGS:" line without a number, so callers can tell an empty
// reference line from none at all.
constexpr int NoReference = -2;

// "+CMGS: <mr>[,<scts>]" -> <mr>; -1 for "+CMGS:" without a number,
// NoReference when no line is that.
int messageReference(const std::vector<std::string> &information)
{
    static const std::string prefix = "+CMGS:";
    // When several lines match, the last one wins.
    int found = NoReference;
    for (const std::string &line : information) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::size_t i = prefix.size();
        while (i < line.size() && line[i] == ' ')
            ++i;
        int value = 0;
        bool digits = false;
        // Digits stop at the first non-digit, so "+CMGS: 17,..." gives 17. The value < 100000
        // bound stops after at most six digits, keeping the sum within int.
        while (i < line.size() && line[i] >= '0' && line[i] <= '9' && value < 100000) {
            value = value * 10 + (line[i++] - '0');
            digits = true;
        }
        found = digits ? value : -1;
    }
    return found;
}

}  // namespace

TSendExchange::TSendExchange(TCommandDriver &driver, TExchangeTimes times) : driver_(driver), times_(times) {}

void TSendExchange::Start(std::vector<TSendStep> plan, bool needPduMode)
{
    if (Busy())
        throw std::logic_error("A message is already being sent: wait until that send has finished.");
    plan_ = std::move(plan);
    report_ = TSendReport{};
    next_ = 0;
    current_ = -1;
    stopAfter_ = std::size_t(-1);
    pduModeSet_ = false;
    // Only Submit steps get an entry, so entries count messages, not steps: a plan of Submit,
    // Pause, Submit gives entries 0 and 1.
    bool sends = false;
    for (const TSendStep &s : plan_)
        if (s.kind == TSendStep::TKind::Submit) {
            sends = true;
            report_.recipients.push_back({s.sms.label, s.sms.number});
        }
    busy_ = true;
    // While starting_ is set, failWrite keeps a write error in startError_ instead of finishing,
    // for a first write that fails before Queue returns.
    starting_ = true;
    startError_ = nullptr;
    if (needPduMode && sends)
        setPduMode();
    else
        nextStep();
    starting_ = false;
    // A failed first write leaves no send behind: busy_ is cleared and the report emptied before
    // the exception goes to the caller.
    if (startError_) {
        busy_ = false;
        report_ = TSendReport{};
        std::rethrow_exception(std::exchange(startError_, nullptr));
    }
}

void TSendExchange::setPduMode()
{
    TCommandRequest mode;
    mode.line = "AT+CMGF=0";
    mode.timeout = times_.modeAnswer;
    mode.done = [this](const TCommandAnswer &a) {
        using E = TCommandAnswer::TEnd;
        switch (a.end) {
        case E::Final:
            // Any final result but OK ends the send before any message, with the phone's answer
            // kept in modeRefusal.
            if (!a.Ok()) {
                report_.modeRefusal = a.final;
                finish(TSendReport::TEnd::ModeRefused, a.final.line);
                return;
            }
            pduModeSet_ = true;
            nextStep();
            return;
        case E::WriteFailed:
            failWrite(a);
            return;
        case E::LinkLost:
            finish(TSendReport::TEnd::LinkLost, a.error);
            return;
        case E::Restarted:
            Restarted(a.error);
            return;
        // Every other end, a timeout among them, counts as no answer.
        default:
            finish(TSendReport::TEnd::ModeNoAnswer);
            return;
        }
    };
    driver_.Queue(std::move(mode));
}

// Queues the next step: a pause or a message.
void TSendExchange::nextStep()
{
    // An answer or pause timer that arrives after finish must queue nothing more.
    if (!busy_)
        return;
    if (next_ >= plan_.size()) {
        finish(TSendReport::TEnd::Done);
        return;
    }
    // current_ + 1 is the entry the next message would get: after StopAfter(2), with entries 0 and
    // 1 settled, 2 >= 2 ends the send Stopped. The check also comes before a pause, so a stopped
    // send does not wait one out.
    if (std::size_t(current_ + 1) >= stopAfter_) {
        finish(TSendReport::TEnd::Stopped);
        return;
    }
    const TSendStep &s = plan_[next_++];
    if (s.kind == TSendStep::TKind::Pause) {
        driver_.Pause(s.pauseMs, [this] { nextStep(); });
        return;
    }
    // current_ advances before OnSubmitting, so a withheld message already has its entry and
    // finish marks it NotSent.
    ++current_;
    TCommandRequest submit;
    submit.line = "AT+CMGS=" + std::to_string(s.sms.octetCount);
    submit.body = s.sms.pdu + CtrlZ;
    submit.promptTimeout = times_.prompt;
    submit.bodyNotBefore = times_.pduAfterCommand;
    submit.afterCancel = times_.afterEscape;
    submit.timeout = times_.result;
    // After a "+CMGS:" line the OK is awaited only okAfterReference, not the full result time.
    submit.shortWaitAfter = "+CMGS:";
    submit.shortWait = times_.okAfterReference;
    submit.done = [this](const TCommandAnswer &a) { submitted(a); };
    submit.bodySent = [this] {
        if (OnUnderway)
            OnUnderway(std::size_t(current_));
    };
    if (OnSubmitting)
        if (const std::string stop = OnSubmitting(std::size_t(current_)); !stop.empty()) {
            finish(TSendReport::TEnd::Withheld, stop);
            return;
        }
    driver_.Queue(std::move(submit));
}

void TSendExchange::submitted(const TCommandAnswer &a)
{
    using E = TCommandAnswer::TEnd;
    using K = TSubmitOutcome::TKind;
    // The reference is read before the end is looked at, so it is kept on every outcome, a refusal
    // or a lost link included.
    const int reference = messageReference(a.information);
    if (reference != NoReference)
        current().reference = reference;
    switch (a.end) {
    case E::Final:
        // OK counts as sent only once the PDU was written; an error that came instead of the
        // prompt, or for the PDU, is Refused with the phone's final result.
        if (a.bodyWritten && a.Ok()) {
            current().kind = K::Sent;
        } else {
            // an error instead of the prompt, or for the PDU
            current().kind = K::Refused;
            current().refusal = a.final;
        }
        break;
    case E::TimedOut:
        // The reference proves the network took it; only the OK is missing.
        current().kind = reference != NoReference ? K::Sent : K::NoAnswer;
        break;
    case E::NoPrompt:
        current().kind = K::NoPrompt;
        break;
    case E::WriteFailed:
        failWrite(a);
        return;
    case E::LinkLost:
        // An entry whose PDU was never written stays Pending here, and finish turns it into
        // NotSent.
        if (a.bodyWritten)
            current().kind = reference != NoReference ? K::Sent : K::Interrupted;
        finish(TSendReport::TEnd::LinkLost, a.error);
        return;
    case E::Restarted:
        // Whether the network took a message the phone had before it
        // restarted, nothing here can tell.
        if (a.bodyWritten && reference == NoReference) {
            current().kind = K::Interrupted;
            current().detail = a.error;
        } else {
            current().kind = a.bodyWritten ? K::Sent : K::NotSent;
            current().detail = a.bodyWritten ? std::string() : a.error;
        }
        // OnSettled sees the entry before Restarted ends the send.
        if (OnSettled)
            OnSettled(std::size_t(current_), current());
        Restarted(a.error);
        return;
    }
    if (OnSettled)
        OnSettled(std::size_t(current_), current());
    nextStep();
}

// The line did not take what was written (the driver cancelled a prompting
// command with ESC): the send ends, since the next message would meet the
// same line.
void TSendExchange::failWrite(const TCommandAnswer &a)
{
    // Inside Start the error is only stored; Start rethrows it.
    if (starting_) {
        startError_ = a.writeError;
        return;
    }
    // Only a Pending entry takes the write error; one already settled keeps its outcome.
    if (current_ >= 0 && current().kind == TSubmitOutcome::TKind::Pending) {
        current().kind = TSubmitOutcome::TKind::WriteFailed;
        current().detail = a.error;
    }
    finish(TSendReport::TEnd::WriteFailed, a.error);
}

void TSendExchange::Restarted(const std::string &why)
{
    // Cleared even when idle, so PduModeSet is false after any restart.
    pduModeSet_ = false;  // a restarted phone is in text mode again
    if (!Busy())
        return;
    // Pending entries get the reason here; finish alone would leave them NotSent without one.
    for (TSubmitOutcome &r : report_.recipients)
        if (r.kind == TSubmitOutcome::TKind::Pending) {
            r.kind = TSubmitOutcome::TKind::NotSent;
            r.detail = why;
        }
    finish(TSendReport::TEnd::LinkLost, why);
}

void TSendExchange::Abandon(const std::string &why)
{
    if (!Busy())
        return;
    driver_.LinkLost(why);
    if (Busy())  // between two messages: nothing of ours was on the line
        finish(TSendReport::TEnd::LinkLost, why);
}

void TSendExchange::StopAfter(std::size_t count)
{
    if (Busy())
        stopAfter_ = count;
}

void TSendExchange::finish(TSendReport::TEnd end, const std::string &detail)
{
    // A second finish keeps the first end and detail.
    if (!busy_)
        return;
    for (TSubmitOutcome &r : report_.recipients)
        if (r.kind == TSubmitOutcome::TKind::Pending)
            r.kind = TSubmitOutcome::TKind::NotSent;
    report_.end = end;
    report_.detail = detail;
    busy_ = false;
}
