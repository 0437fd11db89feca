// The far end of a PtyPair answering as a phone in PDU mode does, at once:
// OK to AT+CMGF=0, "> " to AT+CMGS=<n>, "+CMGS: <mr>" and OK to the PDU's
// Ctrl-Z (or a chosen error for chosen messages). Everything the program
// wrote is kept, byte for byte, for the test to check.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMap>
#include <QThread>

#include "ptypair.h"

#include <termios.h>

class PromptingPhone {
public:
    explicit PromptingPhone(PtyPair &line) : line_(line) {}

    // The k-th PDU (1-based) is answered with this final instead of +CMGS.
    void refuse(int k, const QByteArray &final) { refusals_[k] = final; }
    // Every answer one byte at a time, with unsolicited lines around it.
    bool byteByByte = false;
    bool chatter = false;
    // After the first prompt the phone takes no byte for this long (output
    // towards it suspended, as a stuck USB modem does).
    int stallAfterPromptMs = 0;

    // Answers until pred(wire) holds or timeoutMs passes, running the event loop.
    template <class Pred>
    bool serveUntil(Pred pred, int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            if (stalled_ && stall_.hasExpired()) {
                ::tcflow(line_.slaveFd(), TCOON);
                stalled_ = false;
            }
            if (!stalled_)
                answer(line_.drain());
            if (pred(wire))
                return true;
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
    }
    // Answers for a while, whatever comes.
    void serveFor(int ms)
    {
        serveUntil([](const QByteArray &) { return false; }, ms);
    }

    QByteArray wire;  // every byte the program wrote
    int pdus = 0;     // PDUs received (Ctrl-Z)

private:
    void answer(const QByteArray &bytes)
    {
        for (char c : bytes) {
            wire += c;
            if (inPdu_) {
                if (c == '\x1a') {
                    inPdu_ = false;
                    ++pdus;
                    say(refusals_.contains(pdus) ? "\r\n" + refusals_[pdus] + "\r\n"
                                                 : "\r\n+CMGS: " + QByteArray::number(pdus) + "\r\n\r\nOK\r\n");
                } else if (c == '\x1b') {
                    inPdu_ = false;
                    say("\r\nOK\r\n");
                }
                continue;
            }
            if (c != '\r') {
                command_ += c;
                continue;
            }
            if (command_.startsWith("AT+CMGS=")) {
                inPdu_ = true;
                say("\r\n> ");
                if (stallAfterPromptMs > 0 && !stalledOnce_) {
                    ::tcflow(line_.slaveFd(), TCOOFF);
                    stall_ = QDeadlineTimer(stallAfterPromptMs);
                    stalled_ = stalledOnce_ = true;
                }
            } else if (!command_.isEmpty()) {
                say("\r\nOK\r\n");
            }
            command_.clear();
        }
    }

    void say(const QByteArray &answer)
    {
        const QByteArray bytes = chatter ? "\r\nRING\r\n" + answer + "\r\n+CMTI: \"SM\",1\r\n" : answer;
        line_.send(bytes, byteByByte);
    }

    PtyPair &line_;
    QByteArray command_;
    bool inPdu_ = false;
    QMap<int, QByteArray> refusals_;
    bool stalled_ = false, stalledOnce_ = false;
    QDeadlineTimer stall_;
};
