/*
 * Reads +CNUM lines. ReadOwnNumbers keeps each line ReadOwnNumber accepts and skips the others, so
 * one bad line does not lose the rest.
 */
#include "ownnumber.h"

#include "answerfields.h"

bool ReadOwnNumber(const std::string &line, TOwnNumber &number)
{
    std::string rest;
    if (!AnswerAfterName(line, "+CNUM", rest))
        return false;
    bool unclosed = false;
    const std::vector<std::string> f = AnswerFields(rest, &unclosed);
    // Three to six values. Speed, service and itc are allowed but not read.
    if (unclosed || f.size() < 3 || f.size() > 6)
        return false;
    TOwnNumber n;
    if (!AnswerString(f[0], n.alpha) || !AnswerString(f[1], n.number) || !AnswerNumber(f[2], n.type, 3) ||
        n.type > 255)
        return false;
    // Only digits, '+', '*', '#' and blanks may appear; an empty number passes.
    for (char c : n.number)
        if (!((c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#' || c == ' '))
            return false;
    // With type 145, "491701234567" becomes "+491701234567"; an empty number stays empty.
    if (n.type == 145 && !n.number.empty() && n.number.front() != '+')
        n.number = "+" + n.number;
    // The caller's number is written only on success.
    number = n;
    return true;
}

std::vector<TOwnNumber> ReadOwnNumbers(const std::vector<std::string> &lines)
{
    std::vector<TOwnNumber> out;
    TOwnNumber n;
    for (const std::string &line : lines)
        if (ReadOwnNumber(line, n))
            out.push_back(n);
    return out;
}
