/*
 * Words the outcome of a send for one recipient, and the later fate of the message from delivery
 * reports and the history. why turns a failed outcome into text: a refusal through RefusalText,
 * anything else through DescribeOutcome. MessageOutcomeLine chooses between a shared not-sent
 * reason, a one-part line, the first failing part and a list of references. DeliveryLine,
 * SentStateWords and ReportLine word report results, with the raw status in hex.
 */
#include "outcomeline.h"

#include "phoneerrors.h"

#include <cstdio>

namespace {

std::string why(const TSubmitOutcome &outcome, const TExchangeTimes &times)
{
    return outcome.kind == TSubmitOutcome::TKind::Refused ? RefusalText(outcome.refusal)
                                                             : DescribeOutcome(outcome, times);
}

// A part's outcome as the history keeps it, said as the send said it then.
std::string why(const TPartOutcome &part)
{
    // Rebuilds a submit outcome from the kept part, so the wording matches what the send printed.
    // The one kept wait serves as both the prompt and the result time.
    TSubmitOutcome outcome;
    outcome.kind = part.kind;
    outcome.refusal = part.refusal;
    outcome.detail = part.detail;
    TExchangeTimes times;
    times.prompt = times.result = part.waitedMs;
    return why(outcome, times);
}

// A negative reference is unknown and is shown as "?".
std::string referenceText(int reference) { return reference >= 0 ? std::to_string(reference) : "?"; }

// "(status 0x41)"
std::string statusText(int status)
{
    char hex[8];
    // Only the low byte is printed, as two upper-case hex digits: 65 gives "(status 0x41)", and -1
    // gives 0xFF.
    std::snprintf(hex, sizeof hex, "0x%02X", status & 0xFF);
    return std::string("(status ") + hex + ")";
}

}  // namespace

std::string RefusalText(const TFinalResult &refusal)
{
    using K = TFinalResult::TKind;
    if (refusal.code < 0 || (refusal.kind != K::CmsError && refusal.kind != K::CmeError))
        return DescribeFinalResult(refusal);
    const bool cms = refusal.kind == K::CmsError;
    const std::string meaning = cms ? CmsErrorMeaning(refusal.code) : CmeErrorMeaning(refusal.code);
    std::string text = std::string(cms ? "+CMS ERROR " : "+CME ERROR ") + std::to_string(refusal.code);
    if (!meaning.empty())
        text += " (" + meaning + ")";
    return text;
}

std::string OutcomeLine(const TSubmitOutcome &outcome, const TExchangeTimes &times)
{
    if (outcome.kind == TSubmitOutcome::TKind::Sent)
        return outcome.number + (outcome.reference >= 0 ? " sent ref=" + std::to_string(outcome.reference)
                                                        : std::string(" sent"));
    return outcome.number + " failed: " + why(outcome, times);
}

std::string MessageFailure(const std::vector<TSubmitOutcome> &parts, const TExchangeTimes &times)
{
    // With one part, an empty string means it was sent. Otherwise its reason is returned without a
    // part number.
    if (parts.size() == 1)
        return parts.front().kind == TSubmitOutcome::TKind::Sent ? std::string() : why(parts.front(), times);
    std::string sentParts, sentRefs;
    const TSubmitOutcome *failed = nullptr;
    std::size_t failedPart = 0;
    // Collects the number and reference of every sent part, but keeps only the first failure;
    // later failures are not named.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].kind == TSubmitOutcome::TKind::Sent) {
            sentParts += (sentParts.empty() ? "" : ",") + std::to_string(i + 1);
            sentRefs += (sentRefs.empty() ? "" : ",") + referenceText(parts[i].reference);
        } else if (!failed) {
            failed = &parts[i];
            failedPart = i + 1;
        }
    }
    if (!failed)
        return std::string();
    // For example, with four parts where part 3 was refused and parts 1 and 2 were sent as refs 5
    // and 6, the line is "part 3 of 4: <reason> (parts 1,2 sent ref=5,6)".
    std::string text = "part " + std::to_string(failedPart) + " of " + std::to_string(parts.size()) + ": " +
                       why(*failed, times);
    // A comma in sentParts means more than one part was sent, which chooses "parts" over "part".
    if (!sentParts.empty())
        text += (sentParts.find(',') == std::string::npos ? " (part " : " (parts ") + sentParts + " sent ref=" + sentRefs + ")";
    return text;
}

std::string NotSentReason(const std::vector<TSubmitOutcome> &parts)
{
    if (parts.empty())
        return std::string();
    // The shared reason is returned only when every part is NotSent with the same non-empty
    // detail. A sent part, an empty detail or differing reasons give an empty string.
    for (const TSubmitOutcome &o : parts)
        if (o.kind != TSubmitOutcome::TKind::NotSent || o.detail.empty() || o.detail != parts.front().detail)
            return std::string();
    return parts.front().detail;
}

std::string MessageOutcomeLine(const std::string &number, const std::vector<TSubmitOutcome> &parts,
                               const TExchangeTimes &times)
{
    if (const std::string unsent = NotSentReason(parts); !unsent.empty())
        return number + " not sent: " + unsent;
    // A single part is worded by OutcomeLine, which uses the outcome's own number rather than the
    // one passed in.
    if (parts.size() == 1)
        return OutcomeLine(parts.front(), times);
    const std::string failure = MessageFailure(parts, times);
    if (!failure.empty())
        return number + " failed: " + failure;
    // All parts were sent. For example, three parts with refs 5, 6 and one unknown give "sent 3
    // parts ref=5,6,?".
    std::string refs;
    for (const TSubmitOutcome &o : parts)
        refs += (refs.empty() ? "" : ",") + referenceText(o.reference);
    return number + " sent " + std::to_string(parts.size()) + " parts ref=" + refs;
}

std::string DeliveryLine(const std::string &number, const TDeliveryVerdict &verdict, int waitedSeconds)
{
    using S = TDeliveryVerdict::TState;
    switch (verdict.state) {
    case S::Delivered:
        return number + " delivered " + verdict.report.dischargeTime;
    case S::NotDelivered:
        return number + " not delivered: " + verdict.report.statusText + " " + statusText(verdict.report.status);
    case S::Waiting:
        return number + " no delivery report within " + std::to_string(waitedSeconds) + " s";
    case S::NotSent:
        break;
    }
    return {};
}

std::string NoReportLine(const std::string &number, const std::string &why)
{
    return number + " no delivery report: " + why;
}

std::string SentStateWords(const TSentState &state, int parts)
{
    using K = TSentState::TKind;
    switch (state.kind) {
    case K::Failed:
        // The part number is named only for a message of more than one part.
        return "failed: " +
               (parts > 1 ? "part " + std::to_string(state.failedPart) + " of " + std::to_string(parts) + ": "
                          : std::string()) +
               why(state.failure);
    case K::NotDelivered:
        return "not delivered: " + state.statusText + " " + statusText(state.status);
    case K::StillTrying:
        return "not delivered yet: " + state.statusText + " " + statusText(state.status);
    case K::NoReportYet:
        return "no report yet";
    case K::NotKnown:
        return "not known whether sent";
    case K::Delivered:
        break;
    }
    // Delivered, and any value outside the listed cases, is worded as delivered with its discharge
    // time.
    return "delivered " + state.dischargeTime;
}

std::string ReportLine(const TDeliveryReport &report)
{
    // A report that is not final is worded as still trying. A final one goes through DeliveryLine
    // as delivered or not delivered, so the wait of 0 is never printed.
    if (!report.final)
        return report.recipient + " still trying: " + report.statusText + " " + statusText(report.status);
    TDeliveryVerdict verdict;
    verdict.state = report.delivered ? TDeliveryVerdict::TState::Delivered : TDeliveryVerdict::TState::NotDelivered;
    verdict.report = report;
    return DeliveryLine(report.recipient, verdict, 0);
}
