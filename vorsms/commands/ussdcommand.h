// vorsms ussd: a USSD code to the network (*100# for a prepaid SIM's
// balance), the reply a session waits for, or its end; the network's answer
// printed as its coding scheme gives it.
#pragma once

#include "command.h"

// Its entry in the command table. The work ends through the phone session:
// 0 for the network's answer (one that waits for a reply too), 1 when the
// network ended the session, does not support the code, refused it or did
// not answer in time, 2 when the code cannot be sent.
extern const TCommand UssdEntry;
