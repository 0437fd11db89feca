// The parts of an information line as phones write them (V.250 5.7.1,
// TS 27.007 4.1): "+NAME: a,"b, c",(0-3)" is the name up to the colon, then
// values between commas; a quoted string or a parenthesised list may hold
// commas of its own. Read as tolerantly as real phones need: the name in any
// case, no blank or several after the colon, blanks around each value, a CR
// or LF left at the end. The readers of this folder share them.
// Plain C++, no Qt.
#pragma once

#include <string>
#include <vector>

// The text without blanks, tabs, CR or LF at either end.
std::string AnswerTrimmed(const std::string &text);

// The text with a..z as A..Z: answers name their fields in either case.
std::string AnswerUpper(std::string text);

// True, with rest set to what follows the colon, when line (blanks before it
// allowed) starts with name and a colon: "+CSQ" of "+csq:17,99" gives
// "17,99". The name is compared in any case.
bool AnswerAfterName(const std::string &line, const std::string &name, std::string &rest);

// The values between the commas of rest, each trimmed; a comma inside quotes
// or parentheses does not split. "" gives one empty value. unclosed, when
// given, is set when a quote or a parenthesis is left open at the end.
std::vector<std::string> AnswerFields(const std::string &rest, bool *unclosed = nullptr);

// A decimal number of at most maxDigits digits (no sign, no blanks inside).
bool AnswerNumber(const std::string &field, int &value, int maxDigits = 6);

// The text of a string value: inside its quotes when it has both, the value
// itself when it has none. False for a value with one quote only, or quotes
// inside it.
bool AnswerString(const std::string &field, std::string &text);
