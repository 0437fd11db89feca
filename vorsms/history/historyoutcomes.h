// A part's outcome in the history's columns (schema version 3): a fixed word
// for its kind, the phone's error as a word and a number, the wait, and the
// text the other columns cannot hold.
#pragma once

#include "history.h"

class TStatement;

// 'sent', 'refused', 'no prompt', 'no answer', 'interrupted', 'write failed',
// 'not sent' (a part still pending when the send ended is one not sent).
// A part recorded before its message is written is 'sending' (SendingWord),
// read back as Pending: a run that never came back to it leaves it so, and
// nobody knows whether it went out.
const char *OutcomeWord(TSubmitOutcome::TKind kind);
extern const char *const SendingWord;
// 'ok', 'error', 'cms error', 'cme error', 'other'.
const char *ErrorKindWord(TFinalResult::TKind kind);

// Binds outcome, error_kind, error_code, waited_ms and detail to the
// parameters first .. first + 4: each NULL where the kind has no such value.
// detail is a write failure's error, or a refusal's final result line.
void BindPartOutcome(TStatement &statement, int first, const TPartOutcome &outcome);

// The same five read from the columns first .. first + 4; throws EHistory
// for a word this version does not know.
TPartOutcome ReadPartOutcome(const TStatement &statement, int first, const std::string &path);
