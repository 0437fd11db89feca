// vorsms query: one question to the phone, its answer filtered as the
// window shows it.
#pragma once

#include <string>

struct TQueryOptions {
    std::string port;
    std::string item;  // maker, model, ...
    int waitSeconds = -1;  // -1: 10 s
};

// The exit status: 0 answered, 1 refused or unanswered, 2 bad input or no link.
int RunQuery(const TQueryOptions &options);
