/*
 * Reads argv into a TArguments, GNU-style. The first word that is not an option becomes the
 * command and later ones become operands. Options are matched by long or short name and may come
 * anywhere. A repeated option overwrites the earlier one, except --to, which collects. Numeric
 * values go through helpers that check digits and range before converting, and every complaint is
 * a std::invalid_argument worded as the command line would word it.
 */
#include "arguments.h"

#include <stdexcept>

namespace {

// Only digits pass, so "+5" and "-1" are refused before stoi runs and stoi never meets text it
// cannot read. Five digits at most caps the value at 99999, and the check for at least 1 refuses
// "0" and "00000". Leading zeros pass: "007" gives 7.
int parseSeconds(const std::string &text, const char *option = "--wait")
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(text) < 1)
        throw std::invalid_argument("invalid " + std::string(option) + " '" + text + "': give whole seconds, 1 to 99999");
    return std::stoi(text);
}

// At most three digits, then 1 to 255: "256" and "0" are refused, and "010" gives 10.
int parseMaxParts(const std::string &text)
{
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(text) < 1 || std::stoi(text) > 255)
        throw std::invalid_argument("invalid --max-parts '" + text + "': give a whole number, 1 to 255");
    return std::stoi(text);
}

// At most nine digits keeps the value within int (999999999). Zero is accepted and means all.
int parseLimit(const std::string &text)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        throw std::invalid_argument("invalid --limit '" + text + "': give a whole number, 0 for all");
    return std::stoi(text);
}

}  // namespace

TArguments ParseArguments(int argc, char **argv)
{
    TArguments a;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // After "--", any word counts as an operand. So do "-", the empty string and anything not
        // starting with '-'. The first of them becomes the command.
        if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            if (a.command.empty())
                a.command = arg;
            else
                a.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg, value;
        bool inlineValue = false;
        const std::size_t eq = arg.find('=');
        // Only long options split at '='. "-p=COM3" stays whole, matches no name, and is refused
        // as "invalid option '-p=COM3'".
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        // Without an inline value, the next argument is taken whatever it looks like: "--port -x"
        // sets the port to "-x". Advancing i makes the loop skip it.
        const auto takeValue = [&]() -> std::string {
            if (inlineValue)
                return value;
            if (i + 1 >= argc)
                throw std::invalid_argument("option '" + name + "' requires an argument");
            return argv[++i];
        };
        // Flags refuse an inline value, so "--help=yes" is an error rather than being read as
        // --help.
        const auto noValue = [&] {
            if (inlineValue)
                throw std::invalid_argument("option '" + name + "' doesn't allow an argument");
        };
        if (name == "--help" || name == "-h") {
            noValue();
            a.help = true;
        } else if (name == "--version" || name == "-V") {
            noValue();
            a.version = true;
        } else if (name == "--quiet" || name == "-q") {
            noValue();
            a.quiet = true;
        } else if (name == "--no-signature") {
            noValue();
            a.signature = false;
        } else if (name == "--port" || name == "-p") {
            a.port = takeValue();
        } else if (name == "--centre" || name == "-c") {
            a.centre = takeValue();
        } else if (name == "--to" || name == "-t") {
            a.recipients.push_back(takeValue());
        } else if (name == "--wait") {
            // Left alone, waitSeconds stays -1, which the field marks as the defaults.
            a.waitSeconds = parseSeconds(takeValue());
        } else if (name == "--wait-delivery") {
            a.waitDelivery = parseSeconds(takeValue(), "--wait-delivery");
        } else if (name == "--encoding" || name == "-e") {
            // This name holds the value and hides the option's name, so the complaint quotes what
            // was given.
            const std::string name = takeValue();
            if (!ParseSmsEncoding(name, a.encoding))
                throw std::invalid_argument("invalid --encoding '" + name + "': give gsm, ucs2 or auto");
        } else if (name == "--max-parts") {
            a.maxParts = parseMaxParts(takeValue());
        } else if (name == "--all") {
            noValue();
            a.listed = TArguments::TListed::All;
        } else if (name == "--unread") {
            noValue();
            a.listed = TArguments::TListed::Unread;
        } else if (name == "--memory" || name == "-m") {
            a.memory = takeValue();
            // The check is case-sensitive: "sm" is refused.
            if (a.memory != "SM" && a.memory != "ME" && a.memory != "MT" && a.memory != "SR")
                throw std::invalid_argument("invalid --memory '" + a.memory + "': give SM, ME, MT or SR");
        } else if (name == "--json") {
            noValue();
            a.json = true;
        } else if (name == "--with-centre") {
            noValue();
            a.centrePart = TArguments::TCentrePart::Present;
        } else if (name == "--tpdu") {
            noValue();
            a.centrePart = TArguments::TCentrePart::Absent;
        } else if (name == "--history") {
            a.historyFile = takeValue();
            // "--history=" gives an empty value, which the field would otherwise read as "use the
            // default", so it is refused.
            if (a.historyFile.empty())
                throw std::invalid_argument("invalid --history '': give a file");
        } else if (name == "--no-history") {
            noValue();
            a.noHistory = true;
        } else if (name == "--direct") {
            noValue();
            a.direct = true;
        } else if (name == "--from") {
            a.from = takeValue();
        } else if (name == "--since") {
            a.since = takeValue();
        } else if (name == "--limit") {
            a.limit = parseLimit(takeValue());
        } else {
            // The wording follows the form: "--x" gives "unrecognized option '--x'", while "-x"
            // quotes the whole argument as an invalid option.
            throw std::invalid_argument((arg.rfind("--", 0) == 0 ? "unrecognized option '" + name + "'"
                                                                  : "invalid option '" + arg + "'"));
        }
    }
    return a;
}
