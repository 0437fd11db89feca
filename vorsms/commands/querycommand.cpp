/*
 * Puts the query command into the command table. The operands step takes exactly one item word,
 * and the check refuses an unknown item before the port is touched. Start sends the item's AT
 * command through the phone session and prints the filtered answer, either as shown lines or as
 * one JSON object. The session then ends with 0, or with 1 when the phone gave no information
 * lines.
 */
#include "querycommand.h"

#include "console.h"
#include "jsonline.h"
#include "phonesession.h"
#include "queryitems.h"
#include "showntext.h"

namespace {

void queryOperands(const std::vector<std::string> &operands, TWorkRequest &r)
{
    if (operands.size() != 1)
        throw EUsage("query needs one ITEM: " + QueryItemWords());
    r.item = operands[0];
}

void queryCheck(TWorkRequest &r)
{
    if (!FindQueryItem(r.item))
        throw ERefusal("no such item '" + ShownText(r.item) + "': ask for one of " + QueryItemNames());
}

std::unique_ptr<TWork> startQuery(const TWorkRequest &r, TPhoneSession &phone, const TWorkShared &)
{
    const TQueryItem *item = FindQueryItem(r.item);
    if (!item) {  // a watch's client asked for it
        phone.Console().Complain("no such item '" + ShownText(r.item) + "': ask for one of " + QueryItemNames());
        // An unknown item here ends with 2, as the check would have refused it.
        phone.End(2);
        return nullptr;
    }
    // The callback copies the flag instead of keeping the request reference, so it does not depend
    // on r after startQuery returns.
    const bool json = r.json;
    // The item pointer points into the static item table, so it stays valid when the answer
    // arrives later.
    phone.Ask(item->command, [item, json, &phone](const TCommandAnswer &answer) {
        if (answer.information.empty()) {
            phone.Console().Complain(std::string("the phone answered ") + item->command + " with OK alone");
            phone.End(1);
            return;
        }
        const std::vector<std::string> lines = FilteredAnswer(*item, answer.information);
        if (json) {
            phone.Console().Out(JsonLine({{"item", item->name}, {"answer", JsonStrings(lines)}}));
        } else {
            for (const std::string &line : lines)
                phone.Console().Out(ShownText(line));
        }
        phone.End(0);
    });
    // An empty work object: the query ends only through phone.End inside the callback.
    return std::make_unique<TWork>();
}

}  // namespace

const TCommand QueryEntry{
    "query",
    TWorkRequest::TKind::Query,
    {TField::Port, TField::Json, TField::Direct, TField::Dialect, TField::Force, TField::ReadyWait},
    "--port DEV [--json] [--direct] [--force] ITEM",
    "print the phone's answer about ITEM: maker, model, imei,\n"
    "battery (\"85 %, on battery\"), operator, clock (ISO 8601, with\n"
    "the phone's zone) or centre; with --json one object:\n"
    "{\"item\":\"model\",\"answer\":[\"the answer's lines\"]}",
    queryOperands,
    queryCheck,
    startQuery,
    nullptr,
};
