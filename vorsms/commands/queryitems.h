// What vorsms query can ask, the command the window writes for it, and the
// filter vorsms gives the answer. For maker, model, operator, clock and centre
// that is the mode the window's button sets; the window's battery and IMEI
// buttons set none and use whatever mode the previous button left, where
// vorsms shows the IMEI as it came (Plain), and the battery and the clock
// in words (the window's own display of them is its own).
#pragma once

#include <string>
#include <vector>

struct TQueryItem {
    enum class TFilter {
        Plain,  // the answer's lines as they came
        Hard,   // the answer without line breaks
        Info,   // between the first pair of double quotes
        // In words, read from the answer's line (batterycharge.h,
        // phoneclock.h); a line that cannot be read is shown as it came.
        Battery,  // "85 %, on battery"
        Clock,    // ISO 8601 with the phone's zone: "2026-12-17T14:34:21+01:00"
    };
    const char *name;     // "maker"
    const char *command;  // "AT+GMI"
    TFilter filter;
};

// The item of that name, or nullptr.
const TQueryItem *FindQueryItem(const std::string &name);
// "maker|model|..." for messages.
std::string QueryItemNames();
// "maker, model, ... or centre"
std::string QueryItemWords();

// The lines to print for the information lines of the answer.
std::vector<std::string> FilteredAnswer(const TQueryItem &item, const std::vector<std::string> &information);
