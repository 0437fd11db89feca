// An SMS-STATUS-REPORT (TS 23.040 9.2.2.3) as the programs keep it: which
// message it is about and what became of it. Made in one place, whether the
// report came as +CDS hex or was read from the phone's memory.
#pragma once

#include <string>

struct TPdu;

struct TDeliveryReport {
    std::string recipient;      // TP-RA as digits, "+" first when international
    int reference = -1;         // TP-MR
    std::string centreTime;     // TP-SCTS, ISO 8601 with offset
    std::string dischargeTime;  // TP-DT, ISO 8601 with offset
    int status = 0;             // TP-ST
    std::string statusText;     // TP-ST in words
    bool delivered = false;     // TP-ST 0x00..0x1F: the message reached the recipient
    bool final = true;          // false for 0x20..0x3F: the centre is still trying
};

// The report of a status report the codec has read (type StatusReport).
TDeliveryReport DeliveryReportOf(const TPdu &statusReport);

// An SMS-STATUS-REPORT from a +CDS or a stored one, centre part first or
// not; false (and *report untouched) when the hex is no status report.
bool ReadDeliveryReport(const std::string &hex, TDeliveryReport *report);
