#include "messagecheck.h"

#include "messagesignature.h"
#include "numberrule.h"

#include <stdexcept>

namespace {

void checkNumbers(const TMessageRequest &request)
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
}

}  // namespace

std::vector<TAddressedMessage> EncodedMessages(const TMessageRequest &request, unsigned char firstReference)
{
    checkNumbers(request);
    const std::string utf8 = WithSignature(request.text.toStdString(), request.signature);

    std::vector<TAddressedMessage> messages;
    unsigned char reference = firstReference;
    for (const std::string &number : request.recipients) {
        TAddressedMessage m;
        m.number = number;
        m.reference = reference++;
        try {
            m.encoded = EncodeSms(utf8, request.centre, number, request.encoding, request.maxParts, m.reference);
        } catch (const ESmsRefused &e) {
            // The encoder's words, with the option that changes the outcome.
            using K = ESmsRefused::TKind;
            if (e.kind == K::NotInAlphabet)
                throw std::invalid_argument(
                    "--encoding gsm: an SMS in the GSM 7-bit alphabet cannot carry these characters: " + e.characters);
            if (e.kind == K::TooManyParts)
                throw std::invalid_argument(std::string(request.signature ? "with its signature " : "") + e.what() +
                                            " (--max-parts " + std::to_string(request.maxParts) + ")");
            throw;
        }
        messages.push_back(std::move(m));
    }
    return messages;
}

