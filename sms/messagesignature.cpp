#include "messagesignature.h"

const char *const ProductWebAddress = "www.quenzar.example.org";
const std::string MessageSignature =
    std::string(" SMS Sent by PC Using Quenzar_SMS_Sender of ") + ProductWebAddress;
