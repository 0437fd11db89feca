// A stored message as vorsms list and watch print it: a block of
// "name: value" lines, or one JSON object on one line.
#pragma once

#include "inboxmessages.h"

#include <QStringList>

// index: 4,5,6 / status / from / centre / time / encoding / parts / text;
// continuation lines of the text indented by two blanks.
QStringList MessageBlock(const TInboxMessage &message);

// {"indexes":[4,5,6],"status":"read","sender":..,"sender_type":..,"centre":..,
//  "time":..,"encoding":..,"parts":{"have":3,"total":3},"missing":[],"text":..}
QString MessageJson(const TInboxMessage &message);
