/*
 * Wraps a serial port and the modem session built on it. Each command's answer either reaches the
 * caller's callback or ends the program with status 1. Ask accepts only a final OK, and
 * AskAnyAnswer accepts any final result code. Both take their wording for timeouts, missing
 * prompts, refusals and write failures from AnswerProblem. Link loss and write failures that the
 * session reports itself are said here and quit too.
 */
#include "phonesession.h"

#include "console.h"
#include "phoneerrors.h"

#include <QCoreApplication>

TPhoneSession::TPhoneSession(int waitSeconds)
    : waitSeconds_(waitSeconds > 0 ? waitSeconds : DefaultWaitSeconds), session_(&port_)
{
    session_.OnLinkLost = [](const EComPort &error) {
        Complain(error.what());
        Quit(1);
    };
    session_.OnWriteFailed = [](const EComPort &error) {
        Complain(error.what());
        Quit(1);
    };
}

bool TPhoneSession::Open(const std::string &device)
{
    port_.SetBaudRate(br115200);
    try {
        port_.SetPort(device);
        port_.Open();
    } catch (const EComPort &e) {
        Complain(e.what());
        return false;
    }
    return true;
}

TCommandRequest TPhoneSession::request(const std::string &command)
{
    TCommandRequest r;
    r.line = command;
    // Seconds to milliseconds: a wait of 10 gives a timeout of 10000.
    r.timeout = TMillis(waitSeconds_) * 1000;
    return r;
}

void TPhoneSession::Ask(const std::string &command, TAnswered answered)
{
    TCommandRequest r = request(command);
    // The lambda keeps copies of the command and the wait, so the message can name them after Ask
    // has returned.
    r.done = [command, answered = std::move(answered), wait = waitSeconds_](const TCommandAnswer &a) {
        const std::string problem = AnswerProblem(command, a, wait);
        if (!problem.empty()) {
            if (a.end != TCommandAnswer::TEnd::LinkLost)  // OnLinkLost says that
                Complain(problem);
            Quit(1);
            return;
        }
        answered(a);
    };
    session_.Ask(std::move(r));
}

void TPhoneSession::AskAnyAnswer(const std::string &command, TAnswered answered)
{
    TCommandRequest r = request(command);
    r.done = [command, answered = std::move(answered), wait = waitSeconds_](const TCommandAnswer &a) {
        // Any final result code, including an error, goes to the caller. Only a timeout, a missing
        // prompt, a failed write or a lost link quits.
        if (a.end == TCommandAnswer::TEnd::Final) {
            answered(a);
            return;
        }
        if (a.end != TCommandAnswer::TEnd::LinkLost)  // OnLinkLost says that
            Complain(AnswerProblem(command, a, wait));
        Quit(1);
    };
    session_.Ask(std::move(r));
}

std::string AnswerProblem(const std::string &command, const TCommandAnswer &answer, int waitSeconds)
{
    using E = TCommandAnswer::TEnd;
    switch (answer.end) {
    case E::Final:
        if (answer.Ok())
            return std::string();
        // A final result that is not OK is named through DescribeFinalResult.
        return "the phone answered " + command + " with " + DescribeFinalResult(answer.final);
    case E::TimedOut:
    // A missing prompt is worded as a timeout, with the same wait in seconds.
    case E::NoPrompt:
        return "no answer to " + command + " within " + std::to_string(waitSeconds) + " s";
    case E::WriteFailed:
        return "cannot write " + command + ": " + answer.error;
    case E::LinkLost:
        return answer.error;
    }
    // Reached only when end holds a value outside the listed cases.
    return std::string();
}
