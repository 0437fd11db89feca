/*
 * Turns a USSD result into a TUssdOutcome: the JSON state word, the optional answer text, what is
 * said to the user and the exit status. The result can be a read +CUSD answer, a refusal, no
 * answer in time, or a cancel. Failures are built by failed(), which always sets exit status 1.
 * UssdJson renders an outcome as code, answer and state, adding error only for a failure.
 */
#include "ussdoutcome.h"

#include "phoneerrors.h"
#include "showntext.h"

namespace {

std::string quoted(const std::string &sent) { return "'" + ShownText(sent) + "'"; }

TUssdOutcome failed(std::string state, std::string said)
{
    TUssdOutcome o;
    o.state = std::move(state);
    o.said = std::move(said);
    o.exitStatus = 1;
    return o;
}

}  // namespace

TUssdOutcome UssdOutcomeOf(const TUssdAnswer &a, const std::string &sent, const std::string &port)
{
    // Text is kept only when the answer carries some, so an answer without text shows as null, not
    // "".
    const std::optional<std::string> text =
        a.how == TUssdText::None ? std::nullopt : std::optional<std::string>(a.text);
    TUssdOutcome o;
    switch (a.state) {
    case TUssdState::Done:
        o.state = "done";
        o.answer = text;
        return o;
    case TUssdState::ReplyWanted:
        o.state = "reply wanted";
        o.answer = text;
        o.said = "the network waits for a reply: vorsms ussd --port " + port +
                 " --reply TEXT, or --cancel to end the session";
        return o;
    // Ended with text is a success (exit 0); without text it is a failure (exit 1).
    case TUssdState::Ended:
        // Some networks end the session with their last answer in it.
        if (text) {
            o.state = "ended";
            o.answer = text;
            return o;
        }
        return failed("ended", "the USSD session for " + quoted(sent) + " was ended by the network");
    case TUssdState::OtherClient:
        return failed("another client", "another client of the phone took the answer to " + quoted(sent));
    case TUssdState::NotSupported:
        return failed("not supported", "the network does not support " + quoted(sent) + " (+CUSD: 4)");
    case TUssdState::TimedOut:
        return failed("timed out", "the network took too long with " + quoted(sent) + " (+CUSD: 5)");
    // An unknown state falls out of the switch and reports the raw m value.
    case TUssdState::Unknown:
        break;
    }
    return failed("error", "the phone's answer to " + quoted(sent) + " is not one TS 27.007 knows: +CUSD: " +
                               std::to_string(a.m));
}

TUssdOutcome UssdRefused(const TFinalResult &final, const std::string &sent, bool afterOk)
{
    // afterOk decides who is named: a final result heard after the OK is the network's refusal,
    // the command's own final result the phone's.
    return failed("error", (afterOk ? "the network refused " : "the phone refused ") + quoted(sent) + ": " +
                               DescribeFinalResult(final));
}

TUssdOutcome UssdUnanswered(const std::string &sent, int waitSeconds)
{
    return failed("no answer",
                  "no answer from the network to " + quoted(sent) + " within " + std::to_string(waitSeconds) + " s");
}

TUssdOutcome UssdCancelled()
{
    TUssdOutcome o;
    o.state = "ended";
    o.said = "the USSD session is ended";
    return o;
}

QJsonObject UssdJson(const TUssdOutcome &o, const std::optional<std::string> &sent)
{
    QJsonObject j{
        {"code", sent ? QJsonValue(QString::fromStdString(*sent)) : QJsonValue(QJsonValue::Null)},
        {"answer", o.answer ? QJsonValue(QString::fromStdString(*o.answer)) : QJsonValue(QJsonValue::Null)},
        {"state", QString::fromStdString(o.state)},
    };
    // error appears only for failures, holding the same text the user is told.
    if (o.exitStatus != 0)
        j.insert("error", QString::fromStdString(o.said));
    return j;
}
