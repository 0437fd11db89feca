// The table of vorsms commands: every command once, in the order --help
// lists them. The command line and the watch's socket dispatch through it;
// a new command is one more entry here and its own file.
#pragma once

#include "command.h"

#include <string>
#include <vector>

const std::vector<const TCommand *> &Commands();
// The command of that name or kind, or nullptr.
const TCommand *CommandNamed(const std::string &name);
const TCommand *CommandOf(TWorkRequest::TKind kind);
