// The modem session: the command exchanges that need the phone's answers,
// between the window and the serial layer. It reads every chunk the line
// delivers (the window hands them over as it shows them), recognises the
// phone's replies across any split, and drives the SMS submission exchange
// with a single-shot timer, so the event loop keeps running throughout: the
// longest the caller is held is one write of one PDU.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "replyscanner.h"
#include "sendexchange.h"
#include "sendplan.h"

class TComPort;

class TModemSession : public QObject {
    Q_OBJECT
public:
    explicit TModemSession(TComPort *port, QObject *parent = nullptr);

    // A chunk as read from the line, before any display filter.
    void Received(const std::string &chunk);
    // A command line the window wrote on its own; a send waits for its answer.
    void CommandWritten();

    bool Sending() const { return exchange_.Busy(); }

    // Runs the steps. When the first write, made here, fails, it throws and
    // nothing is under way; otherwise done runs from the event loop once the
    // send is over, with what became of each recipient.
    using TDone = std::function<void(const TSendReport &report)>;
    void Send(std::vector<TSendStep> plan, TDone done);

    // The link went away: a running send ends at once, without done; returns
    // what happened up to here.
    TSendReport Abandon(const std::string &why);

    const TExchangeTimes &Times() const { return exchange_.Times(); }
    // Shorter waits, for tests; only while no send runs.
    void SetTimes(const TExchangeTimes &times);

private:
    void onTimer();
    void afterEvent();

    TComPort *port_;
    QElapsedTimer clock_;
    QTimer timer_;
    TReplyScanner scanner_;
    TSendExchange exchange_;
    int scannedLink_ = -1;  // the link whose bytes the scanner holds
    int pduModeLink_ = -1;  // the link on which the phone was put in PDU mode
    int unanswered_ = 0;    // the window's command lines still without a final
    int unansweredLink_ = -1;
    TDone done_;
};
