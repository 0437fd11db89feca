#include "modemsession.h"

#include "seriallink.h"

#include <QTimer>


TModemSession::TModemSession(TComPort *port, QObject *parent)
    : QObject(parent),
      ownLine_(PortLine(*port)),
      ownClock_(std::make_unique<TSystemClock>()),
      line_(*ownLine_),
      clock_(*ownClock_),
      driver_([this](const std::string &bytes) { line_.Write(bytes); }, [this] { return clock_.Now(); }),
      exchange_(driver_)
{
    wire();
}

TModemSession::TModemSession(TModemLine &line, TModemClock &clock, QObject *parent)
    : QObject(parent),
      line_(line),
      clock_(clock),
      driver_([this](const std::string &bytes) { line_.Write(bytes); }, [this] { return clock_.Now(); }),
      exchange_(driver_)
{
    wire();
}

TModemSession::~TModemSession()
{
    line_.OnReceived = nullptr;
    line_.OnWriteFailed = nullptr;
    line_.OnLinkLost = nullptr;
}

void TModemSession::wire()
{
    timer_ = clock_.Timer([this] {
        // from the event loop: what a caller's done throws must not go on into Qt
        try {
            onTimer();
        } catch (const std::exception &e) {
            qWarning("Modem session: %s", e.what());
        } catch (...) {
            qWarning("Modem session: unknown error");
        }
    });
    driver_.OnWaiting = [this](TReadyWaitFor what) {
        if (OnWaiting)
            OnWaiting(what);
    };
    driver_.OnRestarted = [this] {
        pduModeLink_ = -1;
        exchange_.Restarted("the phone restarted");
        if (OnRestarted)
            OnRestarted();
    };
    line_.OnReceived = [this](const std::string &chunk) { received(chunk); };
    line_.OnWriteFailed = [this](const EComPort &error) { writeFailed(error); };
    line_.OnLinkLost = [this](const EComPort &error) { linkFault(error); };
}

void TModemSession::SetTimes(const TExchangeTimes &times)
{
    exchange_.SetTimes(times);
    driver_.SetForeignWait(times.earlierCommands);
}

// A line half received on the previous link, and commands written there,
// are no part of this one.
void TModemSession::followLink()
{
    if (line_.LinkCount() == link_)
        return;
    driver_.NewLink();
    link_ = line_.LinkCount();
}

void TModemSession::received(const std::string &chunk)
{
    followLink();
    driver_.Feed(chunk);
    afterEvent();
}

void TModemSession::CommandWritten()
{
    followLink();
    driver_.ForeignCommandWritten();
}

void TModemSession::Ask(TCommandRequest request)
{
    followLink();
    driver_.Queue(std::move(request));
    afterEvent();
}

void TModemSession::Send(std::vector<TSendStep> plan, TDone done)
{
    followLink();
    const bool needPduMode = pduModeLink_ != line_.LinkCount() || !line_.Connected();
    exchange_.Start(std::move(plan), needPduMode);  // may throw: nothing under way then
    done_ = std::move(done);
    afterEvent();
}

TSendReport TModemSession::Abandon(const std::string &why)
{
    done_ = nullptr;
    exchange_.Abandon(why);
    afterEvent();
    return exchange_.Report();
}

TSendReport TModemSession::AbandonNow(const std::string &why)
{
    driver_.CancelPrompt();
    done_ = nullptr;
    exchange_.Abandon(why);
    driver_.LinkLost(why);  // the commands besides a send's
    afterEvent();
    return exchange_.Report();
}

void TModemSession::writeFailed(const EComPort &error)
{
    const bool ours = driver_.WriteFailed(error.what());
    afterEvent();
    if (!ours && OnWriteFailed)
        OnWriteFailed(error);
}

void TModemSession::linkFault(const EComPort &error)
{
    // A send it cuts short is reported by whoever handles the loss (Abandon
    // returns its report), not as well by its done.
    done_ = nullptr;
    driver_.LinkLost(error.what());
    exchange_.Abandon(error.what());
    afterEvent();
    if (OnLinkLost)
        OnLinkLost(error);
}

void TModemSession::onTimer()
{
    driver_.OnTime();
    afterEvent();
}

void TModemSession::afterEvent()
{
    // Only while this send is under way or has just ended: the flag stays
    // set after it, when the link may already be another one.
    if (exchange_.PduModeSet() && (exchange_.Busy() || done_))
        pduModeLink_ = line_.LinkCount();
    const TMillis wake = driver_.WakeAt();
    if (wake >= 0)
        timer_->Start(qBound(TMillis(0), wake - clock_.Now(), TMillis(24 * 3600 * 1000)));
    else
        timer_->Stop();
    if (exchange_.Busy() || !done_)
        return;
    // Reported from the event loop: the report may open a modal box, and that
    // must not happen inside the receive handler that ended the send.
    TDone done = std::move(done_);
    done_ = nullptr;
    QTimer::singleShot(0, this, [done, report = exchange_.Report()] { done(report); });
}

void TModemSession::StartClean(TMillis ms, std::function<void()> done)
{
    followLink();
    driver_.AwaitEachEcho(true);
    driver_.WriteRaw("\x1b");
    driver_.Pause(ms, std::move(done));
    afterEvent();
}
