// vorsms query: one question to the phone, its answer filtered as the
// window shows it.
#pragma once

#include "command.h"

// Its entry in the command table. The work ends through the phone session
// with the exit status: 0 answered, 1 refused or unanswered; an item that
// does not exist is refused before (2, nothing written).
extern const TCommand QueryEntry;
