// The part results of schema versions 1 and 2, read once by the migration to
// version 3. They were this program's words for the outcome: "sent", the
// phone's refusal ("+CMS ERROR 330 (SMSC address unknown)", "ERROR",
// "+CMS ERROR: <its text>"), or the send's words for the rest ("no answer
// within 60 s (it may or may not have been sent)", ...).
#pragma once

#include "history.h"

#include <string>

// The outcome a result text says, typed only when its words are that text
// again; any other text is kept whole as a refusal of kind Other with the
// text as its line, so its words stay what they were.
TPartOutcome ReadOldResult(const std::string &text);
