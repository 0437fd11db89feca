// The stored messages of a listing as a user reads them: an SMS-DELIVER as a
// received message, an SMS-SUBMIT (TS 27.005 <stat> 2 and 3) as an outgoing
// one, the parts of a concatenated message joined by sender or recipient and
// reference in part order (a missing part kept as a gap that is named), and
// an SMS-STATUS-REPORT as the report on a message sent earlier.
#pragma once

#include "deliveryreport.h"
#include "storedlisting.h"

#include <QList>
#include <QString>
#include <QStringList>

enum class TInboxKind { Received, Outgoing, Report };

struct TInboxMessage {
    TInboxKind kind = TInboxKind::Received;
    QList<int> indexes;  // the storage slots, in part order
    int status = -1;     // <stat> of the first part listed
    QString peer;        // the other party: Received: from; Outgoing and Report: to
    QString peerType;    // international, national, alphanumeric, ...
    QString centre;
    QString time;        // ISO 8601 with offset, "" when the stamp is not readable or absent
    QString encoding;    // gsm, ucs2, 8bit
    int partsHave = 1;
    int partsTotal = 1;
    QList<int> missing;  // part numbers that are not in the memory
    QString text;        // 8-bit data as hex; a gap as "[part N missing]"
    QStringList partTexts;  // several parts: each one's text in part order, "" for one missing
    QString error;       // a PDU that could not be read: the reason, nothing else is set but indexes
    QString pdu;         // for error
    QStringList notes;   // what the listing or the reader found odd but read

    // Report only (TS 23.040 9.2.2.3): the message it reports on and what became of it.
    int reference = -1;     // TP-MR of the SMS-SUBMIT
    int reportStatus = -1;  // TP-ST
    QString outcome;        // delivered, still trying, permanent error, given up, reserved
    QString outcomeWords;   // "received by the recipient", "validity period expired", ...
    QString discharged;     // TP-DT as ISO 8601; time is then the centre's TP-SCTS
    TDeliveryReport report; // the same, as the history and a send's wait keep it
};

QList<TInboxMessage> InboxMessages(const std::vector<TStoredPdu> &stored);

// "unread", "read", "stored unsent", "stored sent" (TS 27.005 3.1 <stat>).
QString StatusName(int status);
