// The status of a status report, TP-ST (TS 23.040 9.2.3.15), in words and in
// the four outcomes bits 7..6 give it.
#pragma once

#include <string>

enum class TDeliveryClass {
    Delivered,       // 0x00-0x1F: the transaction is completed
    StillTrying,     // 0x20-0x3F: a temporary error, the centre keeps trying
    PermanentError,  // 0x40-0x5F: the centre gave up for good
    GivenUp,         // 0x60-0x7F: a temporary error, the centre no longer tries
    Reserved,        // 0x80-0xFF: bit 8 is reserved
};

TDeliveryClass DeliveryClassOf(int status);

// "delivered", "still trying", "permanent error", "given up", "reserved".
const char *DeliveryClassName(TDeliveryClass c);

// The value's own meaning: "received by the recipient", "recipient busy",
// "validity period expired", ...; values the table leaves open are
// "reserved" or "specific to the service centre".
std::string DeliveryStatusWords(int status);
