// The phone for one vorsms command: the link opened as the window opens it
// (115200 8N1), and the modem session that owns the conversation on it.
// Commands go through the session's one queue; an answer other than OK, no
// answer in time, or a link that goes away ends the program's event loop with
// status 1 and the reason on standard error.
#pragma once

#include "commanddriver.h"
#include "modemsession.h"
#include "seriallink.h"

#include <functional>
#include <string>

// The wait for one command's answer when --wait is not given.
constexpr int DefaultWaitSeconds = 10;

class TPhoneSession {
public:
    // waitSeconds: per command, <= 0 for DefaultWaitSeconds.
    explicit TPhoneSession(int waitSeconds);

    // False, with the serial layer's error on standard error, when the device
    // cannot be opened.
    bool Open(const std::string &device);

    // answered runs with the answer of a final OK; anything else quits.
    using TAnswered = std::function<void(const TCommandAnswer &answer)>;
    void Ask(const std::string &command, TAnswered answered);
    // answered runs with whatever the phone said; only a link that fails
    // quits.
    void AskAnyAnswer(const std::string &command, TAnswered answered);

    int WaitSeconds() const { return waitSeconds_; }
    TComPort &Port() { return port_; }
    TModemSession &Session() { return session_; }

private:
    TCommandRequest request(const std::string &command);

    int waitSeconds_;
    TComPort port_;
    TModemSession session_;
};

// Why the phone's answer to command is no use: "the phone answered AT+COPS?
// with +CME ERROR: 10 (SIM not inserted)", "no answer to AT+CCLK? within
// 10 s", the write or link error; empty for OK.
std::string AnswerProblem(const std::string &command, const TCommandAnswer &answer, int waitSeconds);
