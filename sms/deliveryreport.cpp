/*
 * Builds a TDeliveryReport from a decoded status-report PDU. ReadDeliveryReport first decodes the
 * hex, trying it with a centre part and then without one.
 */
#include "deliveryreport.h"

#include "deliverystatus.h"
#include "pdureader.h"
#include "smstime.h"

TDeliveryReport DeliveryReportOf(const TPdu &p)
{
    TDeliveryReport r;
    r.recipient = p.address.text;
    r.reference = p.reference;
    r.centreTime = SmsTimeIso(p.centreTime);
    r.dischargeTime = SmsTimeIso(p.dischargeTime);
    r.status = p.status;
    r.statusText = DeliveryStatusWords(p.status);
    const TDeliveryClass c = DeliveryClassOf(p.status);
    r.delivered = c == TDeliveryClass::Delivered;
    // A reserved class counts as final as well: only the still-trying class stays open.
    r.final = c != TDeliveryClass::StillTrying;
    return r;
}

bool ReadDeliveryReport(const std::string &hex, TDeliveryReport *report)
{
    // A +CDS carries the centre part in PDU mode (TS 27.005 3.4.1), yet some
    // phones leave it out.
    for (TCentrePart centre : {TCentrePart::Present, TCentrePart::Absent}) {
        TReadOptions options;
        options.centre = centre;
        const TPduReading reading = ReadPdu(hex, options);
        // A failed reading, a PDU of another type or a negative status moves on to the next
        // layout. The first layout that passes wins, so hex that reads either way is taken with
        // the centre part.
        if (!reading.ok() || reading.pdu.type != TTpduType::StatusReport || reading.pdu.status < 0)
            continue;
        *report = DeliveryReportOf(reading.pdu);
        return true;
    }
    return false;
}
