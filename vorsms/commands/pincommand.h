// vorsms pin: the SIM's PIN (or its PUK and a new PIN) entered, read from
// standard input or a file of the user's own, never from the command line.
#pragma once

#include "command.h"

extern const TCommand PinEntry;
