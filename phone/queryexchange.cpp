#include "queryexchange.h"

#include <algorithm>
#include <cctype>

namespace {

bool sameText(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// "+COPS" of "AT+COPS?" / "AT+CSCA=..." (V.250 5.4.1 extended syntax).
std::string extendedName(const std::string &command)
{
    if (command.size() < 3 || command[2] != '+')
        return {};
    const std::size_t end = command.find_first_of("?=", 2);
    std::string name = command.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return name;
}

}  // namespace

TQueryExchange::TQueryExchange(std::string command)
    : command_(std::move(command)), name_(extendedName(command_))
{
}

// An extended reply names its command before the colon ("+CBC: 0,80"); a
// line named after another command is an unsolicited one (TS 27.005 3.4.1
// "+CMTI:", TS 27.007 "+CREG:", "+CRING:"). Answers of basic commands
// (manufacturer, IMEI on most phones) have no name at all.
bool TQueryExchange::belongsToCommand(const std::string &line) const
{
    if (line.empty() || sameText(line, command_))
        return false;  // the echo
    if (sameText(line, "RING"))
        return false;
    if (line[0] != '+')
        return true;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
        return true;
    return sameText(line.substr(0, colon), name_);
}

void TQueryExchange::OnReply(const TPhoneReply &reply)
{
    if (done_)
        return;
    switch (reply.kind) {
    case TPhoneReply::TKind::Final:
        final_ = reply.final;
        done_ = true;
        break;
    case TPhoneReply::TKind::Line:
        if (belongsToCommand(reply.line))
            information_.push_back(reply.line);
        break;
    case TPhoneReply::TKind::Prompt:
        break;  // no query asks for one
    }
}
