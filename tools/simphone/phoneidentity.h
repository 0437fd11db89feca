// Who the simulated handset says it is, and its stored settings.
#pragma once

#include <QByteArray>

struct PhoneIdentity {
    QByteArray maker = "Simphone Devices";
    QByteArray model = "SP-100";
    QByteArray revision = "1.0";
    QByteArray imei = "353456789012348";  // fictitious, check digit valid
    QByteArray operatorName = "Simnet Mobile";
    QByteArray centre = "+15550100999";   // the stored message centre (+CSCA)
    int batteryPercent = 85;
    int batteryStatus = 0;  // +CBC <bcs>: 0 on battery, 1 on external power, 2 no battery, 3 power fault
    QByteArray imsi = "001010123456789";
    // The phone's own number (+CNUM); a message submitted to it comes back
    // into the phone's memory as received. Empty: none.
    QByteArray ownNumber = "+15550100200";
};
