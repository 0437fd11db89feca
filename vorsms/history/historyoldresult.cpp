/*
 * Reads the result words of schema versions 1 and 2 back into a typed TPartOutcome. ReadOldResult
 * tries the texts in order: exactly "sent", then the send's own phrases, then "+CMS/+CME ERROR n
 * (meaning)", then a bare final result line. Each parser accepts a text only when saying its typed
 * value again reproduces that text exactly, through DescribeOutcome, the error meaning tables or
 * DescribeFinalResult. Any text that no parser accepts becomes a refusal of kind Other, with the
 * text as its line.
 */
#include "historyoldresult.h"

#include "phoneerrors.h"

#include <optional>

namespace {

using TKind = TSubmitOutcome::TKind;
using TErrorKind = TFinalResult::TKind;

bool startsWith(const std::string &s, const std::string &prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string &s, const std::string &suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Up to maxDigits decimal digits, nothing else.
std::optional<std::int64_t> digits(const std::string &s, std::size_t maxDigits)
{
    // maxDigits bounds the value: 12 for milliseconds, 9 for seconds (which are later multiplied
    // by 1000) and 5 for an error code. Empty text, a sign or a space gives nullopt.
    if (s.empty() || s.size() > maxDigits)
        return std::nullopt;
    std::int64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// "60 s" or "1500 ms".
std::optional<TMillis> duration(const std::string &s)
{
    // Example: "1500 ms" reads as 1500, and "60 s" reads as 60 seconds, so 60000 ms.
    if (endsWith(s, " ms")) {
        return digits(s.substr(0, s.size() - 3), 12);
    }
    if (endsWith(s, " s")) {
        if (const auto n = digits(s.substr(0, s.size() - 2), 9))
            return *n * 1000;
    }
    return std::nullopt;
}

// "+CMS ERROR 330 (SMSC address unknown)", "+CME ERROR 10 (SIM not inserted)",
// "+CMS ERROR 999": a refusal's number, with the meaning the table gives it.
std::optional<TFinalResult> numberedRefusal(const std::string &text)
{
    const bool cms = startsWith(text, "+CMS ERROR ");
    if (!cms && !startsWith(text, "+CME ERROR "))
        return std::nullopt;
    // Both prefixes are 11 characters long, so rest starts at the code. For "+CMS ERROR 330 (SMSC
    // address unknown)", rest is "330 (SMSC address unknown)", end is 3 and the code is 330.
    const std::string rest = text.substr(11);
    const std::size_t end = rest.find(' ');
    const auto code = digits(rest.substr(0, end), 5);
    if (!code)
        return std::nullopt;
    const std::string meaning = cms ? CmsErrorMeaning(int(*code)) : CmeErrorMeaning(int(*code));
    // Rebuilds the text from the code and the meaning in the table. "+CMS ERROR 999" with no
    // meaning expects rest to be just "999". Words that differ from the table's reject the text
    // here, leaving it to lineRefusal or to Other.
    const std::string expected = std::to_string(*code) + (meaning.empty() ? "" : " (" + meaning + ")");
    if (rest != expected)
        return std::nullopt;
    TFinalResult refusal;
    refusal.kind = cms ? TErrorKind::CmsError : TErrorKind::CmeError;
    refusal.code = int(*code);
    return refusal;
}

// A final result line as the phone said it, where its words are that line:
// "ERROR", "+CMS ERROR: <text>", "NO CARRIER", ...
std::optional<TFinalResult> lineRefusal(const std::string &text)
{
    TFinalResult refusal;
    // A line is accepted only when parsing it and describing it again give back the same text.
    if (!ParseFinalResult(text, refusal) || refusal.line != text || DescribeFinalResult(refusal) != text)
        return std::nullopt;
    // A numbered CMS/CME error in the colon form is rejected here, so that text is kept as Other.
    if ((refusal.kind == TErrorKind::CmsError || refusal.kind == TErrorKind::CmeError) && refusal.code >= 0)
        return std::nullopt;  // written "+CMS ERROR 330 (...)", never with the colon
    return refusal;
}

// The send's words for the kinds without a refusal, each checked by saying
// the typed outcome again.
std::optional<TPartOutcome> describedOutcome(const std::string &text)
{
    TPartOutcome outcome;
    static const std::string noPrompt = "not sent: the phone did not ask for the message within ";
    static const std::string noAnswer = "no answer within ";
    // noPrompt has to be tested before the general "not sent: ", because its text starts with
    // those words as well.
    if (startsWith(text, noPrompt)) {
        outcome.kind = TKind::NoPrompt;
    } else if (startsWith(text, noAnswer)) {
        outcome.kind = TKind::NoAnswer;
    } else if (startsWith(text, "not sent: ")) {
        outcome.kind = TKind::WriteFailed;
        outcome.detail = text.substr(10);
    } else if (text == "not sent") {
        outcome.kind = TKind::NotSent;
    } else {
        // Anything else is tentatively Interrupted. The check at the end rejects it unless the
        // text is exactly what DescribeOutcome says for Interrupted.
        outcome.kind = TKind::Interrupted;
    }
    TExchangeTimes times;
    if (outcome.kind == TKind::NoPrompt || outcome.kind == TKind::NoAnswer) {
        const std::string &prefix = outcome.kind == TKind::NoPrompt ? noPrompt : noAnswer;
        // The wait runs up to " (" or to the end of the text. "no answer within 60 s (it may or
        // may not have been sent)" gives "60 s", which is 60000 ms. Both the prompt and result
        // times are set to it, so DescribeOutcome can say the same number again.
        const std::size_t end = text.find(" (", prefix.size());
        const auto waited = duration(text.substr(prefix.size(), end == std::string::npos ? end : end - prefix.size()));
        if (!waited)
            return std::nullopt;
        outcome.waitedMs = *waited;
        times.prompt = times.result = *waited;
    }
    TSubmitOutcome said;
    said.kind = outcome.kind;
    said.detail = outcome.detail;
    if (DescribeOutcome(said, times) != text)
        return std::nullopt;
    return outcome;
}

}  // namespace

TPartOutcome ReadOldResult(const std::string &text)
{
    TPartOutcome outcome;
    if (text == "sent") {
        outcome.kind = TKind::Sent;
        return outcome;
    }
    if (const auto typed = describedOutcome(text))
        return *typed;
    // Only texts that are none of the typed phrases reach this point; every such text is a
    // refusal.
    outcome.kind = TKind::Refused;
    if (const auto refusal = numberedRefusal(text)) {
        outcome.refusal = *refusal;
    } else if (const auto said = lineRefusal(text)) {
        outcome.refusal = *said;
    } else {
        outcome.refusal.kind = TErrorKind::Other;
        outcome.refusal.line = text;
    }
    return outcome;
}
