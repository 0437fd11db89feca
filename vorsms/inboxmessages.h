// The stored messages of a listing as a user reads them: each SMS-DELIVER
// decoded, the parts of a concatenated message joined by sender and
// reference in part order, a missing part kept as a gap that is named.
#pragma once

#include "storedlisting.h"

#include <QList>
#include <QString>

struct TInboxMessage {
    QList<int> indexes;  // the storage slots, in part order
    int status = -1;     // <stat> of the first part listed
    QString sender;
    QString senderType;  // international, national, alphanumeric, ...
    QString centre;
    QString time;        // ISO 8601 with offset, "" when the stamp is not readable
    QString encoding;    // gsm, ucs2, 8bit
    int partsHave = 1;
    int partsTotal = 1;
    QList<int> missing;  // part numbers that are not in the memory
    QString text;        // 8-bit data as hex; a gap as "[part N missing]"
    QString error;       // a PDU that could not be read: the reason, nothing else is set but indexes
    QString pdu;         // for error
};

QList<TInboxMessage> InboxMessages(const std::vector<TStoredPdu> &stored);

// "unread", "read", "unsent", "sent".
QString StatusName(int status);
