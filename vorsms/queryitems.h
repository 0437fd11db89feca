// What vorsms query can ask, the command the window writes for it, and the
// window's filter for the answer.
#pragma once

#include <string>
#include <vector>

struct TQueryItem {
    enum class TFilter {
        Plain,  // the answer's lines as they came
        Hard,   // the answer without line breaks
        Info,   // between the first pair of double quotes
    };
    const char *name;     // "maker"
    const char *command;  // "AT+GMI"
    TFilter filter;
};

// The item of that name, or nullptr.
const TQueryItem *FindQueryItem(const std::string &name);
// "maker|model|..." for messages.
std::string QueryItemNames();

// The lines to print for the information lines of the answer.
std::vector<std::string> FilteredAnswer(const TQueryItem &item, const std::vector<std::string> &information);
