// Where a vorsms command's lines go: standard output and standard error of
// this process, flushed (scripts and tests read them as they come), or the
// socket of a client whose work the watch runs for it.
#pragma once

#include "showntext.h"

#include <string>

class TConsole {
public:
    virtual ~TConsole() = default;
    // A line of standard output.
    virtual void Out(const std::string &line) = 0;
    // A line of standard error, as it is.
    virtual void Err(const std::string &line) = 0;
    // "vorsms: " + text on standard error; what the text quotes of the line,
    // a message or the user's input shown escaped (showntext.h), its line
    // breaks kept.
    void Complain(const std::string &text) { Err("vorsms: " + ShownText(text, TLineBreaks::Kept)); }
};

// This process's own standard output and error.
TConsole &StdConsole();

// StdConsole's, for the commands that only ever run in this process.
void PrintLine(const std::string &line);
void Complain(const std::string &text);
