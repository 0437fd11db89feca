#include "unsolicitedcodes.h"

#include <cctype>
#include <cstring>

namespace {

// Prefixes, matched up to ':' (or the whole line for the bare words).
const TUnsolicitedCode Codes[] = {
    // TS 27.007: calls and network
    {"RING", false},    {"+CRING", false}, {"+CLIP", false}, {"+CCWA", false}, {"+CUSD", false},
    {"+CIEV", false},   {"+CREG", false},  {"+CGREG", false}, {"+CEREG", false},
    // TS 27.005 3.4.1: messages and reports
    {"+CMTI", false},   {"+CMT", true},    {"+CDS", true},   {"+CDSI", false}, {"+CBM", true},
    {"+CBMI", false},
    // Wavecom, ZTE
    {"+WIND", false},   {"+ZPASR", false}, {"+ZUSIMR", false}, {"+ZDONR", false},
    // V.250 call results outside a dial or answer command: a call that ended
    {"NO CARRIER", false}, {"BUSY", false}, {"NO ANSWER", false}, {"NO DIALTONE", false},
};

// Any other "^NAME" line no command asked for (Huawei ^RSSI, ^BOOT, ^MODE,
// ^DSFLOWRPT, ^SRVST, ^SIMST, ^HCSQ, ^SYSSTART, ^ORIG, ^CONF, ^CONN, ^CEND).
const TUnsolicitedCode Vendor = {"^", false};

std::string upper(std::string s)
{
    for (char &c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "+CMTI" of "+CMTI: "SM",3", "RING" of "RING", "" when the line has no name.
std::string lineName(const std::string &line)
{
    const std::size_t colon = line.find(':');
    return colon == std::string::npos ? line : line.substr(0, colon);
}

bool dialOrAnswer(const std::string &name)
{
    return name == "D" || name == "A";
}

}  // namespace

std::string CommandName(const std::string &command)
{
    std::string c = upper(command);
    if (c.compare(0, 2, "AT") != 0)
        return std::string();
    c.erase(0, 2);
    if (c.empty())
        return std::string();
    if (c[0] == '+' || c[0] == '^' || c[0] == '$' || c[0] == '%' || c[0] == '*') {
        std::size_t end = 1;
        while (end < c.size() && (std::isalnum(static_cast<unsigned char>(c[end])) || c[end] == '_'))
            ++end;
        return c.substr(0, end);
    }
    return c.substr(0, 1);  // a basic command: D, A, H, E, ...
}

const TUnsolicitedCode *FindUnsolicited(const std::string &line, const std::string &command)
{
    const std::string name = lineName(line);
    const std::string own = CommandName(command);
    if (!own.empty() && name == own)
        return nullptr;
    for (const TUnsolicitedCode &code : Codes) {
        if (name != code.name)
            continue;
        // the call results are finals of ATD and ATA
        if (code.name[0] != '+' && std::strcmp(code.name, "RING") != 0 && dialOrAnswer(own))
            return nullptr;
        return &code;
    }
    if (name.size() > 1 && name[0] == '^')
        return &Vendor;
    return nullptr;
}
