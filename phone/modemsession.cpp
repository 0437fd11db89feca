#include "modemsession.h"

#include "seriallink.h"


TModemSession::TModemSession(TComPort *port, QObject *parent)
    : QObject(parent),
      port_(port),
      driver_([port](const std::string &bytes) { port->WriteStr(bytes); },
              [this] { return TMillis(clock_.elapsed()); }),
      exchange_(driver_)
{
    clock_.start();
    timer_.setSingleShot(true);
    // The 50 ms before a PDU and the 10 ms between recipients are short;
    // a coarse timer could stretch them by 5 %, which is harmless, but a
    // precise one keeps the send as quick as the phone allows.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // from the event loop: what a caller's done throws must not go on into Qt
        try {
            onTimer();
        } catch (const std::exception &e) {
            qWarning("Modem session: %s", e.what());
        } catch (...) {
            qWarning("Modem session: unknown error");
        }
    });
    connect(port_, &TComPort::BytesArrived, this, &TModemSession::received);
    connect(port_, &TComPort::WriteFailed, this, &TModemSession::writeFailed);
    connect(port_, &TComPort::LinkFault, this, &TModemSession::linkFault);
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
    if (port_->OpenCount() == link_)
        return;
    driver_.NewLink();
    link_ = port_->OpenCount();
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
    const bool needPduMode = pduModeLink_ != port_->OpenCount() || !port_->Connected();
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
        pduModeLink_ = port_->OpenCount();
    const TMillis wake = driver_.WakeAt();
    if (wake >= 0)
        timer_.start(int(qBound(TMillis(0), wake - TMillis(clock_.elapsed()), TMillis(24 * 3600 * 1000))));
    else
        timer_.stop();
    if (exchange_.Busy() || !done_)
        return;
    // Reported from the event loop: the report may open a modal box, and that
    // must not happen inside the receive handler that ended the send.
    TDone done = std::move(done_);
    done_ = nullptr;
    QTimer::singleShot(0, this, [done, report = exchange_.Report()] { done(report); });
}
