// The command that sends a USSD code or a reply to the network (TS 27.007
// 7.15), and the one that ends the session:
//   AT+CUSD=1,"*100#",15          the code as text, <dcs> 15 (GSM 7-bit)
//   AT+CUSD=1,"AA180C3602",15     the same packed as GSM 7-bit hex, for
//                                 phones that want it so (Huawei sticks)
//   AT+CUSD=2                     cancel
// Plain C++, no Qt.
#pragma once

#include <string>

struct TUssdCommand {
    std::string line;     // empty when refused
    std::string refused;  // why not, in words
};

// code is UTF-8: a USSD string of the GSM 7-bit alphabet (TS 23.038
// 6.2.1), at most 182 characters (160 octets packed). As text it is
// written as it is, so it must also be printable ASCII without a double
// quote; packed, the extension table's characters take two septets and 7
// spare bits at the end hold a CR (TS 23.038 6.1.2.3.1).
TUssdCommand UssdCommand(const std::string &code, bool packed);

// The packed septets of code as upper-case hex ("*100#" is AA180C3602);
// empty, with *refused set, when code is not in the alphabet.
std::string PackedUssdHex(const std::string &code, std::string *refused = nullptr);

std::string UssdCancelCommand();
