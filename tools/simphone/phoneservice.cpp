/*
 * Drives the simulated phone: bytes read from the pty go to the AT engine, which runs deferred, so
 * each step it waits on (prompt, submission result, reply) is timed here with a delay drawn from
 * the profile before engine_.finish() yields its output. sendOut() is the single path by which
 * engine output reaches the chunked writer, and it also slips in unsolicited lines, records
 * events, schedules network reports and decides restarts. Notices and report lines wait in
 * notices_ and reportLines_ until both engine and writer are idle, retried every 10 ms. A restart
 * bumps generation_, so reports scheduled before it do nothing when they fire.
 */
#include "phoneservice.h"

#include "chunkedwriter.h"
#include "eventtext.h"
#include "ptyline.h"

#include <QDateTime>
#include <QTimer>

using namespace simphone;

// Each random stream gets its own seed derived from the one given, so drawing from one never
// shifts another, and the same seed replays the same run.
PhoneService::PhoneService(PhoneProfile profile, quint32 seed, QObject *parent)
    : QObject(parent), profile_(std::move(profile)), line_(new PtyLine(this)),
      engine_(profile_.identity, profile_.at), unsolicited_(profile_.unsolicitedKinds, seed + 1),
      delays_(seed ^ 0x9e3779b9u), chatter_(seed + 2), idleChatter_(seed + 3), stepTimer_(new QTimer(this)), pendingResultTimer_(new QTimer(this)),
      idleTimer_(new QTimer(this)), announceTimer_(new QTimer(this)), arrivalTimer_(new QTimer(this)),
      silenceTimer_(new QTimer(this)), simBusyTimer_(new QTimer(this))
{
    // Started first, so every timeline time counts from construction.
    clock_.start();
    // Deferred: the engine stops at each step and waits for finish(), which is called only when
    // this class decides the delay is over.
    engine_.setDeferred(true);
    writer_ = new ChunkedWriter(
        [this](const QByteArray &piece) {
            // The timeline keeps the raw piece; only the traffic signal gets the PIN-masked copy,
            // and the bytes reach the line last.
            timeline_.pieces += LinePiece{clock_.elapsed(), false, piece};
            emit traffic(QStringLiteral("tx %1").arg(visibleBytes(txMask_.Feed(piece))));
            line_->write(piece);
        },
        profile_.chunked, seed, this);
    connect(line_, &PtyLine::received, this, &PhoneService::onReceived);

    stepTimer_->setSingleShot(true);
    stepTimer_->setTimerType(Qt::PreciseTimer);  // a delay is a lower bound tests rely on
    connect(stepTimer_, &QTimer::timeout, this, &PhoneService::onStepDue);
    pendingResultTimer_->setSingleShot(true);
    // Fires halfway through a result delay and sends only if the engine still waits on that
    // result, since an abort may have moved it on.
    connect(pendingResultTimer_, &QTimer::timeout, this, [this] {
        if (engine_.pendingStep() == AtEngine::Step::SubmitResult)
            sendUnsolicited();
    });
    // The profile's inbox is in memory before any command can arrive.
    for (const InboxFileEntry &e : std::as_const(profile_.inbox))
        engine_.inbox().store(e.status, e.pdu);
    announceTimer_->setInterval(10);
    connect(announceTimer_, &QTimer::timeout, this, &PhoneService::announce);
    if (!profile_.arrivals.isEmpty()) {
        connect(arrivalTimer_, &QTimer::timeout, this, &PhoneService::onArrivalDue);
        // A firstArrivalMs of 0 or below falls back to arrivalEveryMs, so -1 with 1000 gives a
        // first arrival after 1000 ms; qMax keeps the interval at least 1 ms.
        arrivalTimer_->start(qMax(1, profile_.firstArrivalMs > 0 ? profile_.firstArrivalMs : profile_.arrivalEveryMs));
    }
    if (profile_.unsolicitedEveryMs > 0) {
        connect(idleTimer_, &QTimer::timeout, this, &PhoneService::onIdleTick);
        idleTimer_->start(profile_.unsolicitedEveryMs);
    }
    silenceTimer_->setSingleShot(true);
    silenceTimer_->setTimerType(Qt::PreciseTimer);
    connect(silenceTimer_, &QTimer::timeout, this, &PhoneService::onSilenceOver);
    simBusyTimer_->setSingleShot(true);
    simBusyTimer_->setTimerType(Qt::PreciseTimer);
    connect(simBusyTimer_, &QTimer::timeout, this, [this] {
        engine_.setSimBusy(false);
        recordState(QStringLiteral("SIM ready"));
    });
    // A phone without these manners is ready at once, as it always was.
    if (profile_.bootSilenceMs > 0 || !profile_.at.bootLines.isEmpty() || profile_.simBusyMs > 0)
        beginStart();
}

void PhoneService::beginStart()
{
    // The SIM-busy timer starts only when the silence ends, so 2000 ms silence and 3000 ms busy
    // answer SIM commands normally from about 5000 ms.
    engine_.setSimBusy(profile_.simBusyMs > 0);
    silent_ = profile_.bootSilenceMs > 0;
    silenceTimer_->start(profile_.bootSilenceMs);  // 0: the boot lines from the event loop
}

void PhoneService::onSilenceOver()
{
    silent_ = false;
    // Boot lines go straight to the writer, ahead of any queued notice, each recorded as an
    // unsolicited event.
    for (const QByteArray &line : engine_.startLines()) {
        AtEvent event;
        event.kind = AtEvent::Kind::Unsolicited;
        event.line = line;
        writer_->write(engine_.framed(line));
        record(event);
    }
    if (engine_.simBusy()) {
        recordState(QStringLiteral("SIM busy for %1 ms").arg(profile_.simBusyMs));
        simBusyTimer_->start(profile_.simBusyMs);
    }
    // Notices that piled up during the silence go out now, after the boot lines.
    announce();
}

void PhoneService::restart(const QString &reason)
{
    // Single-shot reports already scheduled stay queued but find a newer generation and return
    // without sending.
    ++generation_;
    // idleTimer_ and arrivalTimer_ keep running; their handlers check silent_ and hold off during
    // the new silence themselves.
    for (QTimer *t : {stepTimer_, pendingResultTimer_, announceTimer_, silenceTimer_, simBusyTimer_})
        t->stop();
    // So runSteps() cannot mistake a new step carrying the same number for one whose timer still
    // runs.
    armedStep_ = -1;
    notices_.clear();
    reportLines_.clear();
    engine_.restart();
    recordState(QStringLiteral("restart (%1): silent for %2 ms").arg(reason).arg(profile_.bootSilenceMs));
    beginStart();
}

// A Command event with the "> " prompt, or noting no prompt was given, is only the first half of a
// submission; the later sent, rejected, cancelled or aborted event ends it, so AT+CMGS counts once
// toward restartAfter.
bool PhoneService::endsCommand(const AtEvent &event)
{
    switch (event.kind) {
    case AtEvent::Kind::Command:
        return event.result != "> " && event.detail != QLatin1String("no prompt given");
    case AtEvent::Kind::MessageSent:
    case AtEvent::Kind::MessageRejected:
    case AtEvent::Kind::MessageCancelled:
    case AtEvent::Kind::TextMessageSent:
    case AtEvent::Kind::Aborted:
        return true;
    default:
        break;
    }
    return false;
}

void PhoneService::recordState(const QString &detail)
{
    AtEvent event;
    event.kind = AtEvent::Kind::State;
    event.detail = detail;
    record(event);
}

bool PhoneService::isOpen() const { return line_->isOpen(); }
QString PhoneService::errorString() const { return line_->errorString(); }
QString PhoneService::devicePath() const { return line_->slavePath(); }

// While silent nothing reaches the engine, so a host typing during the boot gets neither echo nor
// answer; the masked bytes are logged as Ignored.
void PhoneService::onReceived(const QByteArray &bytes)
{
    timeline_.pieces += LinePiece{clock_.elapsed(), true, bytes};
    const QByteArray shown = rxMask_.Feed(bytes);
    emit traffic(QStringLiteral("rx %1").arg(visibleBytes(shown)));
    if (silent_) {
        AtEvent event;
        event.kind = AtEvent::Kind::Ignored;
        event.line = shown;
        event.detail = QStringLiteral("starting");
        record(event);
        return;
    }
    // The engine's immediate output goes out first, then runSteps() times whatever step it now
    // waits on.
    sendOut(engine_.feed(bytes));
    runSteps();
}

// Each call draws a fresh value from delays_, so it must run once per step, which armedStep_
// ensures.
int PhoneService::delayFor(AtEngine::Step step)
{
    switch (step) {
    case AtEngine::Step::Prompt:
        return profile_.promptDelay.draw(delays_);
    case AtEngine::Step::SubmitResult:
        // A PDU written to memory does not wait for the network.
        return (engine_.writing() ? profile_.replyDelay : profile_.resultDelay).draw(delays_);
    case AtEngine::Step::Reply:
        return profile_.replyDelay.draw(delays_);
    case AtEngine::Step::None:
        break;
    }
    return 0;
}

// Loops because finishing one step can leave the engine waiting on another; zero-delay steps
// finish inline, and the first with a positive delay arms stepTimer_ and returns.
void PhoneService::runSteps()
{
    for (;;) {
        const AtEngine::Step step = engine_.pendingStep();
        if (step == AtEngine::Step::None) {
            // Nothing due, or the step that was armed got aborted.
            stepTimer_->stop();
            pendingResultTimer_->stop();
            return;
        }
        // New input while a step is armed must not re-arm it: that would draw a new delay and push
        // the answer back.
        if (engine_.stepNumber() == armedStep_)
            return;  // its timer runs
        armedStep_ = engine_.stepNumber();
        pendingResultTimer_->stop();
        // Checked once per submission, when its result is first armed, and never for a PDU written
        // to memory, so CallEnd::submission counts network submissions only.
        if (step == AtEngine::Step::SubmitResult && !engine_.writing())
            endCallIfDue();
        const int ms = delayFor(step);
        if (ms > 0) {
            stepTimer_->start(ms);
            if (step == AtEngine::Step::SubmitResult && profile_.unsolicitedInReplies)
                pendingResultTimer_->start(ms / 2);
            return;
        }
        stepTimer_->stop();
        sendOut(engine_.finish());
    }
}

// Cancels the mid-result line if it has not fired, finishes the step, then lets the loop arm the
// next one.
void PhoneService::onStepDue()
{
    pendingResultTimer_->stop();
    sendOut(engine_.finish());
    runSteps();
}

void PhoneService::sendOut(const AtOutput &out)
{
    for (int i = 0; i < out.writes.size(); ++i) {
        // Before each unit up to two unsolicited lines may go: a forced one between an information
        // line and the final result, and a chance one before any non-echo unit, so an echoed
        // command always comes back whole.
        const bool afterInfo = i > 0 && out.kinds[i - 1] == AtWriteKind::Info;
        if (profile_.unsolicitedInReplies && afterInfo && out.kinds[i] == AtWriteKind::Final)
            sendUnsolicited();
        if (out.kinds[i] != AtWriteKind::Echo && chatterDue(chatter_))
            sendUnsolicited();
        writer_->write(out.writes[i]);
    }
    // A restartAfter hit below overrides only the reason text of an engine-requested restart.
    bool restartDue = engine_.takeRestartRequest();
    QString reason = QStringLiteral("AT+CFUN reset");
    for (const AtEvent &event : out.events) {
        record(event);
        // answered_ is never reset, so restartAfter {3, 5} restarts after the third answer and
        // again after the fifth, whatever restarts came between.
        if (endsCommand(event) && profile_.restartAfter.contains(++answered_)) {
            restartDue = true;
            reason = QStringLiteral("after command %1").arg(answered_);
        }
    }
    // The network's reports of what was just accepted, and its answers,
    // each when it is due; a restart meanwhile loses them.
    for (const PendingReport &due : engine_.takePendingReports())
        QTimer::singleShot(due.delayMs, this, [this, generation = generation_, fields = due.fields] {
            // The generation is captured at scheduling time; after a restart it no longer matches.
            if (generation == generation_)
                sendOut(engine_.routeReport(fields));
        });
    for (const TDueLine &due : engine_.takeDueLines())
        QTimer::singleShot(due.delayMs, this, [this, generation = generation_, text = due.text] {
            if (generation != generation_)
                return;
            // Kept framed for the line and plain for the log, then sent through announce() once
            // the line is idle.
            reportLines_ += qMakePair(engine_.framed(text), text);
            announce();
        });
    // Comes after every event is recorded and reports scheduled; those scheduled in this same call
    // carry the old generation and are dropped.
    if (restartDue) {
        restart(reason);
        return;
    }
    announce();
}

// The last event of receive() names memory and index when the PDU was stored; otherwise one below
// the memory's first index is returned, 0 for memories from 1, -1 for memories from 0.
int PhoneService::deliver(const QByteArray &pduHex)
{
    const AtOutput out = engine_.receive(pduHex, QStringLiteral("delivered"));
    sendOut(out);
    const bool stored = !out.events.isEmpty() && !out.events.last().memory.isEmpty();
    return stored ? out.events.last().index : engine_.memories().settings().firstIndex - 1;
}

void PhoneService::onArrivalDue()
{
    if (silent_)
        return;  // the network holds it until the phone is up
    // Checked before sending, so the timer stops one tick after the last arrival.
    if (nextArrival_ >= profile_.arrivals.size()) {
        arrivalTimer_->stop();
        return;
    }
    // The first tick may have used firstArrivalMs; from then on the interval is arrivalEveryMs.
    if (arrivalTimer_->interval() != qMax(1, profile_.arrivalEveryMs))
        arrivalTimer_->setInterval(qMax(1, profile_.arrivalEveryMs));  // after the first
    const InboxFileEntry &e = profile_.arrivals[nextArrival_++];
    // nextArrival_ is already incremented, so the label counts from 1.
    sendOut(engine_.receive(e.pdu, QStringLiteral("arrival %1").arg(nextArrival_)));
    // With reportEveryArrivals 3, reports follow arrivals 3, 6, 9 with references 1, 2, 3,
    // wrapping at 256.
    if (profile_.reportEveryArrivals > 0 && nextArrival_ % profile_.reportEveryArrivals == 0) {
        StatusReportFields report;
        report.centre = "+15550000000";
        report.reference = (nextArrival_ / profile_.reportEveryArrivals) % 256;
        report.recipient = QStringLiteral("+15550100999");
        report.centreTime = QDateTime::currentDateTime().addSecs(-60);
        sendOut(engine_.routeReport(report));
    }
}

void PhoneService::announce()
{
    // The engine's new items are drained into the local queues on every call, so they stay queued
    // while silent or busy instead of being lost.
    notices_ += engine_.takeNotices();
    reportLines_ += engine_.takeReportLines();
    if (silent_ || (notices_.isEmpty() && reportLines_.isEmpty()))
        return;
    // Busy means a command or reply is under way or the writer still holds pieces; the 10 ms timer
    // retries until both are idle.
    if (!engine_.idle() || !writer_->idle()) {
        if (!announceTimer_->isActive())
            announceTimer_->start();
        return;
    }
    announceTimer_->stop();
    for (const auto &notice : std::as_const(notices_)) {
        AtEvent event;
        event.kind = AtEvent::Kind::Unsolicited;
        // Built from memory and index: "SM" and 3 give +CMTI: "SM",3.
        event.line = "+CMTI: \"" + notice.first + "\"," + QByteArray::number(notice.second);
        writer_->write(engine_.framed(event.line));
        record(event);
    }
    notices_.clear();
    for (const auto &unit : std::as_const(reportLines_)) {
        AtEvent event;
        event.kind = AtEvent::Kind::Unsolicited;
        event.line = unit.second;
        // Already framed; the plain text is what gets logged.
        writer_->write(unit.first);
        record(event);
    }
    reportLines_.clear();
}

void PhoneService::onIdleTick()
{
    // Not into a command the host is typing, nor into a reply.
    if (!silent_ && engine_.idle() && writer_->idle() && (profile_.chatterPercent == 0 || chatterDue(idleChatter_)))
        sendUnsolicited();
}

bool PhoneService::chatterDue(QRandomGenerator &draw)
{
    // bounded(100) yields 0 to 99, so 25 percent sends on draws 0 to 24; 0 never sends, 100
    // always.
    return profile_.chatterPercent > 0 && int(draw.bounded(100u)) < profile_.chatterPercent;
}

void PhoneService::endCallIfDue()
{
    // Counts across restarts; only the submission numbered CallEnd::submission gets the call-end
    // line and +WIND, written ahead of its delayed result.
    ++resultsAwaited_;
    if (profile_.callEnd.result.isEmpty() || resultsAwaited_ != profile_.callEnd.submission)
        return;
    for (const QByteArray &line : {profile_.callEnd.result, QByteArray("+WIND: 6,1")}) {
        AtEvent event;
        event.kind = AtEvent::Kind::Unsolicited;
        event.line = line;
        writer_->write(engine_.framed(line));
        record(event);
    }
}

void PhoneService::sendUnsolicited()
{
    AtEvent event;
    event.kind = AtEvent::Kind::Unsolicited;
    event.line = unsolicited_.next();
    writer_->write(engine_.framed(event.line));
    record(event);
}

void PhoneService::record(const AtEvent &original)
{
    // Masking works on a copy; aheadMask_ has state of its own, fed only these events, so it
    // cannot disturb the rx and tx masks.
    AtEvent event = original;
    // Typed ahead, a PIN would show in these: masked as the line's traffic is.
    if (event.kind == AtEvent::Kind::EarlyInput || event.kind == AtEvent::Kind::Aborted)
        event.line = aheadMask_.Feed(event.line);
    const TimedEvent timed{clock_.elapsed(), event, describeEvent(event)};
    timeline_.events += timed;
    emit report(timed.text);
    emit happened(timed);
}
