// Filters for the phone's replies before they are shown.
#include "textfilters.h"

std::string StripLineBreaks(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    // Every CR and LF goes, wherever it stands: "OK\r\n" becomes "OK".
    for (const char ch : s)
        if (ch != '\r' && ch != '\n')
            out += ch;
    return out;
}

std::string ExtractBetween(const std::string &s, char open, char close)
{
    const std::size_t start = s.find(open);
    if (start == std::string::npos)
        return s;
    // The close is searched only after the open: "+CMGS: (12)" with '(' and ')' gives "12".
    const std::size_t end = s.find(close, start + 1);
    if (end == std::string::npos)
        return s;
    // The length leaves out both delimiters, so "()" gives an empty string.
    return s.substr(start + 1, end - start - 1);
}
