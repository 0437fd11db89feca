// The command line of vorsms, read GNU-style: "--opt VALUE" or "--opt=VALUE",
// options anywhere, "--" ends them, "-" is an operand (standard input).
#pragma once

#include "smsparts.h"

#include <string>
#include <vector>

struct TArguments {
    bool help = false;
    bool version = false;
    bool quiet = false;
    std::string command;  // ports, send, query, decode, list, delete, watch, history
    std::string port;
    std::string centre;
    std::vector<std::string> recipients;
    bool signature = true;
    TSmsEncoding encoding = TSmsEncoding::Auto;  // send
    int maxParts = 10;              // send
    enum class TListed { All, Unread } listed = TListed::All;  // list
    std::string memory;             // list: SM, ME, MT or SR; empty: the phone's own choice
    bool json = false;              // list, watch
    int waitSeconds = -1;  // -1: the defaults (60 s for a send's result, 10 s for a query)
    int waitDelivery = 0;  // send: seconds to wait for the status reports; 0: no wait
    enum class TCentrePart { Guess, Present, Absent } centrePart = TCentrePart::Guess;
    std::string historyFile;        // --history; empty: VORSMS_HISTORY, else the default
    bool noHistory = false;         // --no-history: record nothing
    bool direct = false;            // send, query, list: never hand the work to a watch of the port
    std::string from;               // history: only received from this number
    std::string since;              // history: ISO 8601 date or date-time
    int limit = 20;                 // history: 0 all
    std::vector<std::string> operands;
};

// Throws std::invalid_argument with the complaint, in the words of the
// command line ("unrecognized option '--x'").
TArguments ParseArguments(int argc, char **argv);
