/*
 * Builds the signature once as a Windows-1252 string and appends its UTF-8 conversion to outgoing
 * text only when asked.
 */
#include "messagesignature.h"

#include "windows1252.h"

const char *const ProductWebAddress = "www.quenzar.example.org";
const std::string MessageSignature =
    std::string(" SMS Sent by PC Using Quenzar_SMS_Sender of ") + ProductWebAddress;

std::string WithSignature(const std::string &utf8Text, bool signature)
{
    return signature ? utf8Text + Windows1252ToUtf8(MessageSignature) : utf8Text;
}
