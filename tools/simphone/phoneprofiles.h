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

struct PhoneProfile {
    QString name = QStringLiteral("instant");
    PhoneIdentity identity;
    AtBehaviour at;
    DelayRange promptDelay;  // from the CR of AT+CMGS to the "> "
    DelayRange resultDelay;  // from the Ctrl-Z to "+CMGS: <mr>" (the network)
    DelayRange replyDelay;   // from the CR of any other command to its reply
    int unsolicitedEveryMs = 0;  // while idle; 0: never
    QStringList unsolicitedKinds;  // of UnsolicitedLines::kinds(); empty: all in turn
    // One more unsolicited line while a +CMGS result is pending, and one
    // between an information line and its OK.
    bool unsolicitedInReplies = false;
    bool chunked = true;  // each reply unit in 1..3 pieces

    // Not manners of a kind of phone but its contents, set by options:
    QList<InboxFileEntry> inbox;     // in memory from the start, slots 1, 2, ...
    QList<InboxFileEntry> arrivals;  // received one by one, every arrivalEveryMs
    int arrivalEveryMs = 1000;

    static QStringList names();
    static std::optional<PhoneProfile> named(const QString &name);
    // One paragraph per profile, for --help.
    static QString summary();
};
