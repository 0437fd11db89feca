// vorsms query: one question to the phone, its answer filtered as the
// window shows it.
#pragma once

#include <string>

class TPhoneSession;

struct TQueryOptions {
    std::string port;
    std::string item;  // maker, model, ...
    int waitSeconds = -1;  // -1: 10 s
};

// Asks the question through phone; the work ends through phone.End with the
// exit status: 0 answered, 1 refused or unanswered, 2 no such item (said,
// nothing written).
void StartQuery(const TQueryOptions &options, TPhoneSession &phone);

// The query in this process, on a port it opens itself; the same statuses,
// and 2 when the port cannot be opened.
int RunQuery(const TQueryOptions &options);
