// The line vorsms prints for each recipient of a send:
//   333 sent ref=17
//   333 failed: +CMS ERROR 330 (SMSC address unknown)
#pragma once

#include "sendplan.h"

#include <string>

// "+CMS ERROR 330 (SMSC address unknown)": the code and its meaning, without
// the colon the phone puts after ERROR; a result without a code as it came.
std::string RefusalText(const TFinalResult &refusal);

std::string OutcomeLine(const TRecipientOutcome &outcome, const TExchangeTimes &times);
