/*
 * Classifies TP-ST values and puts them into words. Bits 6 and 5 of the status choose the class,
 * and the low five bits index the table for that class. Within each block of 32 values, the upper
 * 16 are left to the service centre.
 */
#include "deliverystatus.h"

namespace {

// The temporary errors, the same for "still trying" (0x2n) and "given up" (0x6n).
const char *const Temporary[] = {"congestion", "recipient busy", "no response from the recipient",
                                 "service rejected", "quality of service not available",
                                 "error in the recipient"};

const char *const Permanent[] = {"remote procedure error", "incompatible destination",
                                 "connection rejected by the recipient", "not obtainable",
                                 "quality of service not available", "no interworking available",
                                 "validity period expired", "deleted by the sender",
                                 "deleted by the service centre's administration", "the message does not exist"};

const char *const Completed[] = {"received by the recipient",
                                 "forwarded to the recipient, delivery not confirmed",
                                 "replaced by the service centre"};

}  // namespace

TDeliveryClass DeliveryClassOf(int status)
{
    // Values outside 0..0x7F, negatives included, are reserved.
    if (status < 0 || status > 0x7F)
        return TDeliveryClass::Reserved;
    // The shift leaves 0..3 for any status in range: 0x45 >> 5 = 2.
    return TDeliveryClass(status >> 5);
}

const char *DeliveryClassName(TDeliveryClass c)
{
    switch (c) {
    case TDeliveryClass::Delivered: return "delivered";
    case TDeliveryClass::StillTrying: return "still trying";
    case TDeliveryClass::PermanentError: return "permanent error";
    case TDeliveryClass::GivenUp: return "given up";
    case TDeliveryClass::Reserved: break;
    }
    return "reserved";
}

std::string DeliveryStatusWords(int status)
{
    if (status < 0 || status > 0x7F)
        return "reserved";
    // 0x62 gives low 2, the third entry of its class's table; 0x35 gives low 0x15, which is
    // specific to the centre.
    const int low = status & 0x1F;
    // In each group of 32 the upper 16 values are the centre's own.
    if (low >= 0x10)
        return "specific to the service centre";
    switch (DeliveryClassOf(status)) {
    case TDeliveryClass::Delivered:
        // Each bound equals the size of its table (3, 6 and 10), and any low value past the end is
        // reserved.
        return low < 3 ? Completed[low] : "reserved";
    case TDeliveryClass::StillTrying:
    case TDeliveryClass::GivenUp:
        return low < 6 ? Temporary[low] : "reserved";
    case TDeliveryClass::PermanentError:
        return low < 10 ? Permanent[low] : "reserved";
    case TDeliveryClass::Reserved: break;
    }
    return "reserved";
}
