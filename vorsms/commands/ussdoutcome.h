// What became of a USSD code, as vorsms ussd says it: the network's answer
// (+CUSD, TS 27.007 7.15) or what stood for it (a refusal after the OK, no
// answer in time), as a state, the text to print, the words for standard
// error and the exit status, and the same as one JSON object.
#pragma once

#include "finalresult.h"
#include "ussdanswer.h"

#include <QJsonObject>

#include <optional>
#include <string>

struct TUssdOutcome {
    // "done", "reply wanted", "ended", "not supported", "no answer",
    // "another client", "timed out", "error"
    std::string state;
    std::optional<std::string> answer;  // the network's text, UTF-8
    std::string said;                   // words for standard error; empty for none
    int exitStatus = 0;
};

// sent: what went to the network, as the user gave it ("*100#", a reply).
// port: for the words that say how to answer.
TUssdOutcome UssdOutcomeOf(const TUssdAnswer &answer, const std::string &sent, const std::string &port);
// A final result code other than OK for the code: the phone's answer to
// the command, or the network's that came after the OK.
TUssdOutcome UssdRefused(const TFinalResult &final, const std::string &sent, bool afterOk);
TUssdOutcome UssdUnanswered(const std::string &sent, int waitSeconds);
// The session ended here with AT+CUSD=2.
TUssdOutcome UssdCancelled();

// {"code": sent or null, "answer": text or null, "state": ...}, and "error"
// with the words of an outcome that is a failure.
QJsonObject UssdJson(const TUssdOutcome &outcome, const std::optional<std::string> &sent);
