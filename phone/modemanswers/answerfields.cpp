/*
 * Small stateless parsers for the text of a reply. AnswerAfterName finds the part after "NAME:",
 * AnswerFields splits it at commas outside quotes and parentheses, and AnswerNumber and
 * AnswerString read single fields. AnswerTrimmed and AnswerUpper tidy text along the way.
 */
#include "answerfields.h"

#include <cctype>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

std::string AnswerTrimmed(const std::string &text)
{
    std::size_t from = 0, to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.substr(from, to - from);
}

bool AnswerAfterName(const std::string &line, const std::string &name, std::string &rest)
{
    std::size_t at = 0;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    // Room is needed for the name and at least the colon; at never passes size, so the subtraction
    // cannot wrap.
    if (line.size() - at < name.size() + 1)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (upper(line[at + i]) != upper(name[i]))
            return false;
    at += name.size();
    // rest keeps any blank after the colon; AnswerFields trims each field.
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;  // "+CPIN : READY"
    if (at >= line.size() || line[at] != ':')
        return false;
    rest = line.substr(at + 1);
    return true;
}

std::vector<std::string> AnswerFields(const std::string &rest, bool *unclosed)
{
    // Starts with one field, so an empty rest gives one empty field and "1,,3" gives three.
    std::vector<std::string> out(1);
    bool quoted = false;
    int depth = 0;
    for (char c : rest) {
        // Commas inside quotes or parentheses stay in the field: (0-3),"a,b",5 gives three fields.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '(')
            ++depth;
        else if (!quoted && c == ')' && depth > 0)
            --depth;
        if (c == ',' && !quoted && depth == 0)
            out.emplace_back();
        else
            out.back() += c;
    }
    for (std::string &f : out)
        f = AnswerTrimmed(f);
    // True when a quote or parenthesis is still open at the end.
    if (unclosed)
        *unclosed = quoted || depth > 0;
    return out;
}

bool AnswerNumber(const std::string &field, int &value, int maxDigits)
{
    const std::string t = AnswerTrimmed(field);
    // At most nine digits, so the value stays below 2^31; no sign is accepted.
    if (t.empty() || int(t.size()) > maxDigits || maxDigits > 9)
        return false;
    int v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

bool AnswerString(const std::string &field, std::string &text)
{
    const std::string t = AnswerTrimmed(field);
    const bool opens = !t.empty() && t.front() == '"';
    const bool closes = t.size() >= 2 && t.back() == '"';
    // Quotes must be at both ends or at neither; a lone '"' fails, and any inner quote fails too.
    if (opens != closes)
        return false;
    const std::string inner = opens ? t.substr(1, t.size() - 2) : t;
    if (inner.find('"') != std::string::npos)
        return false;
    text = inner;
    return true;
}

std::string AnswerUpper(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}
