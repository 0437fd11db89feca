/*
 * Builds the refusal for a message from two lists of characters. One is what the caller could not
 * map to Windows-1252; the other is what the encoded bytes hold outside the GSM alphabet. The
 * result is empty when both lists are empty.
 */
#include "smscheck.h"

#include "ansitext.h"

QString CharacterRefusal(const QString &notInWindows1252, const std::string &text)
{
    // The offending bytes go back to Unicode so they can be shown beside the first list.
    const QString notInGsm = FromAnsi(CharsOutsideGsmAlphabet(text));
    if (notInWindows1252.isEmpty() && notInGsm.isEmpty())
        return {};
    // The first line names both kinds together; the lines after it repeat each kind with its own
    // reason.
    QString out = QStringLiteral("The message cannot be sent: it holds characters an SMS from this program "
                                 "cannot carry: ")
                  + notInWindows1252 + notInGsm;
    if (!notInWindows1252.isEmpty())
        out += QStringLiteral("\nNot in Windows-1252, the character set the program sends: ") + notInWindows1252;
    if (!notInGsm.isEmpty())
        out += QStringLiteral("\nNot in the GSM 7-bit alphabet: ") + notInGsm;
    return out + QStringLiteral("\nNothing was sent.");
}
