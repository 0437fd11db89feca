/*
 * Validates a send request and returns the text to send. It throws std::invalid_argument, worded
 * for the user, at the first problem found: no recipient, a malformed centre or recipient,
 * characters the GSM 7-bit alphabet cannot hold, or too many septets.
 */
#include "messagecheck.h"

#include "Unit3.h"
#include "ansitext.h"
#include "smscheck.h"

#include <stdexcept>

std::string CheckedMessageText(const TMessageRequest &request)
{
    if (request.recipients.empty())
        throw std::invalid_argument("no recipient: give at least one --to DIGITS");
    if (!request.centre.empty() && !IsDialableNumber(request.centre))
        throw std::invalid_argument("--centre \"" + request.centre + "\" must hold digits only (no leading \"+\", "
                                    "no blanks), at most 15");
    for (const std::string &number : request.recipients)
        if (!IsDialableNumber(number))
            throw std::invalid_argument("--to \"" + number + "\" must hold digits only (no leading \"+\", "
                                        "no blanks), at least 1 and at most 15");

    QString notInWindows1252;
    std::string text = ToAnsi(request.text, notInWindows1252);
    // The signature is appended before the character and length checks, so it counts against both.
    if (request.signature)
        text += MessageSignature;
    // Characters Windows-1252 could not hold and those outside the GSM alphabet are reported
    // together in one message.
    const QString lacking = notInWindows1252 + FromAnsi(CharsOutsideGsmAlphabet(text));
    if (!lacking.isEmpty())
        throw std::invalid_argument(("an SMS in the GSM 7-bit alphabet cannot carry these characters: " + lacking)
                                        .toStdString());
    // The limit is counted in septets, not characters, so characters that take two septets make
    // the count larger than the text's length.
    const int septets = EncodeUserData(text).septets;
    if (septets > MaxSeptets)
        throw std::invalid_argument("the message is too long: " +
                                    std::string(request.signature ? "with its signature " : "") + "it takes " +
                                    std::to_string(septets) + " characters of the GSM alphabet, one SMS holds " +
                                    std::to_string(MaxSeptets) + " (each of ^ { } \\ [ ~ ] | and the euro sign "
                                    "counts twice)");
    return text;
}
