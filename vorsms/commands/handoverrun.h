// What the watch hands the program of --exec: each whole message (not one
// that waits for a part, nor an entry that could not be read) and each
// status report. runner null: no --exec, nothing done.
#pragma once

#include "handlerrunner.h"
#include "inboxmessages.h"

#include <string>

void HandOnMessages(THandlerRunner *runner, const QList<TInboxMessage> &messages, const std::string &port);
void HandOnReport(THandlerRunner *runner, const TDeliveryReport &report, const std::string &port);
