// SIGINT and SIGTERM end the event loop with status 0 (vorsms watch, and the
// simulated phone). The handler only writes a byte to a pipe; the event loop
// sees it through a notifier and quits there, never inside the handler.
#pragma once

// False when the pipe or the handlers could not be set up.
bool QuitOnSignals();
