/*
 * Prints each inbox message on standard output, either as one compact JSON line or as a block of
 * lines with an empty line between blocks.
 */
#include "messageprinter.h"

#include "console.h"
#include "inboxprint.h"

void TMessagePrinter::Print(const QList<TInboxMessage> &messages)
{
    for (const TInboxMessage &m : messages) {
        if (json_) {
            PrintLine(MessageJson(m).toStdString());
            continue;
        }
        if (printed_)
            PrintLine("");
        printed_ = true;
        for (const QString &line : MessageBlock(m))
            PrintLine(line.toStdString());
    }
}
