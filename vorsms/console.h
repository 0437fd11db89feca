// Lines on standard output and standard error, flushed: scripts and tests
// read them as they come.
#pragma once

#include <string>

void PrintLine(const std::string &line);
// "vorsms: " + text on standard error.
void Complain(const std::string &text);

// Ends the program's event loop with status, also when called before the
// loop has started (the first command's write may fail at once).
void Quit(int status);
