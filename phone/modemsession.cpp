#include "modemsession.h"

#include "seriallink.h"

TModemSession::TModemSession(TComPort *port, QObject *parent)
    : QObject(parent),
      port_(port),
      exchange_([port](const std::string &bytes) { port->WriteStr(bytes); },
                [this] { return TMillis(clock_.elapsed()); })
{
    clock_.start();
    timer_.setSingleShot(true);
    // The 50 ms before a PDU and the 10 ms between recipients are short;
    // a coarse timer could stretch them by 5 %, which is harmless, but a
    // precise one keeps the send as quick as the phone allows.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TModemSession::onTimer);
}

void TModemSession::SetTimes(const TExchangeTimes &times)
{
    exchange_.SetTimes(times);
}

void TModemSession::Received(const std::string &chunk)
{
    // A line half received on the previous link is no part of this one's.
    if (port_->OpenCount() != scannedLink_) {
        scanner_.Reset();
        scannedLink_ = port_->OpenCount();
    }
    std::vector<TPhoneReply> replies;
    scanner_.Feed(chunk, replies);
    if (!Sending()) {
        for (const TPhoneReply &r : replies)
            if (r.kind == TPhoneReply::TKind::Final && unanswered_ > 0)
                --unanswered_;
        return;
    }
    for (const TPhoneReply &r : replies)
        exchange_.OnReply(r);
    afterEvent();
}

void TModemSession::CommandWritten()
{
    if (unansweredLink_ != port_->OpenCount()) {
        unanswered_ = 0;
        unansweredLink_ = port_->OpenCount();
    }
    ++unanswered_;
}

void TModemSession::Send(std::vector<TSendStep> plan, TDone done)
{
    if (Sending())
        return;
    const bool needPduMode = pduModeLink_ != port_->OpenCount() || !port_->Connected();
    // Only commands on this link, still open, can still be answered.
    if (unansweredLink_ != port_->OpenCount() || !port_->Connected())
        unanswered_ = 0;
    exchange_.Start(std::move(plan), needPduMode, unanswered_);  // may throw: nothing under way then
    unanswered_ = 0;
    done_ = std::move(done);
    afterEvent();
}

TSendReport TModemSession::Abandon(const std::string &why)
{
    exchange_.Abandon(why);
    timer_.stop();
    done_ = nullptr;
    return exchange_.Report();
}

void TModemSession::onTimer()
{
    exchange_.OnTime();
    afterEvent();
}

void TModemSession::afterEvent()
{
    if (exchange_.PduModeSet())
        pduModeLink_ = port_->OpenCount();
    if (exchange_.Busy()) {
        const TMillis wait = exchange_.WakeAt() - clock_.elapsed();
        timer_.start(int(qBound(TMillis(0), wait, TMillis(24 * 3600 * 1000))));
        return;
    }
    timer_.stop();
    if (!done_)
        return;
    // Reported from the event loop: the report may open a modal box, and that
    // must not happen inside the receive handler that ended the send.
    TDone done = std::move(done_);
    done_ = nullptr;
    QTimer::singleShot(0, this, [done, report = exchange_.Report()] { done(report); });
}
