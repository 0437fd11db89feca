/*
 * Moves a part's outcome between TPartOutcome and five columns, using fixed words that match the
 * CHECK constraints of the schema. Two tables map kinds to words; BindPartOutcome writes with them
 * and ReadPartOutcome reads with them, throwing EHistory for a word found in neither table.
 * 'sending' is outside the tables: it is only recognised when reading, as Pending.
 */
#include "historyoutcomes.h"

#include "historysql.h"

namespace {

using TKind = TSubmitOutcome::TKind;
using TErrorKind = TFinalResult::TKind;

// The words of the schema's CHECK constraints, in one table each way.
struct TOutcomeWord {
    TKind kind;
    const char *word;
};
const TOutcomeWord OutcomeWords[] = {
    {TKind::Sent, "sent"},
    {TKind::Refused, "refused"},
    {TKind::NoPrompt, "no prompt"},
    {TKind::NoAnswer, "no answer"},
    {TKind::Interrupted, "interrupted"},
    {TKind::WriteFailed, "write failed"},
    {TKind::NotSent, "not sent"},
};

struct TErrorKindWord {
    TErrorKind kind;
    const char *word;
};
const TErrorKindWord ErrorKindWords[] = {
    {TErrorKind::Ok, "ok"},
    {TErrorKind::Error, "error"},
    {TErrorKind::CmsError, "cms error"},
    {TErrorKind::CmeError, "cme error"},
    {TErrorKind::Other, "other"},
};

std::string optionalText(const TStatement &statement, int column)
{
    return statement.IsNull(column) ? std::string() : statement.Text(column);
}

std::int64_t optionalInt(const TStatement &statement, int column, std::int64_t none)
{
    return statement.IsNull(column) ? none : statement.Int(column);
}

}  // namespace

const char *const SendingWord = "sending";

const char *OutcomeWord(TKind kind)
{
    for (const TOutcomeWord &w : OutcomeWords)
        if (w.kind == kind)
            return w.word;
    // Pending has no entry in the table, so it is stored as 'not sent'.
    return "not sent";  // Pending
}

const char *ErrorKindWord(TErrorKind kind)
{
    for (const TErrorKindWord &w : ErrorKindWords)
        if (w.kind == kind)
            return w.word;
    return "other";
}

void BindPartOutcome(TStatement &statement, int first, const TPartOutcome &outcome)
{
    statement.Bind(first, std::string(OutcomeWord(outcome.kind)));
    // All four optional columns are set to NULL first; each case then fills only what its kind
    // has.
    for (int i = 1; i <= 4; ++i)
        statement.BindNull(first + i);
    switch (outcome.kind) {
    case TKind::Refused:
        statement.Bind(first + 1, std::string(ErrorKindWord(outcome.refusal.kind)));
        // A negative code means that there is none, and it stays NULL. ReadPartOutcome reads NULL
        // back as -1.
        if (outcome.refusal.code >= 0)
            statement.Bind(first + 2, std::int64_t(outcome.refusal.code));
        // An empty line stays NULL and is read back as an empty string.
        if (!outcome.refusal.line.empty())
            statement.Bind(first + 4, outcome.refusal.line);
        break;
    case TKind::NoPrompt:
    case TKind::NoAnswer:
        statement.Bind(first + 3, std::int64_t(outcome.waitedMs));
        break;
    case TKind::WriteFailed:
        statement.Bind(first + 4, outcome.detail);
        break;
    case TKind::Sent:
    case TKind::Interrupted:
    case TKind::NotSent:
    case TKind::Pending:
        break;
    }
}

TPartOutcome ReadPartOutcome(const TStatement &statement, int first, const std::string &path)
{
    const std::string word = statement.Text(first);
    TPartOutcome outcome;
    if (word == SendingWord) {
        outcome.kind = TKind::Pending;
        return outcome;
    }
    const TOutcomeWord *known = nullptr;
    for (const TOutcomeWord &w : OutcomeWords)
        if (word == w.word)
            known = &w;
    if (!known)
        throw EHistory(path + ": cannot read: a part's outcome is '" + word + "', unknown to this vorsms");
    outcome.kind = known->kind;
    // A NULL waited_ms reads as 0.
    outcome.waitedMs = optionalInt(statement, first + 3, 0);
    const std::string detail = optionalText(statement, first + 4);
    // For every kind except Refused, the detail column is the outcome's detail; for Refused it
    // holds the refusal's line instead.
    if (outcome.kind != TKind::Refused) {
        outcome.detail = detail;
        return outcome;
    }
    // A NULL error_kind reads as an empty string, matches no word and throws below.
    const std::string errorKind = optionalText(statement, first + 1);
    outcome.refusal.kind = TErrorKind::Other;
    bool kindKnown = false;
    for (const TErrorKindWord &w : ErrorKindWords)
        if (errorKind == w.word) {
            outcome.refusal.kind = w.kind;
            kindKnown = true;
        }
    if (!kindKnown)
        throw EHistory(path + ": cannot read: a part's error kind is '" + errorKind + "', unknown to this vorsms");
    outcome.refusal.code = int(optionalInt(statement, first + 2, -1));
    outcome.refusal.line = detail;
    return outcome;
}
