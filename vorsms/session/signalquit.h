// SIGINT and SIGTERM end the event loop with status 0 (vorsms watch, and the
// simulated phone). The handler only writes a byte to a pipe; the event loop
// sees it through a notifier and quits there, never inside the handler.
#pragma once

#include <functional>

// False when the pipe or the handlers could not be set up. With first, the
// first signal calls it with the quit, to be run once what must be finished
// is (the watch reads what was announced); a second signal quits at once.
bool QuitOnSignals(std::function<void(std::function<void()> quit)> first = nullptr);
