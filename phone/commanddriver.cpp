#include "commanddriver.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

constexpr char Esc = 27;  // at the prompt: cancel the command
// How long a final before the echo is held for the echo that would make it
// someone else's: the phone echoes at once what it reads after that answer.
constexpr TMillis EchoGraceMs = 300;

bool sameNoCase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The echo of a prompting command's body, without its Ctrl-Z (a phone with
// echo on repeats it as it repeats the command line).
bool isBodyEcho(const std::string &line, const TCommandRequest &request)
{
    if (request.body.empty())
        return false;
    std::string body = request.body;
    while (!body.empty() && (body.back() == 26 || body.back() == 27))
        body.pop_back();
    std::string echoed = line;
    while (!echoed.empty() && (echoed.back() == 26 || echoed.back() == 27))
        echoed.pop_back();
    return !echoed.empty() && sameNoCase(echoed, body);
}

}  // namespace

TCommandDriver::TCommandDriver(TWrite write, TClock clock, const TDialect &dialect)
    : write_(std::move(write)), clock_(std::move(clock)), scanner_(dialect), dialect_(&dialect)
{
}

void TCommandDriver::SetDialect(const TDialect &dialect)
{
    dialect_ = &dialect;
    scanner_.SetDialect(dialect);
}

TSubscription TCommandDriver::Listen(const std::string &name, TListener listener)
{
    return listeners_.Add([name, listener = std::move(listener)](const TUnsolicited &code) {
        if (code.name == name)
            listener(code);
    });
}

TSubscription TCommandDriver::ListenToAll(TListener listener)
{
    return listeners_.Add(std::move(listener));
}

TSubscription TCommandDriver::ListenToStrayFinals(TFinalListener listener)
{
    return strayFinals_.Add(std::move(listener));
}

void TCommandDriver::Queue(TCommandRequest request)
{
    TItem item;
    item.request = std::move(request);
    if (item.request.ahead) {
        // Those with ahead are always the queue's first.
        auto at = queue_.begin();
        while (at != queue_.end() && !at->pause && at->request.ahead)
            ++at;
        queue_.insert(at, std::move(item));
    } else {
        queue_.push_back(std::move(item));
    }
    pump();
}

void TCommandDriver::Pause(TMillis ms, std::function<void()> done)
{
    TItem item;
    item.pause = true;
    item.pauseMs = ms;
    item.paused = std::move(done);
    queue_.push_back(std::move(item));
    pump();
}

void TCommandDriver::ForeignCommandWritten()
{
    ++foreign_;
}

// Puts the next queued item on the line when nothing of ours is there.
void TCommandDriver::pump()
{
    if (pumping_)
        return;
    pumping_ = true;
    while (!current_ && !queue_.empty()) {
        const TItem &head = queue_.front();
        if ((head.pause || !head.request.ahead) && holding_ && holding_())
            break;  // Resume goes on
        if (foreign_ > 0) {
            // A line written now would reach a phone still busy with the
            // other command, and that command's result would be taken for
            // this one's.
            if (foreignUntil_ < 0)
                foreignUntil_ = clock_() + foreignWait_;
            if (clock_() < foreignUntil_) {
                state_ = TState::Foreign;
                break;
            }
            foreign_ = 0;  // an answer without its final: go on regardless
        }
        foreignUntil_ = -1;
        current_ = std::make_unique<TItem>(std::move(queue_.front()));
        queue_.pop_front();
        startHead();
    }
    if (!current_ && queue_.empty())
        state_ = TState::Idle;
    pumping_ = false;
}

void TCommandDriver::startHead()
{
    if (current_->pause) {
        state_ = TState::Pausing;
        deadline_ = clock_() + current_->pauseMs;
        return;
    }
    const TCommandRequest &r = current_->request;
    answer_ = TCommandAnswer{};
    echoSeen_ = false;
    awaitEcho_ = resync_ || (awaitEachEcho_ && echoOn_);
    resync_ = false;
    state_ = r.body.empty() ? TState::Answer : TState::Prompt;
    if (!write(r.line + "\r"))
        return;
    commandAt_ = clock_();
    deadline_ = commandAt_ + (r.body.empty() ? r.timeout : r.promptTimeout);
    current_->writtenSilent = gate_.Silent();
    if (r.body.empty())
        deadline_ = gate_.Deadline(commandAt_, deadline_, current_->probe);
}

void TCommandDriver::writeBody()
{
    state_ = TState::Answer;
    answer_.bodyWritten = true;
    if (!write(current_->request.body))
        return;
    deadline_ = clock_() + current_->request.timeout;
    if (current_->request.bodySent)
        current_->request.bodySent();
}

void TCommandDriver::Feed(std::string_view bytes)
{
    if (!bytes.empty() && gate_.Silent()) {
        gate_.Heard();
        // The phone speaks now: a command it took no notice of while it was
        // starting has only a probe's time left before it goes out again.
        if (current_ && current_->writtenSilent && state_ == TState::Answer)
            deadline_ = std::min(deadline_, clock_() + gate_.Times().probe);
    }
    std::vector<TPhoneReply> replies;
    scanner_.Feed(bytes, replies);
    for (const TPhoneReply &r : replies)
        OnReply(r);
}

void TCommandDriver::OnReply(const TPhoneReply &reply)
{
    if (awaitingPdu_) {
        if (reply.kind == TPhoneReply::TKind::Prompt)
            return;
        awaitingPdu_ = false;
        TUnsolicited code = std::move(pending_);
        pending_ = TUnsolicited{};
        code.pdu = reply.line;
        if (pendingHeard_)
            dispatch(code);
        return;
    }
    if (reply.kind == TPhoneReply::TKind::Prompt) {
        if (state_ != TState::Prompt || awaitEcho_)
            return;  // no command of ours asked for it
        const TMillis due = commandAt_ + current_->request.bodyNotBefore;
        if (clock_() >= due) {
            writeBody();
        } else {
            state_ = TState::BodyDelay;
            deadline_ = due;
        }
        return;
    }
    if (reply.kind == TPhoneReply::TKind::Line && gate_.Restarts(*dialect_, reply.line, clock_())) {
        restarted();
        return;
    }
    const bool ours = current_ && !current_->pause;
    static const std::string none;
    const std::string &command = ours ? current_->request.line : none;  // no copy: it may carry a PIN
    if (const TUnsolicitedCode *code = dialect_->FindUnsolicited(reply.line, command)) {
        TUnsolicited u{LineName(reply.line), reply.line, {}};
        const bool heard = code->use == TUnsolicitedCode::TUse::Route;
        if (code->withPdu) {
            awaitingPdu_ = true;
            pendingHeard_ = heard;
            pending_ = std::move(u);
        } else if (heard) {
            dispatch(u);
        }
        return;
    }
    if (reply.kind == TPhoneReply::TKind::Final)
        takeFinal(reply.final);
    else
        takeLine(reply);
}

void TCommandDriver::takeLine(const TPhoneReply &reply)
{
    if (!current_ || current_->pause)
        return;  // the answer to someone else's command, or stray chatter
    const TCommandRequest &r = current_->request;
    if (sameNoCase(reply.line, r.line)) {
        echoSeen_ = true;
        awaitEcho_ = false;
        // It took the command after all: its own wait, not the ready wait's.
        if (current_->writtenSilent && state_ == TState::Answer)
            deadline_ = commandAt_ + r.timeout;
        if (state_ == TState::Held) {
            // What was held answered a command before this one.
            held_ = TCommandAnswer{};
            answer_ = TCommandAnswer{};
            state_ = TState::Answer;
            deadline_ = commandAt_ + r.timeout;
        }
        return;
    }
    if (awaitEcho_ || isBodyEcho(reply.line, r))
        return;  // the late answer of the command given up on, or an echo
    answer_.information.push_back(reply.line);
    const bool afterBody = r.body.empty() || answer_.bodyWritten;
    if (state_ == TState::Answer && afterBody && !r.shortWaitAfter.empty() &&
        reply.line.compare(0, r.shortWaitAfter.size(), r.shortWaitAfter) == 0)
        deadline_ = clock_() + r.shortWait;
}

void TCommandDriver::takeFinal(const TFinalResult &final)
{
    switch (state_) {
    case TState::Idle:
    case TState::Pausing:
    case TState::Foreign:
        // the end of someone else's command
        if (foreign_ > 0) {
            if (--foreign_ == 0 && state_ == TState::Foreign)
                pump();
            return;
        }
        strayFinals_.Notify(final);
        return;
    case TState::Held:
        // a later final before the echo: the one held was someone else's
        answer_.final = final;
        held_ = std::move(answer_);
        answer_ = TCommandAnswer{};
        deadline_ = clock_() + EchoGraceMs;
        return;
    case TState::Answer:
    case TState::Prompt:
    case TState::BodyDelay:
        if (awaitEcho_)
            return;  // the end of the command given up on
        if (state_ == TState::Answer && awaitEachEcho_ && !echoKnown_ && !echoSeen_ &&
            current_->request.body.empty()) {
            answer_.final = final;
            held_ = std::move(answer_);
            answer_ = TCommandAnswer{};
            state_ = TState::Held;
            deadline_ = clock_() + EchoGraceMs;
            return;
        }
        // for a prompting command before its body: it will not take one
        answer_.final = final;
        end(TCommandAnswer::TEnd::Final);
        return;
    case TState::Cancel:
        answer_.final = final;
        end(TCommandAnswer::TEnd::NoPrompt);
        return;
    }
}

void TCommandDriver::OnTime()
{
    const TMillis now = clock_();
    switch (state_) {
    case TState::Idle:
        return;
    case TState::Foreign:
        if (now >= foreignUntil_)
            pump();
        return;
    default:
        break;
    }
    if (now < deadline_)
        return;
    switch (state_) {
    case TState::Pausing: {
        const std::function<void()> done = std::move(current_->paused);
        current_.reset();
        state_ = TState::Idle;
        deadline_ = -1;
        if (done)
            done();
        pump();
        return;
    }
    case TState::Answer:
        end(TCommandAnswer::TEnd::TimedOut);
        return;
    case TState::Prompt:
        state_ = TState::Cancel;
        if (!write(std::string(1, Esc)))
            return;
        deadline_ = clock_() + current_->request.afterCancel;
        return;
    case TState::BodyDelay:
        writeBody();
        return;
    case TState::Cancel:
        end(TCommandAnswer::TEnd::NoPrompt);
        return;
    case TState::Held:
        // no echo came: the phone has echo off, and the final was ours
        answer_ = std::move(held_);
        held_ = TCommandAnswer{};
        end(TCommandAnswer::TEnd::Final);
        return;
    default:
        return;
    }
}

TMillis TCommandDriver::WakeAt() const
{
    switch (state_) {
    case TState::Idle:
        return -1;
    case TState::Foreign:
        return foreignUntil_;
    default:
        return deadline_;
    }
}

bool TCommandDriver::WriteRaw(const std::string &bytes)
{
    try {
        write_(bytes);
        return true;
    } catch (...) {
        return false;
    }
}

bool TCommandDriver::write(const std::string &bytes)
{
    try {
        write_(bytes);
        return true;
    } catch (const std::exception &e) {
        failWrite(e.what(), std::current_exception());
    } catch (...) {
        failWrite("the write failed", std::current_exception());
    }
    return false;
}

// The line did not take what was written: a prompting command is cancelled
// with ESC as far as the line still takes anything.
void TCommandDriver::failWrite(const std::string &why, std::exception_ptr error)
{
    const bool prompting = !current_->request.body.empty();
    if (prompting && (state_ == TState::Prompt || state_ == TState::Answer || state_ == TState::Cancel)) {
        try {
            write_(std::string(1, Esc));
        } catch (...) {
            // the line is stuck or gone: the error says so
        }
    }
    answer_.error = why;
    answer_.writeError = error;
    end(TCommandAnswer::TEnd::WriteFailed);
}

bool TCommandDriver::WriteFailed(const std::string &why)
{
    if (!current_ || current_->pause)
        return false;
    failWrite(why, std::make_exception_ptr(std::runtime_error(why)));
    return true;
}

void TCommandDriver::LinkLost(const std::string &why)
{
    std::deque<TItem> queued = std::move(queue_);
    queue_.clear();
    std::unique_ptr<TItem> current = std::move(current_);
    TCommandAnswer answer = answer_;
    state_ = TState::Idle;
    deadline_ = -1;
    foreign_ = 0;
    foreignUntil_ = -1;
    answer.end = TCommandAnswer::TEnd::LinkLost;
    answer.error = why;
    if (current && !current->pause && current->request.done)
        current->request.done(answer);
    for (TItem &item : queued) {
        if (item.pause || !item.request.done)
            continue;  // a pause leads nowhere now
        TCommandAnswer lost;
        lost.end = TCommandAnswer::TEnd::LinkLost;
        lost.error = why;
        item.request.done(lost);
    }
}

bool TCommandDriver::CancelPrompt()
{
    if (state_ != TState::Prompt && state_ != TState::BodyDelay)
        return false;
    state_ = TState::Cancel;
    if (write(std::string(1, Esc)))
        deadline_ = clock_() + current_->request.afterCancel;
    return true;
}

void TCommandDriver::NewLink()
{
    scanner_.Reset();
    echoOn_ = echoSeen_ = resync_ = awaitEcho_ = echoKnown_ = false;
    foreign_ = 0;
    foreignUntil_ = -1;
    awaitingPdu_ = false;
    gate_ = TReadyGate{};
}

void TCommandDriver::AwaitReady(const TReadyTimes &times)
{
    gate_.Arm(clock_(), times);
}

bool TCommandDriver::heldForReady(TCommandAnswer::TEnd how)
{
    using E = TCommandAnswer::TEnd;
    if (!gate_.Armed() || !current_->request.body.empty())
        return false;
    const TMillis now = clock_();
    if (how == E::TimedOut && current_->writtenSilent && !echoSeen_ && !gate_.Silent() &&
        gate_.TryAgainSilent(now)) {
        // The phone spoke since (its boot lines): the command again at once.
        if (current_->probe)
            return false;
        TItem again = std::move(*current_);
        answer_ = TCommandAnswer{};
        current_.reset();
        state_ = TState::Idle;
        deadline_ = -1;
        queue_.push_front(std::move(again));
        pump();
        return true;
    }
    TItem again = std::move(*current_);
    TItem before;
    TReadyWaitFor what;
    if (how == E::TimedOut && gate_.Silent() && gate_.TryAgainSilent(now)) {
        // A phone still starting heard nothing: no late answer to wait for.
        what = TReadyWaitFor::Answer;
        before.request.line = "AT";
        before.request.timeout = gate_.Times().probe;
        before.probe = true;
        if (again.probe)
            again = TItem{};  // the probe is tried again, the command stays queued after it
    } else if (how == E::Final && gate_.TryAgainBusy(now, answer_.final)) {
        what = TReadyWaitFor::Sim;
        before.pause = true;
        before.pauseMs = gate_.Times().busyPause;
    } else {
        *current_ = std::move(again);
        return false;
    }
    answer_ = TCommandAnswer{};
    current_.reset();
    state_ = TState::Idle;
    deadline_ = -1;
    if (!again.pause && !again.request.line.empty())
        queue_.push_front(std::move(again));
    queue_.push_front(std::move(before));
    if (OnWaiting)
        OnWaiting(what);
    pump();
    return true;
}

void TCommandDriver::restarted()
{
    // Echo is back on and what was set up is gone; nothing said before the
    // boot line will be answered now.
    echoOn_ = echoSeen_ = resync_ = awaitEcho_ = echoKnown_ = false;
    foreign_ = 0;
    foreignUntil_ = -1;
    if (current_ && !current_->pause) {
        // A prompt may still come for a command line the phone took after
        // its start: ESC, so that it takes no body.
        if (state_ == TState::Prompt || state_ == TState::BodyDelay)
            WriteRaw(std::string(1, Esc));
        answer_.error = "the phone restarted";
        end(TCommandAnswer::TEnd::Restarted);
    }
    if (OnRestarted)
        OnRestarted();
}

void TCommandDriver::end(TCommandAnswer::TEnd how)
{
    // A final without the echo: the phone has echo off (ATE0), or turned it off.
    if (how == TCommandAnswer::TEnd::Final || echoSeen_) {
        echoOn_ = echoSeen_;
        echoKnown_ = true;
    }
    if (how == TCommandAnswer::TEnd::Final)
        gate_.Answered();
    if (heldForReady(how))
        return;
    // No final came: the phone may still send one.
    if (how == TCommandAnswer::TEnd::TimedOut ||
        (how == TCommandAnswer::TEnd::NoPrompt && answer_.final.line.empty())) {
        // A phone still starting heard nothing, so has nothing to answer late.
        if (current_->writtenSilent) {
        } else if (echoOn_) {
            resync_ = true;
        } else {
            ++foreign_;
        }
    }
    answer_.end = how;
    const TCommandAnswer answer = std::move(answer_);
    answer_ = TCommandAnswer{};
    const std::function<void(const TCommandAnswer &)> done = std::move(current_->request.done);
    current_.reset();
    state_ = TState::Idle;
    deadline_ = -1;
    if (done)
        done(answer);
    pump();
}

void TCommandDriver::dispatch(const TUnsolicited &code)
{
    listeners_.Notify(code);
}
