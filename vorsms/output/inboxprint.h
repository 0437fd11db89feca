// A stored message as vorsms list and watch print it: a block of
// "name: value" lines, or one JSON object on one line.
#pragma once

#include "inboxmessages.h"

#include <QJsonObject>
#include <QStringList>

// Received: index / status / from / centre / time / encoding / parts / text.
// Outgoing: index / status / to / centre / encoding / parts / text.
// Report: index / status / report on / to / outcome / centre / submitted /
// discharged, and text when the report carries one.
// Then a "note:" line for each note; continuation lines of a text indented
// by two blanks. What came from the phone or the message is shown with its
// control characters escaped (showntext.h): no line drives the terminal.
QStringList MessageBlock(const TInboxMessage &message);

// One object: "indexes", "status", "kind" (received, outgoing, report),
// "centre", "notes", then
//   received: "sender", "sender_type", "time", "encoding", "parts" {"have",
//             "total"}, "missing", "text";
//   outgoing: "recipient", "recipient_type", "encoding", "parts", "missing", "text";
//   report:   "recipient", "recipient_type", "reference", "outcome",
//             "status_value", "status_words", "submitted", "discharged" [, "text"].
// An unreadable entry: "indexes", "status", "error", "pdu".
QString MessageJson(const TInboxMessage &message);
QJsonObject MessageObject(const TInboxMessage &message);
