// The checks the window makes before any byte goes to the phone, on what the
// command line gives: the text must fit one SMS in the GSM 7-bit alphabet,
// the numbers must be digits the PDU can carry.
#pragma once

#include <QString>

#include <string>
#include <vector>

struct TMessageRequest {
    std::string centre;  // "" for the phone's own
    std::vector<std::string> recipients;
    QString text;
    bool signature = true;
};

// The Windows-1252 text to encode, the window's signature appended when
// asked; throws std::invalid_argument saying what the caller must change.
std::string CheckedMessageText(const TMessageRequest &request);
