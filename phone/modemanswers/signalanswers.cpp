/*
 * Turns +CSQ and +CESQ lines into their raw values plus one TSignal in dBm. numbers() checks the
 * name and the exact count of numeric fields. step() maps a +CESQ level onto dBm from a floor and
 * a top. A value out of range, such as 99 or 255, leaves that signal unknown.
 */
#include "signalanswers.h"

#include "answerfields.h"

#include <vector>

namespace {

// One step of a TS 27.007 8.69 table: 0 is below floor (given as floor,
// "or less"), 1..top rise by 1 dB from floor, top is "or more".
TSignal step(TSignalSource source, int value, int floor, int top)
{
    TSignal s;
    // 99 and 255 lie above every top, so they give an unknown signal.
    if (value < 0 || value > top)
        return s;
    s.source = source;
    s.known = true;
    // Worked case for RSRP: 0 gives -140 with bound -1, 50 gives -140+49 = -91, and 97 gives -44
    // with bound 1.
    s.dbm = value == 0 ? floor : floor + value - 1;
    s.bound = value == 0 ? -1 : value == top ? 1 : 0;
    return s;
}

bool numbers(const std::string &line, const char *name, std::size_t count, std::vector<int> &out)
{
    std::string rest;
    if (!AnswerAfterName(line, name, rest))
        return false;
    const std::vector<std::string> f = AnswerFields(rest);
    if (f.size() != count)
        return false;
    out.assign(count, -1);
    for (std::size_t i = 0; i < count; ++i)
        if (!AnswerNumber(f[i], out[i], 3))
            return false;
    return true;
}

}  // namespace

std::string SignalTechnology(TSignalSource source)
{
    switch (source) {
    case TSignalSource::Rsrp: return "LTE";
    case TSignalSource::Rscp: return "UMTS";
    case TSignalSource::Rxlev: return "GSM";
    default: return std::string();
    }
}

TCsq ReadCsq(const std::string &line)
{
    TCsq c;
    std::vector<int> v;
    if (!numbers(line, "+CSQ", 2, v))
        return c;
    c.readable = true;
    c.rssi = v[0];
    c.ber = v[1];
    // rssi 10 gives -113+20 = -93 dBm; 99 fails this test and leaves the signal unknown.
    if (c.rssi <= 31) {
        c.signal.source = TSignalSource::Rssi;
        c.signal.known = true;
        c.signal.dbm = -113 + 2 * c.rssi;
        c.signal.bound = c.rssi == 0 ? -1 : c.rssi == 31 ? 1 : 0;
    }
    return c;
}

TCesq ReadCesq(const std::string &line)
{
    TCesq c;
    std::vector<int> v;
    if (!numbers(line, "+CESQ", 6, v))
        return c;
    c.readable = true;
    c.rxlev = v[0];
    c.ber = v[1];
    c.rscp = v[2];
    c.ecno = v[3];
    c.rsrq = v[4];
    c.rsrp = v[5];
    // The order sets the priority: the first known of RSRP, RSCP and RXLEV wins.
    for (const TSignal &s : {step(TSignalSource::Rsrp, c.rsrp, -140, 97), step(TSignalSource::Rscp, c.rscp, -120, 96),
                             step(TSignalSource::Rxlev, c.rxlev, -110, 63)})
        if (s.known) {
            c.signal = s;
            break;
        }
    return c;
}
