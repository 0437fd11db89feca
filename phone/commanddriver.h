// One conversation with the phone: command lines one at a time, each waiting
// for its final result code (V.250 5.7: a character that arrives while a
// command runs may abort it), the others queued in order; a time-out per
// command; the "> " prompt of a command that takes a body after it (AT+CMGS,
// TS 27.005 3.5.1); and the unsolicited result codes, which never become part
// of an answer wherever they fall, each heard by those listening to its
// name. Which lines are which, the device's dialect says (dialects/). Plain
// C++, no Qt, no port: the caller gives the function that writes to the line
// and the clock, and feeds the bytes that arrive and the passing of time.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialects.h"
#include "readygate.h"
#include "replyscanner.h"
#include "secrettext.h"
#include "sendplan.h"
#include "subscription.h"
#include "unsolicitedcodes.h"

// How a command ended, and what the phone said to it.
struct TCommandAnswer {
    enum class TEnd {
        Final,        // the phone gave a final result code (see final)
        TimedOut,     // no final in time
        NoPrompt,     // no "> " in time; cancelled with ESC (final: the phone's answer to it, if any)
        WriteFailed,  // the line did not take what was written (see error)
        LinkLost,     // the link went away (see error)
        Restarted,    // the phone sent a boot line: it restarted (see error)
    };
    TEnd end = TEnd::Final;
    TFinalResult final;
    std::vector<std::string> information;  // the command's own lines, in order
    bool bodyWritten = false;              // a prompting command's body went out
    std::string error;
    std::exception_ptr writeError;  // WriteFailed: what the write threw

    bool Ok() const { return end == TEnd::Final && final.kind == TFinalResult::TKind::Ok; }
};

struct TCommandRequest {
    std::string line;         // without its CR: "AT+CMGF=0"
    TMillis timeout = 10000;  // to the final (a prompting command: from its body on)
    // A prompting command: body (the PDU and Ctrl-Z) goes after the prompt,
    // never sooner than bodyNotBefore after the command line; no prompt in
    // promptTimeout: ESC, and afterCancel for the phone's final.
    std::string body;
    TMillis promptTimeout = 10000;
    TMillis bodyNotBefore = 0;
    TMillis afterCancel = 2000;
    // An information line starting with this leaves only shortWait for the
    // final: "+CMGS:" proves the network took the message.
    std::string shortWaitAfter;
    TMillis shortWait = 0;
    std::function<void(const TCommandAnswer &answer)> done;
    // A prompting command's body has gone out (the message is on its way).
    std::function<void()> bodySent;
    // Goes before every queued command without it, after those with it (a
    // watch reading what the phone announced before the clients' next
    // command); the command on the line always ends first.
    bool ahead = false;
};

// An unsolicited result code, whole: with its PDU line for +CMT and +CDS.
struct TUnsolicited {
    std::string name;  // "+CMTI", "^RSSI", "NO CARRIER"
    std::string line;
    std::string pdu;   // the second line of a code that has one
};

class TCommandDriver {
public:
    // write puts bytes on the line and throws std::exception when it cannot;
    // clock gives a monotonic time in milliseconds.
    using TWrite = std::function<void(const std::string &bytes)>;
    using TClock = std::function<TMillis()>;
    // The dialect lives longer than the driver (those of dialects.h do).
    TCommandDriver(TWrite write, TClock clock, const TDialect &dialect = GenericDialect());
    TCommandDriver(TWrite write, TClock clock, const TDialect &&dialect) = delete;

    // From the next line on.
    void SetDialect(const TDialect &dialect);
    void SetDialect(const TDialect &&dialect) = delete;
    const TDialect &Dialect() const { return *dialect_; }

    // Queues the command; it is written at once when the line is free. Its
    // done runs once, when it has ended (inside this call only when the write
    // made here fails). done may queue further commands.
    void Queue(TCommandRequest request);
    // Keeps the line quiet for ms after what is queued before, then done.
    void Pause(TMillis ms, std::function<void()> done);

    // While holding() is true, only queued commands with ahead are started;
    // the others wait (the command on the line ends as usual). Resume once
    // it has turned false other than inside a command's done. None: nothing
    // is held.
    void HoldBack(std::function<bool()> holding) { holding_ = std::move(holding); }
    void Resume() { pump(); }

    // A command line someone else wrote (the window's buttons): nothing of
    // ours is written until its final came, or foreignWait has passed.
    void ForeignCommandWritten();
    void SetForeignWait(TMillis ms) { foreignWait_ = ms; }

    // Bytes as they came from the line, split anywhere.
    void Feed(std::string_view bytes);
    // A reply the scanner found (Feed calls it; tests may call it directly).
    void OnReply(const TPhoneReply &reply);
    // Time has passed; due at WakeAt() or later, harmless sooner.
    void OnTime();
    // When OnTime is next due, -1 when nothing waits.
    TMillis WakeAt() const;

    // The line failed to take bytes written earlier (a write time-out): the
    // command on the line ends with it. False when no command of ours was
    // on the line, so the failure is the caller's to report.
    bool WriteFailed(const std::string &why);
    // The link went away: every command ends with it, queued ones too.
    void LinkLost(const std::string &why);
    // A prompting command waiting for its "> ", or for its body's time: ESC
    // now, so the phone takes no body; the command ends as when its prompt
    // never came (NoPrompt, with the phone's answer to the ESC). False when
    // no command of ours was there.
    bool CancelPrompt();
    // A new link: a half line and the count of foreign commands are gone.
    void NewLink();

    // With on, once the phone is known to echo, every command's answer
    // starts at its own echo: what comes before it (the late answer of a
    // command another program gave) is never taken for it. While it is not
    // known yet, a final that comes before the command's echo is held a
    // short while: the echo after it makes it someone else's, no echo
    // (echo off) makes it the answer.
    void AwaitEachEcho(bool on) { awaitEachEcho_ = on; }
    // Bytes written outside any command (ESC at a session's start); false
    // when the line did not take them.
    bool WriteRaw(const std::string &bytes);

    // From now on, until the link ends: a phone silent since now has its
    // commands tried again after AT once a probe time (TReadyGate), a "SIM
    // busy" answer has its command asked again after a pause, and a boot
    // line once the phone has answered is a restart: the command on the
    // line ends with TEnd::Restarted, then OnRestarted runs. Off until
    // called (the window's conversation stays as it was).
    void AwaitReady(const TReadyTimes &times);
    // Once for each time a command is held back for what the phone is waited for.
    std::function<void(TReadyWaitFor what)> OnWaiting;
    std::function<void()> OnRestarted;
    // The phone has said nothing at all since AwaitReady.
    bool ReadySilent() const { return gate_.Silent(); }

    // Nothing of ours on the line or queued.
    bool Idle() const { return !current_ && queue_.empty(); }

    // The unsolicited result code of this name ("+CMTI", "^RSSI", "NO
    // CARRIER"), each time it comes, until the subscription ends; a code the
    // dialect passes over is heard by no one.
    using TListener = std::function<void(const TUnsolicited &code)>;
    [[nodiscard]] TSubscription Listen(const std::string &name, TListener listener);
    // Every unsolicited result code the dialect routes, whatever its name.
    [[nodiscard]] TSubscription ListenToAll(TListener listener);
    // A final result code that ends no command, ours or someone else's: a
    // network's late refusal after the OK (+CME ERROR: 132 after AT+CUSD),
    // heard until the subscription ends.
    using TFinalListener = std::function<void(const TFinalResult &final)>;
    [[nodiscard]] TSubscription ListenToStrayFinals(TFinalListener listener);

private:
    enum class TState {
        Idle,       // nothing of ours on the line
        Foreign,    // waiting for the finals of foreign commands
        Pausing,    // a pause item holds the line
        Answer,     // command written, its final awaited
        Prompt,     // prompting command written, "> " awaited
        BodyDelay,  // prompt seen, body due at deadline_
        Cancel,     // ESC written after a missing prompt
        Held,       // a final before the echo, held until deadline_ (AwaitEachEcho)
    };
    struct TItem {
        TCommandRequest request;
        bool pause = false;
        TMillis pauseMs = 0;
        std::function<void()> paused;
        bool probe = false;  // AT asked for the ready wait, nobody's answer
        bool writtenSilent = false;  // while the phone had said nothing (TReadyGate)

        TItem() = default;
        TItem(TItem &&) = default;
        TItem &operator=(TItem &&) = default;
        // The line may carry a PIN (AT+CPIN="..."): nothing of it is left
        // in memory once the command is over.
        ~TItem() { WipeText(request.line); }
    };

    void pump();
    void startHead();
    void writeBody();
    void end(TCommandAnswer::TEnd how);
    void failWrite(const std::string &why, std::exception_ptr error);
    bool write(const std::string &bytes);
    void dispatch(const TUnsolicited &code);
    // The command on the line, ended how, goes back to the queue for the
    // ready wait (after AT, or after a pause); true then.
    bool heldForReady(TCommandAnswer::TEnd how);
    void restarted();
    void takeLine(const TPhoneReply &reply);
    void takeFinal(const TFinalResult &final);

    TWrite write_;
    TClock clock_;
    TReplyScanner scanner_;  // reads as dialect_ says
    std::deque<TItem> queue_;
    std::unique_ptr<TItem> current_;
    TCommandAnswer answer_;
    TState state_ = TState::Idle;
    TMillis deadline_ = -1;
    TMillis commandAt_ = 0;
    int foreign_ = 0;
    TMillis foreignWait_ = 3000;
    TMillis foreignUntil_ = -1;
    bool pumping_ = false;
    std::function<bool()> holding_;  // HoldBack
    // A command we gave up on may still answer, and its late lines must not
    // become the next command's. With echo on (the last command's line came
    // back), the next command's answer starts after its own echo; without,
    // the next waits for the late final as for a foreign command.
    bool echoOn_ = false;     // the phone echoes command lines
    bool echoSeen_ = false;   // the command on the line has been echoed
    bool resync_ = false;     // the previous command was given up on
    bool awaitEcho_ = false;  // drop what comes before this command's echo
    bool awaitEachEcho_ = false;  // every command's answer starts at its echo, echo on
    bool echoKnown_ = false;      // a command has shown whether the phone echoes
    TCommandAnswer held_;         // in Held: the answer up to the final before the echo
    const TDialect *dialect_;
    bool awaitingPdu_ = false;  // a +CMT / +CDS header came, its PDU line is next
    bool pendingHeard_ = false;  // and listeners hear it with the PDU
    TUnsolicited pending_;
    TSubscribers<void(const TUnsolicited &)> listeners_;
    TSubscribers<void(const TFinalResult &)> strayFinals_;
    TReadyGate gate_;
};
