/*
 * Reads a +CBC line into a TBattery and puts one into words. ReadBattery takes either a lone
 * voltage with its unit ("3.921V") or status and percent with an optional third value that is
 * plain millivolts or volts with a unit. Any value out of range or malformed gives a default
 * TBattery, unreadable. BatteryWords joins the status words with the voltage formatted by
 * voltage().
 */
#include "batterycharge.h"

#include "answerfields.h"

#include <vector>

namespace {

// "3.921V", "3.9 V", "4V": millivolts, false when it is not that.
bool volts(const std::string &field, int &mv)
{
    std::string t = AnswerTrimmed(field);
    if (t.empty() || (t.back() != 'V' && t.back() != 'v'))
        return false;
    // The unit is cut off before trimming again, so "3.9 V" with a blank before the V reads too.
    t = AnswerTrimmed(t.substr(0, t.size() - 1));
    const std::size_t dot = t.find('.');
    const std::string whole = t.substr(0, dot);
    std::string part = dot == std::string::npos ? std::string() : t.substr(dot + 1);
    int v = 0, p = 0;
    // At most two whole digits and three decimals, so "12.3456V" is refused.
    if (!AnswerNumber(whole, v, 2) || part.size() > 3 || (!part.empty() && !AnswerNumber(part, p, 3)))
        return false;
    // Pads the decimals to millivolts: "3.9" gives part "900" and p 900, so 3900; "3.921" stays
    // 921, so 3921.
    while (part.size() < 3) {
        part += '0';
        p *= 10;
    }
    mv = v * 1000 + p;
    return true;
}

std::string voltage(int mv)
{
    std::string frac = std::to_string(mv % 1000);
    // Pads the remainder to three digits: 4005 gives "005", so "4.005 V".
    frac.insert(0, 3 - frac.size(), '0');
    return std::to_string(mv / 1000) + "." + frac + " V";
}

}  // namespace

TBattery ReadBattery(const std::string &line)
{
    TBattery b;
    std::string rest;
    if (!AnswerAfterName(line, "+CBC", rest))
        return b;
    const std::vector<std::string> f = AnswerFields(rest);
    if (f.size() == 1) {
        // A lone value is the voltage-only form, so status and percent stay -1.
        if (!volts(f[0], b.millivolts))
            return TBattery{};
    } else if (f.size() == 2 || f.size() == 3) {
        if (!AnswerNumber(f[0], b.status, 1) || b.status > 3 || !AnswerNumber(f[1], b.percent, 3) || b.percent > 100)
            return TBattery{};
        // The third value is tried as plain millivolts (up to five digits) first, then as volts
        // with a unit.
        if (f.size() == 3 && !AnswerNumber(f[2], b.millivolts, 5) && !volts(f[2], b.millivolts))
            return TBattery{};
    } else {
        return TBattery{};
    }
    b.readable = true;
    return b;
}

std::string BatteryWords(const TBattery &b)
{
    if (!b.readable)
        return "not known";
    std::string out;
    switch (b.status) {
    case 0: out = std::to_string(b.percent) + " %, on battery"; break;
    case 1: out = std::to_string(b.percent) + " %, on external power"; break;
    case 2: out = "no battery"; break;
    case 3: out = "power fault"; break;
    default: break;
    }
    // The voltage is added even for "no battery" or a fault. For the voltage-only form out is
    // still empty, which gives "3.921 V" with no leading comma.
    if (b.millivolts >= 0)
        out += (out.empty() ? "" : ", ") + voltage(b.millivolts);
    return out;
}
