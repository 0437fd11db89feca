// SIGUSR1 restarts the simulated phone: a test that runs it as a process
// sends the signal (kill(pid, SIGUSR1)) where a real module would reset
// itself. The handler only writes to a pipe; the call runs from the event loop.
#pragma once

#include <functional>

namespace simphone {

// False when the pipe or the handler cannot be set up.
bool RestartOnSignal(std::function<void()> restart);

}  // namespace simphone
