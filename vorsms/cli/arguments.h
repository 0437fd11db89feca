// The command line of vorsms, read GNU-style: "--opt VALUE" or "--opt=VALUE",
// options anywhere, "--" ends them, "-" is an operand (standard input). The
// options are the fields table's; each command takes only its own.
#pragma once

#include "command.h"

#include <string>
#include <vector>

struct TCommandLine {
    bool help = false;
    bool version = false;
    std::string name;                 // the first operand: the command
    const TCommand *command = nullptr;  // nullptr: no such command
    TWorkRequest request;             // the options' values
    std::vector<TField> given;        // each option given, in order
    std::vector<std::string> operands;
};

// Throws std::invalid_argument with the complaint, in the words of the
// command line ("unrecognized option '--x'", "send: --memory is not an
// option of send").
TCommandLine ParseCommandLine(int argc, char **argv);
