// The signal strength a phone reports, in dBm:
//   AT+CSQ   +CSQ: <rssi>,<ber>            TS 27.007 8.5: rssi 0 is -113 dBm
//            or less, 1 -111, 2..30 -109..-53 in steps of 2, 31 -51 or more,
//            99 not known
//   AT+CESQ  +CESQ: <rxlev>,<ber>,<rscp>,<ecno>,<rsrq>,<rsrp>   TS 27.007
//            8.69: rxlev (GSM) 0 below -110 dBm, 1..63 -110..-48; rscp
//            (UMTS) 0 below -120, 1..96 -120..-25; rsrp (LTE) 0 below -140,
//            1..97 -140..-44; 99 or 255 not known
// Plain C++, no Qt.
#pragma once

#include <string>

enum class TSignalSource {
    None,   // nothing known
    Rssi,   // +CSQ, of whatever the phone is on
    Rxlev,  // GSM, +CESQ
    Rscp,   // UMTS, +CESQ
    Rsrp,   // LTE, +CESQ
};

struct TSignal {
    TSignalSource source = TSignalSource::None;
    bool known = false;
    int dbm = 0;  // when known
    // -1: dbm or less (the lowest step: CESQ's is "below", given as its
    // floor), 1: dbm or more (the highest), 0: dbm up to the next step.
    int bound = 0;
};

// "LTE", "UMTS", "GSM" for the +CESQ sources, "" for +CSQ's and none.
std::string SignalTechnology(TSignalSource source);

struct TCsq {
    bool readable = false;  // a +CSQ line with two numbers
    int rssi = -1, ber = -1;  // as given; ber 0..7, 99 not known
    TSignal signal;
};

TCsq ReadCsq(const std::string &line);

struct TCesq {
    bool readable = false;  // a +CESQ line with six numbers
    int rxlev = -1, ber = -1, rscp = -1, ecno = -1, rsrq = -1, rsrp = -1;  // as given
    // The known one of the newest technology: RSRP, else RSCP, else RXLEV
    // (a phone gives the one of the network it is on, the others "not known").
    TSignal signal;
};

TCesq ReadCesq(const std::string &line);

// The lowest and highest dBm the readers give (CESQ's RSRP floor, CESQ's
// RSCP ceiling): what a caller may check a reading against.
constexpr int LowestSignalDbm = -140;
constexpr int HighestSignalDbm = -25;
