/*
 * Chooses the AT+CNMI settings to try. It reads the first readable line of the phone's AT+CNMI=?
 * answer and lets ChooseCnmi pick from it in the preferred order, with the caller's mt applied.
 * Where no readable list is found, ChooseCnmi gets the fixed lines written before lists were read.
 * The chosen settings are then split into those that route status reports and those that only
 * announce new messages.
 */
#include "indicationchoice.h"

namespace {

// What was written before the phone's list was read: reports as +CDS, else
// stored, else new messages only.
TNotificationModes todays(const std::string &mt)
{
    TNotificationModes today;
    // The fixed lines put reports as +CDS (<ds> 1) ahead of stored ones (<ds> 2), with mt put in
    // exactly as the caller gave it.
    today.withReports = {"AT+CNMI=2," + mt + ",0,1,0", "AT+CNMI=2," + mt + ",0,2,0"};
    today.withoutReports = "AT+CNMI=2,1,0,0,0";
    return today;
}

std::vector<TCnmiSetting> preference(const std::string &mt)
{
    std::vector<TCnmiSetting> p = CnmiPreference();
    for (TCnmiSetting &s : p)
        s.mt = mt == "0" ? 0 : 1;
    // New messages only: announced whatever mt says, as before.
    for (TCnmiSetting &s : p)
        if (s.route == TReportRoute::None)
            s.mt = 1;
    return p;
}

}  // namespace

TIndicationLines ChooseIndications(const std::string &mt, const TCommandAnswer &answer)
{
    TIndicationLines out;
    TCnmiModes offered;
    // A refused or unanswered AT+CNMI=? is never parsed, and list stays empty.
    if (answer.Ok())
        for (const std::string &line : answer.information) {
            offered = ReadCnmiModes(line);
            if (offered.readable) {
                out.list = line;
                // Only the first readable line is kept, and it is quoted in later messages.
                break;
            }
        }
    const TCnmiChoice choice = ChooseCnmi(offered, preference(mt), todays(mt));
    out.fromList = choice.fromList;
    for (const TCnmiSetting &s : choice.lines)
        (s.route == TReportRoute::None ? out.newMessages : out.routing).push_back(s);
    return out;
}

std::string RoutingRefusal(const TIndicationLines &lines, const std::vector<std::string> &problems)
{
    // With no refusal recorded, the reason is the list itself; otherwise the refusals are joined
    // with "; ".
    if (problems.empty())
        return "its AT+CNMI=? list (" + lines.list + ") offers no <ds> 1 or 2 with <mode> 2 and <mt> 1";
    std::string text;
    for (const std::string &p : problems)
        text += (text.empty() ? "" : "; ") + p;
    return text;
}

std::string NoAnnouncementText(const TIndicationLines &lines)
{
    return "the phone announces no new messages: its AT+CNMI=? list (" + lines.list +
           ") offers no <mode> 2 with <mt> 1";
}
