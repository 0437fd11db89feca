// The modem session: the one owner of the conversation with the phone. It
// listens to every chunk the serial layer announces, runs the command driver
// over them and over the passing of time (one single-shot timer, armed only
// while something waits), and offers the exchanges both programs use: a
// command and its answer, the SMS submission, the unsolicited result codes,
// all read in the device's one dialect.
// Nothing here blocks: writes go to the serial layer's buffer.
//
// The line and the clock are the session's seams: both programs run it over
// the serial port and the system's clock; a test gives a scripted line and
// a clock it moves on by hand.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commanddriver.h"
#include "modemclock.h"
#include "modemline.h"
#include "sendexchange.h"
#include "sendplan.h"

class TComPort;
class EComPort;

class TModemSession : public QObject {
    Q_OBJECT
public:
    explicit TModemSession(TComPort *port, QObject *parent = nullptr);
    // Over another line and clock; both outlive the session.
    TModemSession(TModemLine &line, TModemClock &clock, QObject *parent = nullptr);
    ~TModemSession() override;

    // A command line the window wrote on its own: the session's own commands
    // wait for its final result code.
    void CommandWritten();

    // A command through the queue; its done runs once it has ended (from the
    // receive handling or the timer, or inside this call when the write made
    // here fails).
    void Ask(TCommandRequest request);

    bool Sending() const { return exchange_.Busy(); }
    // A send runs, or has ended and its done has not run yet.
    bool SendUnreported() const { return exchange_.Busy() || done_ != nullptr; }

    // Commands without ahead wait while holding() is true
    // (TCommandDriver::HoldBack); Resume once it is no longer.
    void HoldBack(std::function<bool()> holding) { driver_.HoldBack(std::move(holding)); }
    void Resume()
    {
        driver_.Resume();
        afterEvent();
    }

    // Runs the steps. When the first write, made here, fails, it throws and
    // nothing is under way; otherwise done runs from the event loop once the
    // send is over, with what became of each recipient. Throws
    // std::logic_error while a send is under way.
    using TDone = std::function<void(const TSendReport &report)>;
    void Send(std::vector<TSendStep> plan, TDone done);

    // The message of this entry of the report has gone to the phone.
    // This entry's AT+CMGS is about to be queued: nothing of it is written
    // yet; a reason returned stops the send there.
    void OnSubmitting(std::function<std::string(std::size_t recipient)> submitting)
    {
        exchange_.OnSubmitting = std::move(submitting);
    }

    void OnUnderway(std::function<void(std::size_t recipient)> underway)
    {
        exchange_.OnUnderway = std::move(underway);
    }

    // The phone's answer for this entry of the report is in.
    void OnSettled(std::function<void(std::size_t recipient, const TSubmitOutcome &outcome)> settled)
    {
        exchange_.OnSettled = std::move(settled);
    }

    // The link went away: a running send ends at once, without done; returns
    // what happened up to here.
    TSendReport Abandon(const std::string &why);

    // Gives up on everything of ours at once (an interruption that cannot
    // wait): ESC first where the phone waits to take a body, then every
    // command, queued ones too, and a running send end as with a lost link
    // (why), the send without done. Returns what the send did up to here.
    TSendReport AbandonNow(const std::string &why);

    // ESC where a prompting command waits for the "> " or its body's time
    // (TCommandDriver::CancelPrompt); false when none was there.
    bool CancelPrompt()
    {
        const bool cancelled = driver_.CancelPrompt();
        afterEvent();
        return cancelled;
    }

    // A running send writes no message past the first count entries of its
    // report, and ends once those are settled (TSendReport::TEnd::Stopped).
    void StopSendingAfter(std::size_t count)
    {
        exchange_.StopAfter(count);
        afterEvent();
    }
    // The entry of the running send's report whose message went to the phone
    // last; -1 before the first.
    int LastSentEntry() const { return exchange_.LastWritten(); }

    // A session's clean start, before its first command: ESC written (a
    // phone left at the "> " prompt ends that PDU unsent), then ms of quiet
    // in which what the phone still had to say is read and not taken for
    // anything; then done. From then on, with echo on, every answer starts
    // at its command's echo.
    void StartClean(TMillis ms, std::function<void()> done);

    // The ready wait and restarts, from now on (TCommandDriver::AwaitReady):
    // OnWaiting each time a command is held back for the phone, and on a
    // restart, after the command on the line has ended, the send under way
    // ended (its done runs, with the message on the line as not known to
    // be sent), PDU mode taken as gone, then OnRestarted.
    void AwaitReady(const TReadyTimes &times)
    {
        followLink();
        driver_.AwaitReady(times);
        afterEvent();
    }
    std::function<void(TReadyWaitFor what)> OnWaiting;
    std::function<void()> OnRestarted;
    bool ReadySilent() const { return driver_.ReadySilent(); }

    // The unsolicited result code of this name ("+CMTI", "+CDS") each time
    // the phone sends it, until the subscription ends; ListenToAll: every
    // one the dialect routes.
    [[nodiscard]] TSubscription Listen(const std::string &name, TCommandDriver::TListener listener)
    {
        return driver_.Listen(name, std::move(listener));
    }
    [[nodiscard]] TSubscription ListenToAll(TCommandDriver::TListener listener)
    {
        return driver_.ListenToAll(std::move(listener));
    }
    // A final result code that ends no command (TCommandDriver's).
    [[nodiscard]] TSubscription ListenToStrayFinals(TCommandDriver::TFinalListener listener)
    {
        return driver_.ListenToStrayFinals(std::move(listener));
    }

    // How the phone's lines are read: the generic dialect until another is
    // given (one of dialects.h, or any that lives longer than the session).
    void SetDialect(const TDialect &dialect) { driver_.SetDialect(dialect); }
    void SetDialect(const TDialect &&dialect) = delete;
    const TDialect &Dialect() const { return driver_.Dialect(); }

    // A write the line did not take while no command of the session's was on
    // it (the window's own command lines).
    std::function<void(const EComPort &error)> OnWriteFailed;
    // The link went away; the commands under way have ended with it.
    std::function<void(const EComPort &error)> OnLinkLost;

    const TExchangeTimes &Times() const { return exchange_.Times(); }
    // Other waits (tests, vorsms --wait); only while no send runs.
    void SetTimes(const TExchangeTimes &times);

    // The time the session keeps, for other waits that go with its own.
    TModemClock &Clock() { return clock_; }

private:
    void wire();
    void received(const std::string &chunk);
    void writeFailed(const EComPort &error);
    void linkFault(const EComPort &error);
    void followLink();
    void onTimer();
    void afterEvent();

    std::unique_ptr<TModemLine> ownLine_;    // the port's, made here
    std::unique_ptr<TModemClock> ownClock_;  // the system's, made here
    TModemLine &line_;
    TModemClock &clock_;
    std::unique_ptr<TClockTimer> timer_;
    TCommandDriver driver_;
    TSendExchange exchange_;
    int link_ = -1;         // the link whose bytes the driver holds
    int pduModeLink_ = -1;  // the link on which the phone was put in PDU mode
    TDone done_;
};
