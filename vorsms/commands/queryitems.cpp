/*
 * Keeps a fixed table of query items, each with a name, an AT command and a filter. It turns a
 * phone's information lines into the lines to print, according to that filter. Lookups are exact
 * name matches. The name lists used in messages come from the same table, in its order.
 */
#include "queryitems.h"

#include "batterycharge.h"
#include "phoneclock.h"
#include "textfilters.h"

namespace {

using F = TQueryItem::TFilter;

// The order here sets the order in QueryItemNames and QueryItemWords.
const TQueryItem Items[] = {
    {"maker", "AT+GMI", F::Hard},
    {"model", "AT+GMM", F::Hard},
    {"imei", "AT+CGSN", F::Plain},
    {"battery", "AT+CBC", F::Battery},
    {"operator", "AT+COPS?", F::Info},
    {"clock", "AT+CCLK?", F::Clock},
    {"centre", "AT+CSCA?", F::Info},
};

}  // namespace

const TQueryItem *FindQueryItem(const std::string &name)
{
    for (const TQueryItem &item : Items)
        if (name == item.name)
            return &item;
    return nullptr;
}

std::string QueryItemNames()
{
    std::string names;
    for (const TQueryItem &item : Items)
        names += (names.empty() ? "" : "|") + std::string(item.name);
    return names;
}

std::string QueryItemWords()
{
    const std::size_t count = sizeof Items / sizeof Items[0];
    std::string words;
    for (std::size_t i = 0; i < count; ++i)
        words += std::string(i == 0 ? "" : i + 1 == count ? " or " : ", ") + Items[i].name;
    return words;
}

std::vector<std::string> FilteredAnswer(const TQueryItem &item, const std::vector<std::string> &information)
{
    if (item.filter == F::Plain)
        return information;
    // The first readable line wins. If no line is readable, the lines come back unchanged.
    if (item.filter == F::Battery || item.filter == F::Clock) {
        for (const std::string &line : information) {
            if (item.filter == F::Battery && ReadBattery(line).readable)
                return {BatteryWords(ReadBattery(line))};
            if (item.filter == F::Clock && ReadPhoneClock(line).readable)
                return {ClockIso8601(ReadPhoneClock(line))};
        }
        return information;
    }
    // The window filters the text as it arrives, line breaks and all.
    std::string text;
    // Rejoined with CRLF so StripLineBreaks sees the breaks as they would arrive.
    for (const std::string &line : information)
        text += line + "\r\n";
    text = StripLineBreaks(text);
    if (item.filter == F::Info)
        text = ExtractBetween(text, '"', '"');
    // Hard and Info always yield exactly one line, possibly empty.
    return {text};
}
