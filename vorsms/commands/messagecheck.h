// The checks made before any byte goes to the phone, on what the command line
// gives: the numbers must be digits the PDU can carry ("+" in front for an
// international one), the text must not be empty (unless asked for), must go
// in the chosen alphabet and in at most the allowed number of parts.
#pragma once

#include "workrequest.h"

#include <stdexcept>
#include <string>
#include <vector>

// One message per recipient, the window's signature appended when asked; the
// concatenation reference is firstReference for the first recipient and one
// more for each after it (mod 256). Throws std::invalid_argument saying what
// the caller must change.
std::vector<TAddressedMessage> EncodedMessages(const TMessageRequest &request, unsigned char firstReference);

// A refusal of EncodedMessages as the user reads it: "...; nothing was
// sent", and the option that sends it anyway where there is one.
std::string NothingSent(const std::invalid_argument &refusal);
