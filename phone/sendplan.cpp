/*
 * Judges and words the outcome of a send: AllSent for the whole report, DescribeOutcome for one
 * recipient, and DescribeFailedSend for the error text, which gives why the send ended and then
 * every recipient with its outcome. The waits from TExchangeTimes are quoted in the text, so the
 * user sees which limit ran out.
 */
#include "sendplan.h"

#include "phoneerrors.h"

namespace {

std::string seconds(TMillis ms)
{
    // Whole seconds print as seconds, anything else in milliseconds: 60000 gives "60 s", 2500
    // gives "2500 ms".
    if (ms % 1000 == 0)
        return std::to_string(ms / 1000) + " s";
    return std::to_string(ms) + " ms";
}

}  // namespace

bool TSendReport::AllSent() const
{
    // A send that ended any other way is never all sent, even when each of its entries is Sent.
    if (end != TEnd::Done)
        return false;
    // A Done send with one NoAnswer or Refused entry is not all sent; a Done report with no
    // entries is.
    for (const TSubmitOutcome &r : recipients)
        if (r.kind != TSubmitOutcome::TKind::Sent)
            return false;
    return true;
}

std::string DescribeOutcome(const TSubmitOutcome &outcome, const TExchangeTimes &times)
{
    using K = TSubmitOutcome::TKind;
    switch (outcome.kind) {
    case K::Sent:
        // reference is -1 both when no "+CMGS:" line came and when that line held no number.
        return outcome.reference >= 0 ? "sent, message reference " + std::to_string(outcome.reference)
                                      : std::string("sent (the phone gave no message reference)");
    case K::Refused:
        return "refused by the phone: " + DescribeFinalResult(outcome.refusal);
    case K::NoPrompt:
        return "not sent: the phone did not ask for the message within " + seconds(times.prompt) +
               " (the command was cancelled)";
    case K::NoAnswer:
        return "no answer within " + seconds(times.result) + " (it may or may not have been sent)";
    case K::Interrupted:
        return (outcome.detail.empty() ? std::string("the link went away") : outcome.detail) +
               " before the phone answered (it may or may not have been sent)";
    case K::WriteFailed:
        return "not sent: " + outcome.detail;
    case K::NotSent:
    // NotSent and Pending share the fallback below: the detail, when there is one, follows "not
    // sent".
    case K::Pending:
        break;
    }
    return outcome.detail.empty() ? std::string("not sent") : "not sent: " + outcome.detail;
}

std::string DescribeFailedSend(const TSendReport &report, const TExchangeTimes &times)
{
    using E = TSendReport::TEnd;
    std::string text;
    switch (report.end) {
    // The mode-switch failures return at once with no recipient list, since no message was
    // reached.
    case E::ModeRefused:
        return "The phone refused to switch to PDU mode (AT+CMGF=0 was answered " + report.detail +
               "), so no message was sent.";
    case E::ModeNoAnswer:
        return "The phone did not answer the switch to PDU mode (AT+CMGF=0) within " +
               seconds(times.modeAnswer) + ", so no message was sent.";
    case E::WriteFailed:
    case E::LinkLost:
    case E::Withheld:
        text = report.detail + "\nThe send stopped there.\n";
        break;
    case E::Done:
        text = "Not every message was sent.\n";
        break;
    case E::Stopped:
        text = "The send was stopped before every message was sent.\n";
        break;
    }
    // Each recipient goes on its own line as "label" in quotes, the number, then its outcome.
    for (const TSubmitOutcome &r : report.recipients)
        text += "\n\"" + r.label + "\" " + r.number + ": " + DescribeOutcome(r, times);
    return text;
}
