// vorsms status: one screen of what a user checks first about the phone
// (who made it, the SIM, the network, the signal, the memories, the centre).
#pragma once

#include "command.h"

// Its entry in the command table. The work ends through the phone session
// with the exit status: 0 once every item was asked (an item the phone
// refuses is shown as not available), 1 or 2 when the link or the phone
// gave out.
extern const TCommand StatusEntry;
