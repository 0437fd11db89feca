// The client side of the watch's socket: a vorsms command whose port a watch
// holds hands it the work and prints what the watch answers, line for line,
// as it would have printed it running the work itself.
#pragma once

#include "watchrequest.h"

#include <string>

// The watch of port answering on fd (ConnectToWatch), given request; closes
// fd. The exit status the work ended with: the watch's, or 1 when the watch
// went away before the end.
int HandOver(int fd, const TWatcherRequest &request, const std::string &port);
