// What the watch hands the program of --exec for a message or a report:
// the JSON object --json prints for it, with "type" telling a message from
// a report, and the environment variables of its common fields.
#pragma once

#include "history.h"
#include "inboxmessages.h"

#include <string>
#include <utility>
#include <vector>

// A whole received message: the object of list --json with "type":"message".
THandlerJob MessageJob(const TInboxMessage &message, const std::string &port);
// A status report: the object of watch --json ("type":"report").
THandlerJob ReportJob(const TDeliveryReport &report, const std::string &port);

// VORSMS_KIND (message or report), VORSMS_FROM (a message's sender) or
// VORSMS_TO (the recipient a report is on), VORSMS_TEXT (the text; a
// report's status in words), VORSMS_TIME (the centre's time; a report's
// discharge time), VORSMS_PORT.
std::vector<std::pair<std::string, std::string>> HandlerVariables(const THandlerJob &job);
