// One command line that asks the phone something, and its answer: the
// information lines that come before the final result code (ITU-T V.250
// 5.7.2). Plain C++, no Qt, no port: the caller writes Line() and feeds the
// replies the scanner finds; the time-out is the caller's.
#pragma once

#include <string>
#include <vector>

#include "replyscanner.h"

class TQueryExchange {
public:
    // command without its CR: "AT+CBC", "AT+COPS?".
    explicit TQueryExchange(std::string command);

    // What goes on the line.
    std::string Line() const { return command_ + "\r"; }

    // A reply of the phone, in the order received; ignored once Done().
    void OnReply(const TPhoneReply &reply);

    bool Done() const { return done_; }
    // The final result code; meaningful once Done().
    const TFinalResult &Final() const { return final_; }
    // The information lines, without the echo of the command and without
    // unsolicited lines of other commands (+CMTI:, RING, ...).
    const std::vector<std::string> &Information() const { return information_; }

private:
    bool belongsToCommand(const std::string &line) const;

    std::string command_;
    std::string name_;  // "+COPS" of "AT+COPS?", "" for a basic command
    bool done_ = false;
    TFinalResult final_;
    std::vector<std::string> information_;
};
