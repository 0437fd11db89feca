/*
 * Sets the session's dialect, either from a name or, for "auto", from the phone's answers to
 * AT+GMI and AT+GMM, and then writes that dialect's start commands before running then. Each start
 * command is written only after the one before it has answered, through a callback that calls
 * RunStartCommands again with the next index.
 */
#include "dialectchoice.h"

#include "dialects.h"
#include "phonesession.h"

namespace {

// Joins the answer's information lines with single spaces, so the lines "X1" and "rev 2" give "X1
// rev 2"; an answer with no lines gives empty text.
std::string joined(const TCommandAnswer &answer)
{
    std::string text;
    for (const std::string &line : answer.information)
        text += (text.empty() ? "" : " ") + line;
    return text;
}

}  // namespace

void RunStartCommands(TPhoneSession &phone, std::size_t next, std::function<void()> then)
{
    const std::vector<std::string> &commands = phone.Session().Dialect().startCommands;
    // Past the last command, or when the dialect has none, then runs at once.
    if (next >= commands.size()) {
        then();
        return;
    }
    phone.AskAnyAnswer(commands[next], [&phone, next, then](const TCommandAnswer &) {
        RunStartCommands(phone, next + 1, then);
    });
}

void SpeakDialect(TPhoneSession &phone, const std::string &name, bool quiet, std::function<void()> then)
{
    if (name != "auto") {
        // An empty name takes the generic dialect, and a name FindDialect returns null for also
        // falls back to it on the next line.
        const TDialect *dialect = name.empty() ? &GenericDialect() : FindDialect(name);
        phone.Session().SetDialect(dialect ? *dialect : GenericDialect());
        RunStartCommands(phone, 0, then);
        return;
    }
    phone.AskAnyAnswer("AT+GMI", [&phone, quiet, then](const TCommandAnswer &maker) {
        phone.AskAnyAnswer("AT+GMM", [&phone, quiet, then, maker](const TCommandAnswer &model) {
            // A maker or model answered with anything but OK reaches DialectFor as empty text.
            const TDialect &dialect = DialectFor(maker.Ok() ? joined(maker) : std::string(),
                                                 model.Ok() ? joined(model) : std::string());
            phone.Session().SetDialect(dialect);
            if (!quiet)
                phone.Console().Complain("speaking to the phone in the " + dialect.name + " dialect");
            RunStartCommands(phone, 0, then);
        });
    });
}
