// The checks made before any byte goes to the phone, on what the command line
// gives: the numbers must be digits the PDU can carry, the text must go in
// the chosen alphabet and in at most the allowed number of parts.
#pragma once

#include "smsparts.h"

#include <QString>

#include <string>
#include <vector>

struct TMessageRequest {
    std::string centre;  // "" for the phone's own
    std::vector<std::string> recipients;
    QString text;
    bool signature = true;
    TSmsEncoding encoding = TSmsEncoding::Auto;
    int maxParts = 10;
};

// The message for one recipient, as the encoder built it.
struct TAddressedMessage {
    std::string number;
    unsigned char reference = 0;  // the concatenation reference its parts carry
    TEncodedMessage encoded;
};

// One message per recipient, the window's signature appended when asked; the
// concatenation reference is firstReference for the first recipient and one
// more for each after it (mod 256). Throws std::invalid_argument saying what
// the caller must change.
std::vector<TAddressedMessage> EncodedMessages(const TMessageRequest &request, unsigned char firstReference);
// What EncodedMessages says is wrong with the request, with "; nothing was
// sent"; empty when it takes it.
std::string MessageRefusal(const TMessageRequest &request);
