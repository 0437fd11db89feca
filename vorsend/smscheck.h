// What a message and its numbers must satisfy before any byte goes to the
// phone: the numbers are the digits a user may dial (numberrule.h), and the
// GSM 7-bit default alphabet holds what the text may contain, 160 septets at
// most. The rules are the codec's; the refusal's words are the window's.
#pragma once

#include "ansialphabet.h"
#include "numberrule.h"

#include <QString>

#include <string>

constexpr int MaxSeptets = 160;

// The window's refusal of the characters a message cannot carry, or "" when
// it can carry them all. notInWindows1252: what ToAnsi could not map (the
// window sends Windows-1252, so those never reach the encoder, even where the
// GSM alphabet has them, like Δ); text: the Windows-1252 text to be sent. All
// are named in one list first, then each kind with its reason.
QString CharacterRefusal(const QString &notInWindows1252, const std::string &text);
