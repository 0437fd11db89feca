// Lines on standard output and standard error, flushed: scripts and tests
// read them as they come.
#pragma once

#include <string>

void PrintLine(const std::string &line);
// "vorsms: " + text on standard error.
void Complain(const std::string &text);
