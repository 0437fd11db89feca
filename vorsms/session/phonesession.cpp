/*
 * Wraps the modem session's command queue for one piece of work. Each ask is counted in asked_,
 * and its callback does several things in turn. It drops the answer once this object is gone or a
 * restart has made the answer stale. It ends the work on a silent line, a SIM busy too long or,
 * for Ask, a PIN refusal or any other problem. Otherwise it runs the caller's callback. A first
 * interruption stops new commands and ends the work once nothing is asked, while a second gives up
 * on everything at once. TOwnPhone adds an opened port, a console that counts lines and an exit
 * through QCoreApplication, delayed after an ESC.
 */
#include "phonesession.h"

#include "phoneerrors.h"
#include "portholders.h"
#include "secrettext.h"

#include <cstring>
#include <strings.h>

#include <QCoreApplication>
#include <QTimer>

TPhoneSession::TPhoneSession(TModemSession &session, TConsole &console, int waitSeconds,
                             std::function<void(int status)> end)
    : session_(session), console_(console), waitSeconds_(waitSeconds > 0 ? waitSeconds : DefaultWaitSeconds),
      end_(std::move(end))
{
}

void TPhoneSession::End(int status)
{
    // Only the first call counts: End(2) followed by End(1) still exits with 2.
    if (ending_)
        return;
    ending_ = true;
    // An interruption overrides the status passed, so SIGINT (2) gives 130.
    if (interruption_)
        status = 128 + interruption_;
    // The zero timer lets lines said in the current event come out first, and the weak pointer
    // drops the call if this object is destroyed before the timer fires.
    QTimer::singleShot(0, QCoreApplication::instance(), [alive = std::weak_ptr<bool>(alive_), this, status] {
        if (alive.lock())
            end_(status);
    });
}

void TPhoneSession::Interrupt(int signal)
{
    // Nothing is left to do once ending has begun or after the second signal.
    if (ending_ || atOnce_)
        return;
    if (!interruption_) {
        interruption_ = signal;
        // A work that takes interruptions over decides for itself. Otherwise, with nothing asked
        // the work ends now; with a command on the line, answeredAfter ends it once that command
        // has answered.
        if (OnInterrupt)
            OnInterrupt(false);
        else if (asked_ == 0)
            End(128 + interruption_);
        return;
    }
    atOnce_ = true;
    // escaped_ records whether ESC was written, which TOwnPhone::exit reads to wait for the
    // phone's answer.
    escaped_ = session_.CancelPrompt();  // before the work's own, which may give up on it
    if (OnInterrupt)
        OnInterrupt(true);
    session_.AbandonNow("interrupted");
    End(128 + interruption_);
}

bool TPhoneSession::mayAsk()
{
    if (!interruption_)
        return true;
    // Once interrupted, asking ends the work instead, with 128 plus the signal.
    End(128 + interruption_);
    return false;
}

void TPhoneSession::answeredAfter()
{
    // Only a work without OnInterrupt ends here, and only when its last command has answered.
    if (interruption_ && !OnInterrupt && asked_ == 0)
        End(128 + interruption_);
}

void TPhoneSession::LinkLost(const EComPort &error)
{
    if (OnLinkLost) {
        OnLinkLost(error);
        return;
    }
    console_.Complain(error.what());
    End(1);
}

void TPhoneSession::WatchLine(TComPort &port, const std::string &name)
{
    port_ = name;
    // Each watched line gets a fresh flag; the connection keeps its own copy and sets it on the
    // first non-empty chunk.
    heard_ = std::make_shared<bool>(false);
    QObject::connect(&port, &TComPort::BytesArrived, [heard = heard_](const std::string &chunk) {
        if (!chunk.empty())
            *heard = true;
    });
}

bool TPhoneSession::endedSilent(const TCommandAnswer &answer)
{
    // Only a timeout on a line that has never sent a byte counts as no phone being there.
    if (answer.end != TCommandAnswer::TEnd::TimedOut || !Silent())
        return false;
    console_.Complain(NoPhoneText(port_));
    End(2);
    return true;
}

bool TPhoneSession::endedUnready(const std::string &command, const TCommandAnswer &answer)
{
    // For a work that takes restarts, the command ended by the restart is dropped; OnRestart sets
    // things up again.
    if (answer.end == TCommandAnswer::TEnd::Restarted && OnRestart)
        return true;
    if (answer.end != TCommandAnswer::TEnd::Final || !IsSimBusy(answer.final))
        return false;
    console_.Complain(SimBusyText(command, answer, TReadyTimes{}.simBusy));
    End(2);
    return true;
}

void TPhoneSession::Waiting(TReadyWaitFor what)
{
    // Each kind of wait is said once until the next restart resets both flags.
    bool &said = what == TReadyWaitFor::Sim ? saidBusy_ : saidSilent_;
    if (said)
        return;
    said = true;
    console_.Complain(std::string("waiting for the phone to be ready (") +
                      (what == TReadyWaitFor::Sim ? "SIM busy" : "silent so far") + ")");
}

bool TPhoneSession::askedBefore(int generation) const
{
    // Without OnRestart no answer is ever dropped as stale. With it, a command asked at restart
    // count 1 that answers after the count reached 2 is dropped.
    return OnRestart && generation != restarts_;
}

void TPhoneSession::Restarted()
{
    saidSilent_ = saidBusy_ = false;
    ++restarts_;
    if (OnRestart) {
        OnRestart();
        return;
    }
    // A command of the work's that was on the line has said it already, a
    // send says it with what became of each message.
    if (ending_ || session_.SendUnreported())
        return;
    console_.Complain("the phone restarted");
    End(1);
}

bool TPhoneSession::endedLocked(const TCommandAnswer &answer)
{
    if (answer.end != TCommandAnswer::TEnd::Final || !WantsPin(answer.final))
        return false;
    console_.Complain(PinWantedText(port_));
    End(2);
    return true;
}

TCommandRequest TPhoneSession::request(const std::string &command)
{
    TCommandRequest r;
    r.line = command;
    // Seconds become milliseconds, so 10 gives 10000.
    r.timeout = TMillis(waitSeconds_) * 1000;
    // ahead_ is copied into each request when it is asked, so GoAhead affects only later commands.
    r.ahead = ahead_;
    return r;
}

void TPhoneSession::Ask(const std::string &command, TAnswered answered)
{
    if (!mayAsk())
        return;
    TCommandRequest r = request(command);
    ++asked_;
    r.done = [this, alive = std::weak_ptr<bool>(alive_), generation = restarts_, command, answered = std::move(answered)](
                 const TCommandAnswer &a) {
        if (!alive.lock() || endedSilent(a))
            return;
        --asked_;
        // A stale answer is neither passed on nor allowed to end the work.
        if (askedBefore(generation))
            return;
        if (endedLocked(a) || endedUnready(command, a))
            return;
        // Anything but a final OK is a problem here, and the work ends with status 1.
        const std::string problem = AnswerProblem(command, a, waitSeconds_);
        if (!problem.empty()) {
            if (a.end != TCommandAnswer::TEnd::LinkLost)  // LinkLost says that
                console_.Complain(problem);
            End(1);
            return;
        }
        answered(a);
        // answered may have destroyed this object, so alive is checked again before answeredAfter
        // reads members.
        if (alive.lock())
            answeredAfter();
    };
    session_.Ask(std::move(r));
}

void TPhoneSession::AskAnyAnswer(const std::string &command, TAnswered answered)
{
    if (mayAsk())
        askAny(command, std::move(answered));
}

void TPhoneSession::AskToTidy(const std::string &command, TAnswered answered)
{
    // There is no mayAsk here, so tidying commands still go out after a first interruption.
    askAny(command, std::move(answered));
}

void TPhoneSession::AskSecret(std::string &&line, const std::string &shown, TAnswered answered)
{
    if (!mayAsk()) {
        // The line is wiped even when nothing is asked, so the PIN does not linger in the caller's
        // buffer.
        WipeText(line);
        return;
    }
    // The request is built around an empty command and then given the line by move, so the secret
    // is never copied into a second string.
    TCommandRequest r = request(std::string());
    r.line = std::move(line);
    WipeText(line);  // what a move of a short text leaves behind
    askAny(std::move(r), shown, std::move(answered));
}

void TPhoneSession::askAny(const std::string &command, TAnswered answered)
{
    // With no secret in the line, the command is shown as written.
    askAny(request(command), command, std::move(answered));
}

// shown names the command in what is said of it (the line may carry a PIN).
void TPhoneSession::askAny(TCommandRequest r, const std::string &shown, TAnswered answered)
{
    ++asked_;
    r.done = [this, alive = std::weak_ptr<bool>(alive_), generation = restarts_, shown, answered = std::move(answered)](
                 const TCommandAnswer &a) {
        if (!alive.lock() || endedSilent(a))
            return;
        --asked_;
        if (askedBefore(generation))
            return;
        // Unlike Ask, any final result, a PIN refusal or an error included, goes to answered; only
        // a non-final end stops the work.
        if (endedUnready(shown, a))
            return;
        if (a.end == TCommandAnswer::TEnd::Final) {
            answered(a);
            if (alive.lock())
                answeredAfter();
            return;
        }
        if (a.end != TCommandAnswer::TEnd::LinkLost)  // LinkLost says that
            console_.Complain(AnswerProblem(shown, a, waitSeconds_));
        End(1);
    };
    session_.Ask(std::move(r));
}

namespace {

// A phone answers ESC at its prompt at once: the time given to that answer
// before the port is closed, so it is read and dropped here rather than left
// on the line for the next program.
constexpr int EscapeAnswerMs = 300;

}  // namespace

void TPhoneSession::StartClean(std::function<void()> then)
{
    // Long enough for an ESC's answer, short beside a command's wait.
    constexpr TMillis Quiet = 300;
    // What the phone says in the quiet time shows it is there.
    TReadyTimes times;
    // Seconds become milliseconds, so the default of 20 gives 20000 ms of silence tried.
    times.silence = TMillis(readyWait_) * 1000;
    session_.AwaitReady(times);
    session_.StartClean(Quiet, [alive = std::weak_ptr<bool>(alive_), then = std::move(then)] {
        // then is dropped if this object is gone by the time the quiet time ends.
        if (alive.lock())
            then();
    });
}

void TOwnPhone::TCountedConsole::Out(const std::string &line)
{
    // Only standard output is counted, for LinesOut; lines sent to standard error are not.
    ++lines;
    StdConsole().Out(line);
}

void TOwnPhone::TCountedConsole::Err(const std::string &line)
{
    StdConsole().Err(line);
}

TOwnPhone::TOwnPhone(int waitSeconds)
    : session_(&port_), phone_(session_, console_, waitSeconds, [this](int status) { exit(status); })
{
    session_.OnLinkLost = [this](const EComPort &error) { phone_.LinkLost(error); };
    session_.OnWaiting = [this](TReadyWaitFor what) { phone_.Waiting(what); };
    session_.OnRestarted = [this] { phone_.Restarted(); };
    session_.OnWriteFailed = [this](const EComPort &error) {
        phone_.Console().Complain(error.what());
        phone_.End(1);
    };
}

void TOwnPhone::exit(int status)
{
    // After an ESC, exit waits EscapeAnswerMs (300 ms) so the phone's answer is read before the
    // event loop ends.
    if (phone_.Escaped())
        QTimer::singleShot(EscapeAnswerMs, QCoreApplication::instance(), [status] { QCoreApplication::exit(status); });
    else
        QCoreApplication::exit(status);
}

bool TOwnPhone::Open(const std::string &device, bool force)
{
    port_.SetBaudRate(br115200);
    port_.SetOpenHeld(force);
    if (force) {
        // With force, any holders found are only named; the open goes ahead regardless.
        const std::vector<PortHolders::THolder> holders = PortHolders::HeldPastTheSystem(TComPort::DeviceOf(device));
        if (!holders.empty())
            Complain("--force: opening " + device + " though " + PortHolders::HoldersText(holders) + " holds it");
    }
    try {
        port_.SetPort(device);
        port_.Open();
    } catch (const EPortHeld &e) {
        Complain(std::string(e.what()) + "; --force opens it all the same");
        return false;
    } catch (const EComPort &e) {
        Complain(e.what());
        return false;
    }
    // The line is watched only after a successful open, so Silent reflects bytes from this port
    // onward.
    phone_.WatchLine(port_, device);
    return true;
}

namespace {

// The command as an error names it: never the codes of AT+CPIN=, AT+CPWD=
// or AT+CLCK= (TS 27.007 8.3, 8.4, 8.5).
std::string shownCommand(const std::string &command)
{
    // The prefix is compared case-insensitively: "at+cpin=1234" takes the first 7 characters of
    // "AT+CPIN=" and is shown as AT+CPIN="****".
    for (const char *secret : {"AT+CPIN=", "AT+CPWD=", "AT+CLCK="})
        if (command.size() >= std::strlen(secret) &&
            strncasecmp(command.c_str(), secret, std::strlen(secret)) == 0)
            return std::string(secret, std::strlen(secret) - 1) + "=\"****\"";
    return command;
}

}  // namespace

bool WantsPin(const TFinalResult &final)
{
    using K = TFinalResult::TKind;
    return (final.kind == K::CmeError && final.code == 11) || (final.kind == K::CmsError && final.code == 311);
}

std::string PinWantedText(const std::string &port)
{
    // An unknown port gives the placeholder DEV in the hint.
    return "the SIM wants its PIN: vorsms pin --port " + (port.empty() ? std::string("DEV") : port);
}

std::string AnswerProblem(const std::string &shownAs, const TCommandAnswer &answer, int waitSeconds)
{
    using E = TCommandAnswer::TEnd;
    // Secret codes are hidden before the command appears in any problem text.
    const std::string command = shownCommand(shownAs);
    switch (answer.end) {
    case E::Final:
        if (answer.Ok())
            return std::string();
        return "the phone answered " + command + " with " + DescribeFinalResult(answer.final);
    case E::TimedOut:
    case E::NoPrompt:
        // A missing "> " prompt is worded as the same timeout.
        return "no answer to " + command + " within " + std::to_string(waitSeconds) + " s";
    case E::WriteFailed:
        return "cannot write " + command + ": " + answer.error;
    case E::LinkLost:
        return answer.error;
    case E::Restarted:
        return "the phone restarted during " + command;
    }
    // This is reached only for an end value the switch does not list.
    return std::string();
}

std::string SimBusyText(const std::string &command, const TCommandAnswer &answer, TMillis busyMs)
{
    // busyMs is given in whole seconds, rounded down, so 30000 gives 30.
    return "the phone is not ready: its SIM stayed busy for " + std::to_string(busyMs / 1000) + " s (" +
           shownCommand(command) + " was answered " + DescribeFinalResult(answer.final) + ")";
}

std::string NoPhoneText(const std::string &port)
{
    return "no answer from the phone on " + port + ": is it on, and is this its port?";
}
