/*
 * Reads a +CREG, +CGREG or +CEREG line into a TRegistration, and names its states and access
 * technologies. Whether <n> leads is judged by whether the second field could be a <stat>. Then
 * stat, area and cell, and act are read in that order. Any field that fails to read gives back an
 * empty TRegistration with readable false.
 */
#include "registration.h"

#include "answerfields.h"

#include <vector>

namespace {

// Not a <stat>: the unsolicited form's <lac> in the second place.
bool notStat(const std::string &field)
{
    int stat = 0;
    // At most two digits make a <stat>; a quoted "1A2B" fails this, which marks the unsolicited
    // form.
    return !AnswerNumber(field, stat, 2);
}

// A <lac>, <tac> or <ci>: hex, quoted or not, empty allowed (+CEREG's [<tac>]).
bool hexField(const std::string &field, std::string &value)
{
    std::string text;
    // More than ten characters after the quotes come off is refused, as is any character that is
    // not a hex digit.
    if (!AnswerString(field, text) || text.size() > 10)  // an NR cell is 36 bits
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return false;
    value = text;
    return true;
}

TRegistrationState stateOf(int stat)
{
    using S = TRegistrationState;
    switch (stat) {
    case 0: case 8: return S::NotRegistered;
    case 1: case 6: case 9: return S::Home;
    case 2: return S::Searching;
    case 3: return S::Denied;
    case 5: case 7: case 10: return S::Roaming;
    // stat 4 and any stat above 10 fall here.
    default: return S::Unknown;
    }
}

}  // namespace

std::string RegistrationStateName(TRegistrationState state)
{
    using S = TRegistrationState;
    switch (state) {
    case S::NotRegistered: return "not registered";
    case S::Home: return "home";
    case S::Searching: return "searching";
    case S::Denied: return "denied";
    case S::Roaming: return "roaming";
    case S::Unknown: break;
    }
    return "unknown";
}

std::string TechnologyName(int act)
{
    static const char *const names[] = {"GSM",        "GSM Compact", "UMTS", "EDGE", "HSDPA", "HSUPA", "HSPA",
                                        "LTE",        "EC-GSM-IoT",  "NB-IoT", "LTE", "NR",  "NR",    "LTE+NR"};
    // act -1, which means not given, and any act past the table's end give the empty string.
    if (act < 0 || act >= int(sizeof names / sizeof names[0]))
        return std::string();
    return names[act];
}

TRegistration ReadRegistration(const std::string &line)
{
    TRegistration r;
    std::string rest;
    if (!AnswerAfterName(line, "+CREG", rest) && !AnswerAfterName(line, "+CGREG", rest) &&
        !AnswerAfterName(line, "+CEREG", rest))
        return r;
    // A field with an open quote makes the whole line unreadable.
    bool unclosed = false;
    const std::vector<std::string> f = AnswerFields(rest, &unclosed);
    if (unclosed)
        return r;
    // Where <stat> is: first in the unsolicited form, second in the answer.
    const bool bare = f.size() == 1 || (f.size() >= 3 && notStat(f[1]));
    // Worked cases: "+CREG: 5" is bare with stat 5; "+CREG: 1,5" has n 1 and stat 5; "+CREG:
    // 5,\"1A2B\",\"01C3\"" is bare because "1A2B" is no stat.
    std::size_t at = 0;
    if (!bare) {
        if (!AnswerNumber(f[0], r.n, 1))
            return TRegistration{};
        at = 1;
    }
    if (!AnswerNumber(f[at], r.stat, 2))
        return TRegistration{};
    ++at;
    // Area and cell come as a pair; one without the other refuses the line.
    if (f.size() > at) {
        if (f.size() < at + 2 || !hexField(f[at], r.area) || !hexField(f[at + 1], r.cell))
            return TRegistration{};
        at += 2;
        // An empty act field counts as not given, and fields after act are not looked at.
        if (f.size() > at && !f[at].empty() && !AnswerNumber(f[at], r.act, 2))
            return TRegistration{};
    }
    r.unsolicited = bare;
    r.state = stateOf(r.stat);
    r.readable = true;
    return r;
}
