// What vorsms --help and --version print.
#pragma once

#include <string>

std::string UsageText();
std::string VersionText();
