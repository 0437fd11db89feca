// The battery (TS 27.007 8.4): +CBC: <bcs>,<bcl>[,<voltage>]
//   bcs 0 powered by the battery, 1 a battery connected but power from
//   elsewhere, 2 no battery, 3 a power fault; bcl 0..100 per cent (0: empty
//   or not known); some modules add the voltage in mV (+CBC: 0,85,4100), a
//   SIMCom SIM7600 gives the voltage alone (+CBC: 3.921V).
// Plain C++, no Qt.
#pragma once

#include <string>

struct TBattery {
    bool readable = false;
    int status = -1;      // <bcs>; -1 when not given
    int percent = -1;     // <bcl>; -1 when not given
    int millivolts = -1;  // -1 when not given
};

TBattery ReadBattery(const std::string &line);

// "85 %, on battery", "100 %, on external power", "no battery", "power
// fault", with ", 4.100 V" when the voltage is known; "not known" when the
// line was not readable.
std::string BatteryWords(const TBattery &battery);
