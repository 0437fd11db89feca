/*
 * Reads an AT+CNMI=? answer into the set of values for each parameter, and picks the +CNMI
 * settings to try. readList expands each parenthesised list into sorted values without repeats,
 * and ReadCnmiModes keeps one set per listed parameter. ChooseCnmi filters the preference list
 * through Takes, fits <bfr> to what the phone lists, and keeps each command once. When no usable
 * list was read, the dialect's own command lines are parsed instead, in their order, through
 * settingOf.
 */
#include "cnmimodes.h"

#include "answerfields.h"

#include <algorithm>

namespace {

// The highest value a parameter list may name, and the most values it may
// expand to: TS 27.005's parameters run 0..3, a vendor's a little further.
constexpr int MaxValue = 255;

// "(0-3)", "(0,1)", "( 0 , 2 ,3 )", "()" into values; false when the field
// is not a parenthesised list of numbers and ranges.
bool readList(const std::string &field, std::vector<int> &values)
{
    if (field.size() < 2 || field.front() != '(' || field.back() != ')')
        return false;
    const std::string inner = field.substr(1, field.size() - 2);
    values.clear();
    // "()" is an empty but readable list. ChooseCnmi skips a preference when the empty list is the
    // <bfr> one.
    if (AnswerTrimmed(inner).empty())
        return true;
    for (const std::string &item : AnswerFields(inner)) {
        const std::size_t dash = item.find('-');
        int from = 0, to = 0;
        if (dash == std::string::npos) {
            if (!AnswerNumber(item, from, 3))
                return false;
            to = from;
        } else if (!AnswerNumber(item.substr(0, dash), from, 3) || !AnswerNumber(item.substr(dash + 1), to, 3)) {
            return false;
        }
        // A backwards range such as "(3-1)" makes the whole field unreadable.
        if (from > to || to > MaxValue)
            return false;
        for (int v = from; v <= to; ++v)
            values.push_back(v);
    }
    // Sorted and unique so that Takes can use binary_search: "(2,0-2)" becomes 0,1,2.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return true;
}

// A dialect's "AT+CNMI=2,1,0,1,0" as a setting; false when it is not one.
bool settingOf(const std::string &command, TReportRoute route, TCnmiSetting &s)
{
    const std::string head = "AT+CNMI=";
    if (command.compare(0, head.size(), head) != 0)
        return false;
    const std::vector<std::string> f = AnswerFields(command.substr(head.size()));
    if (f.size() < 4 || f.size() > 5)
        return false;
    // <bfr> starts at -1, so a four-value command keeps bfr -1 and Command leaves it off again.
    int v[5] = {0, 0, 0, 0, -1};
    for (std::size_t i = 0; i < f.size(); ++i)
        if (!AnswerNumber(f[i], v[i], 3))
            return false;
    s = TCnmiSetting{v[0], v[1], v[2], v[3], v[4], route};
    return true;
}

TReportRoute routeOf(int ds)
{
    return ds == 1 ? TReportRoute::Direct : ds == 2 ? TReportRoute::Stored : TReportRoute::None;
}

std::vector<TCnmiSetting> todays(const TNotificationModes &today)
{
    std::vector<TCnmiSetting> out;
    TCnmiSetting s;
    for (const std::string &line : today.withReports)
        if (settingOf(line, TReportRoute::None, s)) {
            // Lines with reports take their route from <ds>. The line without reports, below,
            // keeps route None whatever its <ds>.
            s.route = routeOf(s.ds);
            out.push_back(s);
        }
    if (settingOf(today.withoutReports, TReportRoute::None, s))
        out.push_back(s);
    return out;
}

}  // namespace

bool TCnmiModes::Takes(int parameter, int value) const
{
    // A parameter outside 0..4 takes nothing, so an index never leaves the array.
    if (parameter < 0 || parameter >= 5)
        return false;
    const std::vector<int> &v = values[std::size_t(parameter)];
    return std::binary_search(v.begin(), v.end(), value);
}

TCnmiModes ReadCnmiModes(const std::string &line)
{
    TCnmiModes m;
    std::string rest;
    if (!AnswerAfterName(line, "+CNMI", rest))
        return m;
    bool unclosed = false;
    const std::vector<std::string> f = AnswerFields(rest, &unclosed);
    // An open quote or parenthesis, or more than five values, leaves the default, unreadable
    // answer.
    if (unclosed || f.size() > 5)
        return m;
    for (std::size_t i = 0; i < f.size(); ++i)
        if (!readList(f[i], m.values[i]))
            return TCnmiModes{};
    m.listed = int(f.size());
    m.readable = true;
    return m;
}

std::string TCnmiSetting::Command() const
{
    std::string line = "AT+CNMI=" + std::to_string(mode) + "," + std::to_string(mt) + "," + std::to_string(bm) + "," +
                       std::to_string(ds);
    if (bfr >= 0)
        line += "," + std::to_string(bfr);
    return line;
}

std::vector<TCnmiSetting> CnmiPreference()
{
    using R = TReportRoute;
    return {
        {2, 1, 0, 1, 0, R::Direct}, {2, 1, 2, 1, 0, R::Direct}, {2, 1, 0, 2, 0, R::Stored},
        {2, 1, 2, 2, 0, R::Stored}, {2, 1, 0, 0, 0, R::None},   {2, 1, 2, 0, 0, R::None},
    };
}

TCnmiChoice ChooseCnmi(const TCnmiModes &offered, const std::vector<TCnmiSetting> &preference,
                       const TNotificationModes &today)
{
    TCnmiChoice choice;
    // With fewer than four parameters listed, <ds> cannot be checked, so the dialect's lines are
    // used and fromList stays false.
    if (!offered.readable || offered.listed < 4) {
        choice.lines = todays(today);
        return choice;
    }
    choice.fromList = true;
    // Each preference is copied, so the <bfr> and route changes below leave the caller's list
    // untouched.
    for (TCnmiSetting s : preference) {
        if (!offered.Takes(0, s.mode) || !offered.Takes(1, s.mt) || !offered.Takes(2, s.bm) || !offered.Takes(3, s.ds))
            continue;
        // With only four parameters listed, the phone names no <bfr>, so it is left off the line.
        if (offered.listed < 5) {
            s.bfr = -1;
        } else if (!offered.Takes(4, s.bfr)) {
            if (offered.values[4].empty())
                continue;  // "()": no <bfr> the phone takes
            // The values are sorted, so this is the lowest <bfr> listed. With the MC75i's (1),
            // 2,1,0,1,0 becomes 2,1,0,1,1.
            s.bfr = offered.values[4].front();
        }
        s.route = routeOf(s.ds);
        // Compares by command text, so a repeated preference yields its line once.
        const bool again = std::any_of(choice.lines.begin(), choice.lines.end(), [&](const TCnmiSetting &o) {
            return o.Command() == s.Command();
        });
        if (!again)
            choice.lines.push_back(s);
    }
    return choice;
}
