/*
 * Reads a +COPS line into a TOperator. It takes one value (mode only), three or four; two values
 * or more than four make it unreadable, as does any bad value.
 */
#include "operatorname.h"

#include "answerfields.h"

#include <vector>

namespace {

bool digits(const std::string &s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return !s.empty();
}

}  // namespace

TOperator ReadOperator(const std::string &line)
{
    TOperator o;
    std::string rest;
    if (!AnswerAfterName(line, "+COPS", rest))
        return o;
    bool unclosed = false;
    const std::vector<std::string> f = AnswerFields(rest, &unclosed);
    if (unclosed || f.size() == 2 || f.size() > 4 || !AnswerNumber(f[0], o.mode, 1))
        return TOperator{};
    if (f.size() >= 3) {
        if (!AnswerNumber(f[1], o.format, 1) || o.format > 2 || !AnswerString(f[2], o.name))
            return TOperator{};
        // An empty fourth value leaves act at -1 rather than refusing the line.
        if (f.size() == 4 && !f[3].empty() && !AnswerNumber(f[3], o.act, 2))
            return TOperator{};
        if (o.format == 2) {
            if (!digits(o.name))
                return TOperator{};
            // MCC and MNC are split only for five or six digits: "26202" gives 262 and 02. Other
            // lengths keep just the name.
            if (o.name.size() == 5 || o.name.size() == 6) {
                o.mcc = o.name.substr(0, 3);
                o.mnc = o.name.substr(3);
            }
        }
    }
    o.readable = true;
    return o;
}
