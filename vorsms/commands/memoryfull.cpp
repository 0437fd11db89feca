/*
 * Reads one line from the phone for a memory-full notice, comparing it in upper case with quotes,
 * blanks and carriage returns dropped.
 */
#include "memoryfull.h"

#include <algorithm>
#include <cctype>

namespace {

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

std::string unquoted(std::string s)
{
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '"' || c == ' ' || c == '\r'; }), s.end());
    return s;
}

}  // namespace

TMemoryFullNotice ReadMemoryFullNotice(const std::string &line)
{
    TMemoryFullNotice n;
    const std::string u = upper(line);
    const std::string vendor = "^SMMEMFULL";
    if (u.rfind(vendor, 0) == 0) {
        const std::string rest = unquoted(u.substr(vendor.size()));
        // "^SMMEMFULLX" is no notice and returns not full, while "^smmemfull: "sm"" gives memory
        // "SM" in upper case.
        if (rest.empty() || rest[0] == ':') {
            n.full = true;
            n.memory = rest.empty() ? std::string() : rest.substr(1);
        }
        return n;
    }
    if (u.rfind("+CIEV:", 0) == 0) {
        const std::string fields = unquoted(u.substr(6));
        // Only the indicator set to 1 counts; "SMSFULL",0 leaves full false.
        n.full = fields == "SMSFULL,1";
    }
    return n;
}
