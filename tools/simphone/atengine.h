// The command interpreter of the simulated handset: bytes from the line in,
// bytes for the line out, following V.250 framing with the 27.007 / 27.005
// commands a PC program uses to query a phone and submit SMS in PDU mode.
// Pure state, no I/O, so it can be driven byte by byte from a test.
#pragma once

#include "pdudecoder.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

struct PhoneProfile {
    QByteArray maker = "Simphone Devices";
    QByteArray model = "SP-100";
    QByteArray revision = "1.0";
    QByteArray imei = "353456789012348";  // fictitious, check digit valid
    QByteArray operatorName = "Simnet Mobile";
    QByteArray centre = "+15550100999";   // the stored message centre (+CSCA)
    int batteryPercent = 85;
};

struct AtEvent {
    enum class Kind {
        Command,           // one command line and its final result
        MessageSent,       // a PDU accepted, `sms` holds it
        MessageRejected,   // a PDU refused, `detail` says why
        MessageCancelled,  // ESC at the PDU prompt
    };
    Kind kind = Kind::Command;
    QByteArray line;    // the command line as typed, or the PDU text
    QByteArray result;  // the final result sent back, without framing
    QString detail;
    // For MessageSent: the centre the message goes through (from the PDU, or
    // the stored one when the PDU leaves it out), the message reference given.
    QString centre;
    int reference = 0;
    SubmitPdu sms;
};

struct AtOutput {
    QList<QByteArray> writes;  // each one reply unit, in order
    QList<AtEvent> events;
    QByteArray joined() const;
};

class AtEngine {
public:
    explicit AtEngine(PhoneProfile profile = {});

    // The time +CCLK reports; the machine's local clock unless replaced.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    AtOutput feed(const QByteArray &bytes);

    bool echo() const { return echo_; }
    bool textMode() const { return textMode_; }
    bool inCall() const { return inCall_; }
    bool awaitingPdu() const { return state_ == State::Pdu; }

private:
    enum class State { Command, Pdu };

    void onCommandByte(char c, AtOutput &out);
    void onPduByte(char c, AtOutput &out);
    void echoByte(char c);
    void reply(const QByteArray &bytes, AtOutput &out);
    void flushEcho(AtOutput &out);
    void runLine(const QByteArray &line, AtOutput &out);
    // Returns the final result; information lines go to `info`.
    QByteArray execute(const QByteArray &body, QList<QByteArray> &info);
    // Empty when the "> " prompt is due, else the error result to send.
    QByteArray startSubmit(const QByteArray &args);
    void finishSubmit(AtOutput &out);
    QByteArray clockText() const;

    PhoneProfile profile_;
    std::function<QDateTime()> clock_;
    State state_ = State::Command;
    QByteArray line_;
    QByteArray echoed_;  // typed bytes not yet handed out
    bool lineOverflow_ = false;
    bool lineJustEnded_ = false;  // a LF right after the CR belongs to it
    bool echo_ = true;
    bool textMode_ = false;
    bool inCall_ = false;
    int clip_ = 0, crc_ = 0;
    QByteArray cnmi_ = "0,0,0,0,0";
    QByteArray pdu_;
    bool pduOverflow_ = false;
    int announcedOctets_ = 0;
    int nextReference_ = 1;
};
