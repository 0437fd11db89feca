// The command that enters the SIM's PIN, or its PUK and a new PIN (TS
// 27.007 8.3: AT+CPIN=<pin>[,<newpin>], both strings). The line is handed to
// the caller only, to write and forget: nothing here keeps, logs or shows
// it, and a refusal's words never repeat what was given.
// Plain C++, no Qt.
#pragma once

#include <string>

struct TPinEntry {
    std::string line;     // AT+CPIN="1234" or AT+CPIN="12345678","1234"; empty when refused
    std::string refused;  // why not, in words that do not hold the digits
};

// A PIN is 4 to 8 digits, a PUK 8 (the codes a SIM keeps, TS 11.11 and TS
// 31.101). The words of a refusal do not even say how long the code was.
TPinEntry PinEntryCommand(const std::string &pin);
TPinEntry PukEntryCommand(const std::string &puk, const std::string &newPin);
