// The command interpreter of the simulated handset: bytes from the line in,
// bytes for the line out, following V.250 framing with the 27.007 / 27.005
// commands a PC program uses to query a phone and submit SMS.
// Pure state, no I/O and no clock, so it can be driven byte by byte from a test.
//
// A command runs from the CR ending its line until its final result code
// (or the "> " prompt) is handed out. By default that happens within the same
// feed(). Deferred, the engine holds the command and says which step is due
// (pendingStep()); whoever keeps time calls finish() when it is. Characters
// that arrive meanwhile are reported as EarlyInput and, unless the behaviour
// aborts on input, queued and run once the command has finished.
#pragma once

#include "atbehaviour.h"
#include "inbox.h"
#include "messagememories.h"
#include "networkstatus.h"
#include "pdudecoder.h"
#include "phoneidentity.h"
#include "simlock.h"
#include "statusreport.h"
#include "ussdsession.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

struct AtEvent {
    enum class Kind {
        Command,           // one command line and its final result
        MessageSent,       // a PDU accepted, `sms` holds it
        MessageRejected,   // a PDU (or text) refused, `detail` says why
        MessageCancelled,  // ESC at the prompt, or instead of a prompt that never came
        TextMessageSent,   // text mode: `sms.recipient` and `sms.text` as the phone took them
        Aborted,           // `line` arrived while `command` ran, which then had no effect
        EarlyInput,        // `line` arrived while `command` ran; `detail` says before what
        Unsolicited,       // a line the phone sent on its own, in `line`
        MessageStored,     // a message put into memory: `line` its PDU, `memory` and `index` where
                           // (no memory: not stored, `detail` says why), `command` where it came from
        State,             // the phone itself: started, restarted, SIM ready; `detail` says which
        Ignored,           // `line` arrived while the phone was starting and took nothing
    };
    Kind kind = Kind::Command;
    QByteArray line;     // the command line as typed, the PDU or text, or the input
    QByteArray result;   // the final result sent back, without framing; empty if none went out
    QByteArray command;  // Aborted, EarlyInput: the command line that was running
    QString detail;
    // For MessageSent and TextMessageSent: the centre the message goes
    // through (from the PDU, or the stored one), the message reference given.
    QString centre;
    int reference = 0;
    SubmitPdu sms;
    int index = 0;       // MessageStored
    QByteArray memory;  // MessageStored: "SM", "ME" or "SR"; empty when not stored
};

enum class AtWriteKind {
    Echo,    // characters typed, given back
    Prompt,  // "\r\n> " (or "\r\n>\r\n")
    Info,    // an information line of a reply, or one entry of a listing
    Final,   // a final result code
};

struct AtOutput {
    QList<QByteArray> writes;  // each one reply unit, in order
    QList<AtWriteKind> kinds;  // one for each of writes
    QList<AtEvent> events;
    void add(AtWriteKind kind, const QByteArray &bytes);
    QByteArray joined() const;
};

// A status report the network owes: due delayMs after the submission's
// result; the engine stamps its discharge time when it is routed.
struct PendingReport {
    int delayMs = 0;
    StatusReportFields fields;
};

class AtEngine {
public:
    enum class Step {
        None,          // nothing is due
        Reply,         // a command's reply
        Prompt,        // AT+CMGS: the "> " (or its error result)
        SubmitResult,  // after the Ctrl-Z: "+CMGS: <mr>" or "+CMS ERROR"
    };

    explicit AtEngine(PhoneIdentity identity = {}, AtBehaviour behaviour = {});

    // The time +CCLK reports; the machine's local clock unless replaced.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void setDeferred(bool deferred) { deferred_ = deferred; }

    AtOutput feed(const QByteArray &bytes);
    // Completes the running step and then runs whatever input waited for it.
    AtOutput finish();

    Step pendingStep() const { return step_; }
    // Changes each time a new step becomes due, so a timer knows its own.
    int stepNumber() const { return stepNumber_; }
    QByteArray runningCommand() const { return running_; }
    // Between a command's CR and its final result, also while no prompt comes.
    bool commandRunning() const;
    // Command state with nothing typed, running or waiting.
    bool idle() const;

    // A line framed as this phone frames its replies.
    QByteArray framed(const QByteArray &text) const;

    bool echo() const { return echo_; }
    bool textMode() const { return textMode_; }
    bool inCall() const { return inCall_; }
    bool awaitingPdu() const { return state_ == State::Pdu || state_ == State::Text; }
    // AT+CMGW, from its line to its result: a PDU into memory, not to the network.
    bool writing() const { return writing_; }

    // "SM", the memory AT+CPMS, AT+CMGL, AT+CMGR and AT+CMGD use unless
    // another one is selected; all of them in memories().
    Inbox &inbox() { return memories_.sm(); }
    const Inbox &inbox() const { return memories_.sm(); }
    simphone::TMemories &memories() { return memories_; }
    // A message arriving from the network: a checked SMS-DELIVER PDU (hex,
    // centre part first) into the receiving memory (<mem3>) as REC UNREAD.
    // `origin` names where it came from in the event. With AT+CNMI <mt> 1
    // its memory and index are also queued for a +CMTI.
    AtOutput receive(const QByteArray &pduHex, const QString &origin);
    // The memories and indexes waiting for their "+CMTI: "<mem>",<index>",
    // oldest first; takeAnnouncements() hands out the indexes alone.
    QList<QPair<QByteArray, int>> takeNotices();
    QList<int> takeAnnouncements();

    // The reports the submissions since the last call are owed.
    QList<PendingReport> takePendingReports();
    // A report from the network, routed as AT+CNMI <ds> says (TS 27.005
    // 3.4.1): 1 as "+CDS: <length>" and its PDU, 2 stored in "SR" with
    // "+CDSI: "SR",<index>", 0 nowhere.
    AtOutput routeReport(const StatusReportFields &fields);
    // The unsolicited units due for the reports, bytes as they go and the
    // line for the log, oldest first.
    QList<QPair<QByteArray, QByteArray>> takeReportLines();
    const Inbox &statusReports() const { return memories_.sr(); }

    // The lines owed some time after a reply (the network's answer to a
    // USSD code), each with its delay from the reply.
    QList<simphone::TDueLine> takeDueLines();

    // Starting and restarting. While the SIM is busy, SMS and SIM commands
    // get the behaviour's busy answer.
    void setSimBusy(bool busy) { simBusy_ = busy; }
    bool simBusy() const { return simBusy_; }
    const simphone::TSimLock &simLock() const { return simLock_; }
    // The boot lines to send now that the phone has started.
    QByteArrayList startLines() const;
    // Back to the state of power-on: echo, mode, AT+CNMI, the memory
    // selection, the PIN asked again; what was typed or running is lost,
    // the messages stay. The clock is the owner's.
    void restart();
    // AT+CFUN=<fun>,1 asked for a restart since the last call.
    bool takeRestartRequest();

private:
    QByteArray infoLine(const QByteArray &text) const;

    enum class State {
        Command,     // reading a command line
        Running,     // a command line waits for its reply or prompt
        Pdu,         // after the prompt in PDU mode
        Text,        // after the prompt in text mode
        Submitting,  // after the Ctrl-Z, the result is not out yet
        NoPrompt,    // AT+CMGS that gets no prompt; only ESC ends it
    };

    void consume(const QByteArray &bytes, AtOutput &out, bool replay);
    void onRunningByte(const QByteArray &bytes, int at, AtOutput &out, bool replay);
    void onCommandByte(char c, AtOutput &out);
    void onSubmitByte(char c, AtOutput &out);
    void echoByte(char c);
    void reply(AtWriteKind kind, const QByteArray &bytes, AtOutput &out);
    void flushEcho(AtOutput &out);
    void startStep(Step step);
    void finishInto(AtOutput &out);
    // "prompt" or "result": what the running command has not given yet.
    QString waitingFor() const;
    void noteEarly(char c, AtOutput &out);
    void abortRunning(const QByteArray &input, AtOutput &out);
    void cancelSubmit(const QString &detail, AtOutput &out);
    void runLine(const QByteArray &line, bool overflow, AtOutput &out);
    void sendReply(const QByteArray &line, const QList<QByteArray> &info, const QByteArray &result, AtOutput &out);
    // Returns the final result; information lines go to `info`.
    QByteArray execute(const QByteArray &body, QList<QByteArray> &info);
    // Empty when the "> " prompt is due, else the error result to send.
    QByteArray startSubmit(const QByteArray &args);
    void finishSubmit(AtOutput &out);
    void finishTextSubmit(AtOutput &out);
    QByteArray clockText() const;
    QByteArray executeStorage(const QByteArray &u, QList<QByteArray> &info);
    // The answer a command gets instead of running while the SIM is busy or
    // locked; empty when it runs.
    QByteArray simRefusal(const QByteArray &u);
    simphone::TNetworkStatus::Sim networkSim() const;
    QByteArray startWrite(const QByteArray &args);
    void finishWrite(AtOutput &out);
    QByteArray listing(const QList<StoredMessage> &messages, bool withIndex) const;
    void storeReceived(const QByteArray &pduHex, const QString &origin, AtOutput &out);

    PhoneIdentity identity_;
    AtBehaviour behaviour_;
    std::function<QDateTime()> clock_;
    bool deferred_ = false;
    State state_ = State::Command;
    Step step_ = Step::None;
    int stepNumber_ = 0;
    QByteArray running_;  // the command line now running, and AT+CMGS until its result
    bool runningOverflow_ = false;
    QByteArray queued_;   // input that arrived while a command ran
    QByteArray line_;
    QByteArray echoed_;  // typed bytes not yet handed out
    bool lineOverflow_ = false;
    bool lineJustEnded_ = false;  // a LF right after the CR belongs to it
    bool echo_ = true;
    bool textMode_ = false;
    bool inCall_ = false;
    int clip_ = 0, crc_ = 0;
    QByteArray cnmi_ = "0,0,0,0,0";
    QByteArray pdu_;  // the PDU digits, or the text in text mode
    bool pduOverflow_ = false;
    int announcedOctets_ = 0;
    bool writing_ = false;
    int writeStatus_ = 2;
    QByteArray textRecipient_;
    int submissions_ = 0;
    int nextReference_ = 1;
    simphone::TMemories memories_;
    QString replyDetail_;  // for the report of the command now answered
    QList<QPair<QByteArray, int>> notices_;
    int smsService_ = 0;
    int acksAwaited_ = 0;         // +CDS sent under <service> 1, not yet acknowledged
    QList<PendingReport> pendingReports_;
    QList<QPair<QByteArray, QByteArray>> reportLines_;
    QList<simphone::TDueLine> dueLines_;
    simphone::TSimLock simLock_;
    simphone::TUssdSession ussd_;
    simphone::TNetworkStatus network_;
    bool simBusy_ = false;
    bool restartRequested_ = false;
    int cfun_ = 1;  // AT+CFUN <fun>: 1 full, 0 and 4 off the network
};
