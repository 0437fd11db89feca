/*
 * Builds unsolicited-code descriptions, each factory starting from Report's defaults and setting
 * one flag or the use, and takes the names lines and commands go by: a line's text before its
 * first colon (the whole line without one), and an AT command's name, upper-cased.
 */
#include "unsolicitedcodes.h"

#include <cctype>

namespace {

std::string upper(std::string s)
{
    for (char &c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

TUnsolicitedCode TUnsolicitedCode::Report(std::string name)
{
    TUnsolicitedCode c;
    c.name = std::move(name);
    return c;
}

TUnsolicitedCode TUnsolicitedCode::WithPdu(std::string name)
{
    TUnsolicitedCode c = Report(std::move(name));
    c.withPdu = true;
    return c;
}

TUnsolicitedCode TUnsolicitedCode::CallResult(std::string name)
{
    TUnsolicitedCode c = Report(std::move(name));
    c.callResult = true;
    return c;
}

TUnsolicitedCode TUnsolicitedCode::AnyStartingWith(std::string start)
{
    TUnsolicitedCode c = Report(std::move(start));
    c.startsName = true;
    return c;
}

TUnsolicitedCode TUnsolicitedCode::Ignored(std::string name)
{
    TUnsolicitedCode c = Report(std::move(name));
    c.use = TUse::Ignore;
    return c;
}

std::string LineName(const std::string &line)
{
    const std::size_t colon = line.find(':');
    return colon == std::string::npos ? line : line.substr(0, colon);
}

std::string CommandName(const std::string &command)
{
    std::string c = upper(command);
    // Case does not matter, as "at+cops?" gives "+COPS"; a line not starting with AT, or "AT"
    // alone, has no name.
    if (c.compare(0, 2, "AT") != 0)
        return std::string();
    c.erase(0, 2);
    if (c.empty())
        return std::string();
    if (c[0] == '+' || c[0] == '^' || c[0] == '$' || c[0] == '%' || c[0] == '*' || c[0] == '#') {
        std::size_t end = 1;
        // The name stops at the first character that is not a letter, digit or underscore, so
        // "AT#QSS?" gives "#QSS".
        while (end < c.size() && (std::isalnum(static_cast<unsigned char>(c[end])) || c[end] == '_'))
            ++end;
        return c.substr(0, end);
    }
    return c.substr(0, 1);  // a basic command: D, A, H, E, ...
}
