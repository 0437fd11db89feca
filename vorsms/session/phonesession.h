// The phone as one piece of vorsms work sees it: the modem session that owns
// the conversation, where the work's lines go, and how the work ends.
// Commands go through the session's one queue; an answer other than OK, no
// answer in time, or a link that goes away ends the work with status 1 and
// the reason said. The phone is either the work's own (TOwnPhone: a command
// run in this process opens the device) or the watch's, shared with the
// watch's own commands and other clients' work.
#pragma once

#include "commanddriver.h"
#include "console.h"
#include "modemsession.h"
#include "seriallink.h"

#include <functional>
#include <memory>
#include <string>

// The wait for one command's answer when --wait is not given.
constexpr int DefaultWaitSeconds = 10;
// How long a silent phone is tried when --ready-wait is not given.
constexpr int DefaultReadyWaitSeconds = 20;

class TPhoneSession {
public:
    // waitSeconds: per command, <= 0 for DefaultWaitSeconds. end runs once,
    // from the event loop, with the work's exit status.
    TPhoneSession(TModemSession &session, TConsole &console, int waitSeconds, std::function<void(int status)> end);
    TPhoneSession(const TPhoneSession &) = delete;
    TPhoneSession &operator=(const TPhoneSession &) = delete;

    // answered runs with the answer of a final OK; anything else ends the work.
    using TAnswered = std::function<void(const TCommandAnswer &answer)>;
    void Ask(const std::string &command, TAnswered answered);
    // answered runs with whatever the phone said; only a link that fails
    // ends the work. Neither runs once this object is gone.
    void AskAnyAnswer(const std::string &command, TAnswered answered);
    // As AskAnyAnswer, for a command that puts back what the work changed
    // (the memory selected before): asked also after an interruption.
    void AskToTidy(const std::string &command, TAnswered answered);
    // A command whose line carries a PIN or PUK (AT+CPIN="..."), answered
    // as AskAnyAnswer: the line is taken, never copied, and wiped once the
    // command is over (the driver's); what is said of it names shown
    // instead ("AT+CPIN=\"****\""). The caller builds the line with room
    // to spare (reserve) so that moving it moves its buffer.
    void AskSecret(std::string &&line, const std::string &shown, TAnswered answered);
    // A command of the work's is under way: asked, not yet answered.
    bool Asking() const { return asked_ > 0; }
    // From now on this work's commands go before those queued by the others
    // sharing the modem session (a watch's own reading before its clients').
    void GoAhead() { ahead_ = true; }

    // SIGINT or SIGTERM (signal), or a watch's client that asked so. The
    // first time, the command on the line ends as usual and its answer is
    // taken, but no other is asked (Ask and AskAnyAnswer end the work
    // instead), and the work ends once nothing of it is on the line. The
    // second time, it ends at once: the modem session gives up on every
    // command it has, anyone's (ESC first where the phone waits at the "> "
    // prompt), so the work on a phone shared with others (a watch's) is
    // interrupted once only. Either way the exit status is 128 + the first
    // signal.
    void Interrupt(int signal);
    // The first interruption's signal; 0 while there was none.
    int Interruption() const { return interruption_; }
    // Given up on at once with ESC written where the phone waited at the
    // prompt: the phone's answer to it is due.
    bool Escaped() const { return escaped_; }
    // A piece of work that stops its own way (a send: after the message on
    // the line) takes the interruption over: called with false the first
    // time (the work ends itself, through End), with true the second, just
    // before the session gives up on the rest and the work ends.
    std::function<void(bool atOnce)> OnInterrupt;

    // Before the work's first command on a port of its own: ESC (a phone
    // left at the prompt by a program killed there ends that PDU unsent), a
    // short quiet time in which what the phone still had to say (the late
    // result of a message sent before) is read and taken for nothing; then
    // then. Once the phone is seen to echo, every answer starts at its
    // command's own echo.
    void StartClean(std::function<void()> then);
    // After the clean start, and after a restart, the phone is waited for
    // where it is not ready (TReadyGate): silent, tried with AT once a
    // second for up to seconds (<= 0: DefaultReadyWaitSeconds); its SIM
    // busy, each such command asked again after a pause for up to 30 s.
    // What is waited for is said once each.
    void SetReadyWait(int seconds) { readyWait_ = seconds > 0 ? seconds : DefaultReadyWaitSeconds; }
    int ReadyWait() const { return readyWait_; }
    void Waiting(TReadyWaitFor what);

    // The phone restarted (a boot line once it had answered): the command of
    // the work's on the line has ended with it. A work that sets the phone
    // up again (the watch) takes it with OnRestart, and the answers of its
    // commands asked before it are dropped; any other work ends with 1, "the
    // phone restarted" said (a send says it in its report).
    std::function<void()> OnRestart;
    void Restarted();

    // The work is over with status (128 + the signal once interrupted):
    // once, after the current event, so what is said in it still comes
    // before the end. Later calls change nothing.
    void End(int status);
    bool Ending() const { return ending_; }

    // The phone has said nothing at all on the line since it was opened, not
    // even an echo: a command it leaves unanswered then finds no phone
    // there (NoPhoneText, exit 2) rather than one that failed to answer.
    // False for a phone whose line is not watched here (a watch's).
    bool Silent() const { return heard_ && !*heard_; }
    // The port as the user named it, for NoPhoneText and PinWantedText.
    const std::string &PortName() const { return port_; }
    void SetPortName(const std::string &name) { port_ = name; }
    // The bytes the port announces, from now on, tell Silent.
    void WatchLine(TComPort &port, const std::string &name);

    // The link went away (the commands under way have ended with it): by
    // default said, and the end with 1; a piece of work may take it over.
    std::function<void(const EComPort &error)> OnLinkLost;
    void LinkLost(const EComPort &error);

    // Expires with this object: for callbacks that may outlive it.
    std::weak_ptr<void> Alive() const { return alive_; }

    int WaitSeconds() const { return waitSeconds_; }
    TModemSession &Session() { return session_; }
    TConsole &Console() { return console_; }

private:
    TCommandRequest request(const std::string &command);
    // A command unanswered on a silent line ends the work with 2, said; true then.
    bool endedSilent(const TCommandAnswer &answer);
    // A command refused because the SIM wants its PIN ends the work with 2,
    // said with the command that enters it; true then.
    bool endedLocked(const TCommandAnswer &answer);
    // A command whose SIM stayed busy past the ready wait ends the work
    // with 2, said; true then. A command the restart ended of a work that
    // takes restarts is dropped; true then.
    bool endedUnready(const std::string &command, const TCommandAnswer &answer);
    // A command asked before the latest restart, of a work that takes
    // restarts: its answer belongs to a set-up that is gone, and is dropped.
    bool askedBefore(int generation) const;
    // Whether a command may go on the line now; false once interrupted,
    // the work ended instead.
    bool mayAsk();
    void askAny(const std::string &command, TAnswered answered);
    void askAny(TCommandRequest r, const std::string &shown, TAnswered answered);
    // After an answer of an interrupted work: its end once nothing of it is left.
    void answeredAfter();

    TModemSession &session_;
    TConsole &console_;
    int waitSeconds_;
    std::function<void(int status)> end_;
    bool ending_ = false;
    int asked_ = 0;         // commands asked and not yet answered
    bool ahead_ = false;    // GoAhead
    int interruption_ = 0;  // the first signal
    bool atOnce_ = false;   // the second came
    bool escaped_ = false;  // and ESC was written
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<bool> heard_;  // set by WatchLine
    std::string port_;
    int readyWait_ = DefaultReadyWaitSeconds;
    int restarts_ = 0;  // restarts heard
    bool saidSilent_ = false, saidBusy_ = false;  // what is waited for, said once
};

// The phone a command of this process opens itself: the link opened as the
// window opens it (115200 8N1), the session on it, standard output and
// error, and the end of the event loop as the end of the work (a moment
// after it where the work was given up on with ESC, for the phone's answer).
class TOwnPhone {
public:
    explicit TOwnPhone(int waitSeconds);

    // False, with the serial layer's error on standard error, when the device
    // cannot be opened. A port another process holds is refused, the holder
    // named, unless force: it is opened then, and that said.
    bool Open(const std::string &device, bool force = false);

    TPhoneSession &Phone() { return phone_; }
    TComPort &Port() { return port_; }
    // The lines the work has printed on standard output so far.
    int LinesOut() const { return console_.lines; }

private:
    void exit(int status);

    // Standard output and error, the lines of output counted.
    struct TCountedConsole : TConsole {
        void Out(const std::string &line) override;
        void Err(const std::string &line) override;
        int lines = 0;
    };

    TComPort port_;
    TModemSession session_;
    TCountedConsole console_;
    TPhoneSession phone_;
};

// Why the phone's answer to command is no use: "the phone answered AT+COPS?
// with +CME ERROR: 10 (SIM not inserted)", "no answer to AT+CCLK? within
// 10 s", the write or link error; empty for OK.
std::string AnswerProblem(const std::string &command, const TCommandAnswer &answer, int waitSeconds);

// The refusals of a command that needs the SIM while it waits for its PIN:
// +CME ERROR: 11 (SIM PIN required, TS 27.007 9.2), +CMS ERROR: 311 (TS
// 27.005 3.2.5).
bool WantsPin(const TFinalResult &final);
// "the SIM wants its PIN: vorsms pin --port /dev/ttyUSB0"
std::string PinWantedText(const std::string &port);

// "the phone is not ready: its SIM stayed busy for 30 s (AT+CMGF=0 was answered +CME ERROR: 14)"
std::string SimBusyText(const std::string &command, const TCommandAnswer &answer, TMillis busyMs);

// "no answer from the phone on /dev/ttyUSB0: is it on, and is this its port?"
std::string NoPhoneText(const std::string &port);
