// vorsms list, delete and watch: the phone's message memory in PDU mode.
#pragma once

#include "command.h"

// list: prints the stored messages and records them; the work ends through
// the phone session with 0 done, 1 the phone refused or did not answer, or
// the history refused what was read.
extern const TCommand ListEntry;
// delete: AT+CMGD for each index; 0 all deleted, 1 some refused.
extern const TCommand DeleteEntry;
// watch: until SIGINT or SIGTERM (status 0) or the link fails (1).
extern const TCommand WatchEntry;
