// vorsms --help, vorsms CMD --help and --version, from the command table.
#pragma once

#include "command.h"

#include <string>

// Every command, every option.
std::string UsageText();
// One command and only its options.
std::string CommandUsageText(const TCommand &command);
std::string VersionText();
