// What list, watch and send see, into the history: each received message
// once, and the status reports (matched to what send recorded).
#pragma once

#include "console.h"
#include "history.h"
#include "inboxmessages.h"

// A received message as the history keeps it.
TReceivedMessage ReceivedOf(const TInboxMessage &message);

// Throws EHistory when the history refuses one; those before it are in.
void RecordInbox(THistory &history, const QList<TInboxMessage> &messages);

// A report as it comes, into the history when there is one; a refusal is
// said on the console's standard error and the command goes on.
// False, said, when the history refused it.
bool RecordReportIfKept(THistory *history, const TDeliveryReport &report, TConsole &console);
