/*
 * Builds one encoded message per recipient after checking the numbers and the text, and turns the
 * refusals into the words the user reads. EncodedMessages checks every number before it encodes
 * any, so a bad --to anywhere stops the run before any encoding. Encoder refusals become
 * std::invalid_argument naming the option to change, and NothingSent adds the closing words.
 */
#include "messagecheck.h"

#include "messagesignature.h"
#include "numberrule.h"
#include "showntext.h"

#include <stdexcept>

namespace {

// The rule of --to and --centre in words, after the number quoted.
const char *const NumberRule = " must be digits, or \"+\" and digits for an international number (no blanks, "
                               "dashes or letters, a \"+\" only in front), at least 1 and at most 15 digits";

std::string quoted(const std::string &number) { return "\"" + ShownText(number) + "\""; }

void checkNumbers(const TMessageRequest &request)
{
    // The recipients are checked before the centre, so with no --to this refusal wins whatever
    // --centre holds.
    if (request.recipients.empty())
        throw std::invalid_argument("no recipient: give at least one --to NUMBER");
    if (!request.centre.empty() && !IsCommandLineNumber(request.centre))
        throw std::invalid_argument("--centre " + quoted(request.centre) + NumberRule);
    for (const std::string &number : request.recipients)
        if (!IsCommandLineNumber(number))
            throw std::invalid_argument("--to " + quoted(number) + NumberRule);
}

// A text left empty by mistake (an empty standard input) is no message.
class EEmptyText : public std::invalid_argument {
public:
    // Its own type lets NothingSent tell this refusal from the others and point to --allow-empty.
    EEmptyText() : std::invalid_argument("the text is empty") {}
};

void checkText(const TMessageRequest &request)
{
    if (request.text.isEmpty() && !request.allowEmpty)
        throw EEmptyText();
}

}  // namespace

std::vector<TAddressedMessage> EncodedMessages(const TMessageRequest &request, unsigned char firstReference)
{
    checkNumbers(request);
    checkText(request);
    // The signature is appended once, before the loop, so each recipient gets the same text.
    const std::string utf8 = WithSignature(request.text.toStdString(), request.signature);

    std::vector<TAddressedMessage> messages;
    unsigned char reference = firstReference;
    for (const std::string &number : request.recipients) {
        TAddressedMessage m;
        m.number = number;
        // Post-increment on unsigned char wraps: firstReference 255 with three recipients gives
        // references 255, 0 and 1.
        m.concatReference = reference++;
        try {
            m.encoded = EncodeSms(utf8, request.centre, number, request.encoding, request.maxParts, m.concatReference);
        } catch (const ESmsRefused &e) {
            // The encoder's words, with the option that changes the outcome.
            using K = ESmsRefused::TKind;
            if (e.kind == K::NotInAlphabet)
                throw std::invalid_argument(
                    "--encoding gsm: an SMS in the GSM 7-bit alphabet cannot carry these characters: " + e.characters);
            // With a signature and --max-parts 3, the encoder's words become "with its signature
            // ... (--max-parts 3)".
            if (e.kind == K::TooManyParts)
                throw std::invalid_argument(std::string(request.signature ? "with its signature " : "") + e.what() +
                                            " (--max-parts " + std::to_string(request.maxParts) + ")");
            // Any other kind of encoder refusal is rethrown unchanged.
            throw;
        }
        messages.push_back(std::move(m));
    }
    return messages;
}

std::string NothingSent(const std::invalid_argument &refusal)
{
    std::string words = std::string(refusal.what()) + "; nothing was sent";
    if (dynamic_cast<const EEmptyText *>(&refusal))
        words += " (--allow-empty sends it)";
    return words;
}
