#include "sendexchange.h"

#include <cstdlib>
#include <exception>

namespace {

constexpr char CtrlZ = 26;  // ends the PDU: send it (TS 27.005 3.5.1)
constexpr char Esc = 27;    // at the prompt: cancel the command

// "+CMGS: <mr>[,<scts>]" -> <mr>, or -1 when the line is not that.
int messageReference(const std::string &line)
{
    static const std::string prefix = "+CMGS:";
    if (line.compare(0, prefix.size(), prefix) != 0)
        return -2;
    std::size_t i = prefix.size();
    while (i < line.size() && line[i] == ' ')
        ++i;
    int value = 0;
    bool digits = false;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && value < 100000) {
        value = value * 10 + (line[i++] - '0');
        digits = true;
    }
    return digits ? value : -1;
}

}  // namespace

TSendExchange::TSendExchange(TWrite write, TClock clock, TExchangeTimes times)
    : write_(std::move(write)), clock_(std::move(clock)), times_(times)
{
}

void TSendExchange::Start(std::vector<TSendStep> plan, bool needPduMode, int unanswered)
{
    if (Busy())
        return;
    plan_ = std::move(plan);
    report_ = TSendReport{};
    next_ = 0;
    currentStep_ = -1;
    current_ = -1;
    pduModeSet_ = false;
    bool sends = false;
    for (const TSendStep &s : plan_)
        if (s.kind == TSendStep::TKind::Submit) {
            sends = true;
            report_.recipients.push_back({s.sms.label, s.sms.number});
        }

    needPduMode_ = needPduMode && sends;
    unanswered_ = unanswered;
    if (unanswered_ > 0) {
        // A line written now would reach a phone still busy with the last
        // command; and that command's result would be taken for ours.
        state_ = TState::Settle;
        deadline_ = clock_() + times_.earlierCommands;
        return;
    }
    starting_ = true;
    try {
        begin();
    } catch (...) {
        starting_ = false;
        state_ = TState::Idle;
        report_ = TSendReport{};
        throw;
    }
    starting_ = false;
}

void TSendExchange::begin()
{
    if (!needPduMode_) {
        nextStep();
        return;
    }
    state_ = TState::Mode;
    deadline_ = clock_() + times_.modeAnswer;
    if (write("AT+CMGF=0\r"))
        deadline_ = clock_() + times_.modeAnswer;
}

// Takes the steps up to the next one that waits: a pause or a message.
void TSendExchange::nextStep()
{
    while (next_ < plan_.size()) {
        const std::size_t step = next_++;
        const TSendStep &s = plan_[step];
        if (s.kind == TSendStep::TKind::Pause) {
            state_ = TState::Pause;
            deadline_ = clock_() + s.pauseMs;
            return;
        }
        currentStep_ = int(step);
        ++current_;
        state_ = TState::Prompt;
        if (!write("AT+CMGS=" + std::to_string(s.sms.octetCount) + "\r"))
            return;
        commandAt_ = clock_();
        deadline_ = commandAt_ + times_.prompt;
        return;
    }
    finish(TSendReport::TEnd::Done);
}

void TSendExchange::writePdu()
{
    state_ = TState::Result;
    if (!write(currentSms().pdu + CtrlZ))
        return;
    deadline_ = clock_() + times_.result;
}

// The message under way has its outcome; on to the next step.
void TSendExchange::settle(TRecipientOutcome::TKind kind)
{
    current().kind = kind;
    nextStep();
}

void TSendExchange::OnReply(const TPhoneReply &reply)
{
    using R = TPhoneReply::TKind;
    using K = TRecipientOutcome::TKind;
    const bool isFinal = reply.kind == R::Final;
    const bool ok = isFinal && reply.final.kind == TFinalResult::TKind::Ok;
    switch (state_) {
    case TState::Idle:
    case TState::Pause:
        return;  // late or unsolicited: belongs to no exchange of ours
    case TState::Settle:
        if (isFinal && --unanswered_ <= 0)
            begin();
        return;
    case TState::Mode:
        if (!isFinal)
            return;
        if (!ok) {
            finish(TSendReport::TEnd::ModeRefused, reply.final.line);
            return;
        }
        pduModeSet_ = true;
        nextStep();
        return;
    case TState::Prompt:
        if (reply.kind == R::Prompt) {
            if (clock_() >= commandAt_ + times_.pduAfterCommand) {
                writePdu();
            } else {
                state_ = TState::PduDelay;
                deadline_ = commandAt_ + times_.pduAfterCommand;
            }
            return;
        }
        [[fallthrough]];
    case TState::PduDelay:
        // A final instead of the prompt: the phone will not take this PDU.
        if (isFinal) {
            current().refusal = reply.final;
            settle(K::Refused);
        }
        return;
    case TState::Result: {
        const int reference = reply.kind == R::Line ? messageReference(reply.line) : -2;
        if (reference >= -1) {
            current().reference = reference;
            state_ = TState::Reference;
            deadline_ = clock_() + times_.okAfterReference;
            return;
        }
        [[fallthrough]];
    }
    case TState::Reference:
        if (!isFinal)
            return;  // echo of the PDU, unsolicited lines
        if (ok) {
            settle(K::Sent);
        } else {
            current().refusal = reply.final;
            settle(K::Refused);
        }
        return;
    case TState::Escape:
        if (isFinal)
            nextStep();
        return;
    }
}

void TSendExchange::OnTime()
{
    if (!Busy() || clock_() < deadline_)
        return;
    switch (state_) {
    case TState::Idle:
        return;
    case TState::Settle:
        begin();  // an answer without its final: go on regardless
        return;
    case TState::Mode:
        finish(TSendReport::TEnd::ModeNoAnswer);
        return;
    case TState::Pause:
        nextStep();
        return;
    case TState::Prompt:
        current().kind = TRecipientOutcome::TKind::NoPrompt;
        state_ = TState::Escape;
        if (!write(std::string(1, Esc)))
            return;
        deadline_ = clock_() + times_.afterEscape;
        return;
    case TState::PduDelay:
        writePdu();
        return;
    case TState::Result:
        settle(TRecipientOutcome::TKind::NoAnswer);
        return;
    case TState::Reference:
        // The reference proves the network took it; only the OK is missing.
        settle(TRecipientOutcome::TKind::Sent);
        return;
    case TState::Escape:
        nextStep();
        return;
    }
}

void TSendExchange::Abandon(const std::string &why)
{
    if (!Busy())
        return;
    if (state_ == TState::Reference)
        current().kind = TRecipientOutcome::TKind::Sent;
    else if (state_ == TState::Result)
        current().kind = TRecipientOutcome::TKind::Interrupted;
    finish(TSendReport::TEnd::LinkLost, why);
}

bool TSendExchange::write(const std::string &bytes)
{
    try {
        write_(bytes);
        return true;
    } catch (const std::exception &e) {
        if (starting_)
            throw;
        failWrite(e.what());
    } catch (...) {
        if (starting_)
            throw;
        failWrite("the write failed");
    }
    return false;
}

// The line did not take what was written: the command under way is
// cancelled with ESC as far as the line still takes anything, and the send
// ends, since the next message would meet the same line.
void TSendExchange::failWrite(const std::string &why)
{
    if (current_ >= 0 && current().kind == TRecipientOutcome::TKind::Pending) {
        current().kind = TRecipientOutcome::TKind::WriteFailed;
        current().detail = why;
    }
    if (state_ == TState::Prompt || state_ == TState::Result || state_ == TState::Escape) {
        try {
            write_(std::string(1, Esc));
        } catch (...) {
            // the line is stuck or gone: the error above says so
        }
    }
    finish(TSendReport::TEnd::WriteFailed, why);
}

void TSendExchange::finish(TSendReport::TEnd end, const std::string &detail)
{
    for (TRecipientOutcome &r : report_.recipients)
        if (r.kind == TRecipientOutcome::TKind::Pending)
            r.kind = TRecipientOutcome::TKind::NotSent;
    report_.end = end;
    report_.detail = detail;
    state_ = TState::Idle;
    deadline_ = -1;
}
