// Prints stored messages as vorsms list and watch show them: blocks of
// "name: value" lines with an empty line between two, or a JSON object a line.
#pragma once

#include "inboxmessages.h"

class TConsole;

class TMessagePrinter {
public:
    explicit TMessagePrinter(bool json) : json_(json) {}
    void Print(const QList<TInboxMessage> &messages, TConsole &console);

private:
    bool json_;
    bool printed_ = false;  // a block is out: the next one after an empty line
};
