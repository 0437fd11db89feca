// What list and watch read, into the history: each received message once,
// and the status reports found stored (matched to what send recorded).
#pragma once

#include "history.h"
#include "inboxmessages.h"

// Throws EHistory when the history refuses one; those before it are in.
void RecordInbox(THistory &history, const QList<TInboxMessage> &messages);
