// How the simulated phone behaves on its line, and the named sets of manners
// a test or a person picks with --profile. The values of each profile, and
// why, are in phoneprofiles.cpp; `simphone --help` prints the same summary.
#pragma once

#include "atbehaviour.h"
#include "inboxfile.h"
#include "phoneidentity.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <optional>

// A delay drawn anew each time from [minMs, maxMs].
struct DelayRange {
    int minMs = 0;
    int maxMs = 0;
    static DelayRange fixed(int ms) { return {ms, ms}; }
    int draw(QRandomGenerator &random) const;
};

// A voice call that ends while a submission's result is awaited: after the
// PDU's Ctrl-Z, before "+CMGS: <mr>", the phone reports the end of the call
// (V.250: NO CARRIER, BUSY, NO ANSWER) and a Wavecom-style "+WIND: 6,1".
struct CallEnd {
    QByteArray result;   // empty: no call ends
    int submission = 1;  // the AT+CMGS, counted from 1, whose result it precedes
    static QStringList kinds();  // no-carrier, busy, no-answer
    bool set(const QString &text);  // "KIND" or "KIND:N"
};

struct PhoneProfile {
    QString name = QStringLiteral("instant");
    PhoneIdentity identity;
    AtBehaviour at;
    DelayRange promptDelay;  // from the CR of AT+CMGS to the "> "
    DelayRange resultDelay;  // from the Ctrl-Z to "+CMGS: <mr>" (the network)
    DelayRange replyDelay;   // from the CR of any other command to its reply
    int unsolicitedEveryMs = 0;  // while idle; 0: never
    QStringList unsolicitedKinds;  // of UnsolicitedLines::kinds(); empty: ring, cmti, rssi, boot, creg in turn
    // One more unsolicited line while a +CMGS result is pending, and one
    // between an information line and its OK.
    bool unsolicitedInReplies = false;
    bool chunked = true;  // each reply unit in 1..3 pieces
    // The chance, in percent, that an unsolicited line goes out right before
    // a reply unit (the prompt, each information line or listing entry, the
    // final result) and at each idle tick, drawn from the seed.
    int chatterPercent = 0;
    CallEnd callEnd;
    // Starting: silent (no answer, no echo) for bootSilenceMs from the start
    // and from each restart, then the boot lines (at.bootLines), then SMS and
    // SIM commands get the SIM-busy answer for simBusyMs more.
    int bootSilenceMs = 0;
    int simBusyMs = 0;
    // Restarts after the n-th command's answer, counted from the start over
    // all restarts; also on AT+CFUN=<fun>,1 and PhoneService::restart().
    QList<int> restartAfter;

    // Not manners of a kind of phone but its contents, set by options:
    QList<InboxFileEntry> inbox;     // in memory from the start, slots 1, 2, ...
    QList<InboxFileEntry> arrivals;  // received one by one, every arrivalEveryMs
    int arrivalEveryMs = 1000;
    int firstArrivalMs = -1;  // before the first arrival; -1: arrivalEveryMs
    // After every n-th arrival, a status report (delivered) as if for an
    // earlier submission; 0: none.
    int reportEveryArrivals = 0;

    // The phones ready when the line opens.
    static QStringList names();
    // LTE-era modules and sticks: some start silent and SIM-busy (and come
    // back so after a restart), so a host must wait until they answer.
    static QStringList moduleNames();
    static std::optional<PhoneProfile> named(const QString &name);
    // One paragraph per profile, for --help.
    static QString summary();
};
