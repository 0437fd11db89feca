#include "outcomeline.h"

#include "phoneerrors.h"

std::string RefusalText(const TFinalResult &refusal)
{
    using K = TFinalResult::TKind;
    // A negative code means the phone gave none, so the result is described as it came; any result
    // other than a CMS or CME error is described the same way.
    if (refusal.code < 0 || (refusal.kind != K::CmsError && refusal.kind != K::CmeError))
        return DescribeFinalResult(refusal);
    const bool cms = refusal.kind == K::CmsError;
    const std::string meaning = cms ? CmsErrorMeaning(refusal.code) : CmeErrorMeaning(refusal.code);
    std::string text = std::string(cms ? "+CMS ERROR " : "+CME ERROR ") + std::to_string(refusal.code);
    if (!meaning.empty())
        text += " (" + meaning + ")";
    return text;
}

std::string OutcomeLine(const TRecipientOutcome &outcome, const TExchangeTimes &times)
{
    using K = TRecipientOutcome::TKind;
    switch (outcome.kind) {
    case K::Sent:
        // A negative reference means none is known, and the line then just says sent.
        return outcome.number + (outcome.reference >= 0 ? " sent ref=" + std::to_string(outcome.reference)
                                                        : std::string(" sent"));
    case K::Refused:
        return outcome.number + " failed: " + RefusalText(outcome.refusal);
    default:
        return outcome.number + " failed: " + DescribeOutcome(outcome, times);
    }
}
