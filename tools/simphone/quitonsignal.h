// Ends the event loop on SIGTERM or SIGINT. The handler only writes to a
// pipe; the quit itself happens in the event loop, never inside the handler.
#pragma once

// Returns false when the pipe or the handlers could not be set up.
bool quitOnTerminationSignals();
