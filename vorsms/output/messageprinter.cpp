/*
 * Prints messages on the given console, one JSON line each or as blocks. printed_ outlives a call,
 * so a later call's first block is also set apart by an empty line.
 */
#include "messageprinter.h"

#include "console.h"
#include "inboxprint.h"

void TMessagePrinter::Print(const QList<TInboxMessage> &messages, TConsole &console)
{
    for (const TInboxMessage &m : messages) {
        if (json_) {
            console.Out(MessageJson(m).toStdString());
            continue;
        }
        if (printed_)
            console.Out("");
        printed_ = true;
        for (const QString &line : MessageBlock(m))
            console.Out(line.toStdString());
    }
}
