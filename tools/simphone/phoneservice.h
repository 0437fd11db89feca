// The simulated phone on its line: bytes from the pty go to the command
// engine; its replies go back through the chunked writer after the delays
// the profile gives (the engine runs deferred and this class keeps time);
// unsolicited lines are added here. Every event is reported as one line of
// text and kept, with the line traffic, in a timeline.
//
// Usable in-process: construct it with a profile (delays in ms) and a seed,
// open devicePath() from the program under test, run the event loop, then
// read timeline().
//
// A phone with a boot silence, boot lines or a SIM-busy time goes through
// them from the start and after each restart; the log (the traffic signal)
// shows every PIN and PUK as "****".
#pragma once

#include "atengine.h"
#include "phoneprofiles.h"
#include "phonetimeline.h"
#include "pinmask.h"
#include "unsolicitedlines.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRandomGenerator>

class ChunkedWriter;
class PtyLine;
class QTimer;

class PhoneService : public QObject {
    Q_OBJECT
public:
    explicit PhoneService(PhoneProfile profile = {}, quint32 seed = 1, QObject *parent = nullptr);

    bool isOpen() const;
    QString errorString() const;
    QString devicePath() const;
    const PhoneProfile &profile() const { return profile_; }

    // A message from the network: an SMS-DELIVER PDU (hex, centre part
    // first) into memory, with "+CMTI: "SM",<index>" once the line is idle if
    // the host asked for it (AT+CNMI=<mode>,1). The index, or 0 when the PDU
    // is not a whole SMS-DELIVER or the memory is full.
    // On a phone whose memories number from 0, -1 when not stored.
    int deliver(const QByteArray &pduHex);
    // The phone resets itself, as a module does without leaving the bus:
    // silence, the boot lines, the SIM busy, the state of power-on.
    void restart(const QString &reason = QStringLiteral("asked"));
    // Silent: starting, before the boot lines.
    bool silent() const { return silent_; }
    const Inbox &inbox() const { return engine_.inbox(); }

    const PhoneTimeline &timeline() const { return timeline_; }
    qint64 elapsedMs() const { return clock_.elapsed(); }  // the timeline's clock

signals:
    void report(const QString &line);   // commands and messages, for the console
    void traffic(const QString &line);  // raw bytes both ways, for the log
    void happened(const TimedEvent &event);

private:
    void onReceived(const QByteArray &bytes);
    // Arms the timer for the step the engine now waits on, or finishes it
    // at once when its delay is 0.
    void runSteps();
    void onStepDue();
    void sendOut(const AtOutput &out);
    // The +CMTI, +CDS, +CDSI and +CUSD lines due, when neither a command
    // nor a reply is under way and the phone is not starting.
    void announce();
    void onArrivalDue();
    void sendUnsolicited();
    // The profile's chance, drawn. Idle ticks draw from a generator of their
    // own, so where lines fall inside answers depends on the seed alone.
    bool chatterDue(QRandomGenerator &draw);
    // The end of a call, when the profile has one for this submission.
    void endCallIfDue();
    void onIdleTick();
    void record(const AtEvent &event);
    void recordState(const QString &detail);
    int delayFor(AtEngine::Step step);
    // The silence, the boot lines and the SIM-busy time, as from power-on.
    void beginStart();
    void onSilenceOver();
    // An answer that ends a command, counted for restartAfter.
    static bool endsCommand(const AtEvent &event);

    PhoneProfile profile_;
    QElapsedTimer clock_;
    PtyLine *line_;
    ChunkedWriter *writer_;
    AtEngine engine_;
    UnsolicitedLines unsolicited_;
    QRandomGenerator delays_;
    QRandomGenerator chatter_;
    QRandomGenerator idleChatter_;
    int resultsAwaited_ = 0;  // submissions that reached their Ctrl-Z
    QTimer *stepTimer_;
    QTimer *pendingResultTimer_;  // the unsolicited line while a result is pending
    QTimer *idleTimer_;
    QTimer *announceTimer_;  // retries +CMTI lines the line was busy for
    QTimer *arrivalTimer_;
    QList<QPair<QByteArray, int>> notices_;  // +CMTI memories and indexes the line was busy for
    // +CDS, +CDSI and +CUSD units the line was busy for: bytes, and the line for the log.
    QList<QPair<QByteArray, QByteArray>> reportLines_;
    int nextArrival_ = 0;
    int armedStep_ = -1;
    PhoneTimeline timeline_;
    QTimer *silenceTimer_;
    QTimer *simBusyTimer_;
    bool silent_ = false;
    int answered_ = 0;    // commands answered since the start
    int generation_ = 0;  // one more at each restart; what was due before it is dropped
    simphone::TPinMask rxMask_, txMask_, aheadMask_;
};
