// The checks made before any byte goes to the phone, on what the command line
// gives: the numbers must be digits the PDU can carry, the text must go in
// the chosen alphabet and in at most the allowed number of parts.
#pragma once

#include "workrequest.h"

#include <string>
#include <vector>

// One message per recipient, the window's signature appended when asked; the
// concatenation reference is firstReference for the first recipient and one
// more for each after it (mod 256). Throws std::invalid_argument saying what
// the caller must change.
std::vector<TAddressedMessage> EncodedMessages(const TMessageRequest &request, unsigned char firstReference);
