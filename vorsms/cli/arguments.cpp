/*
 * Parses argv GNU-style, looking each option up in the shared field table. An entry's fromOption
 * stores the option's value into the request, and each option met is added to given. Options met
 * after the command name are checked against that command at once, before their value is read.
 * Options given before the name are checked only after the loop, once the command is known.
 */
#include "arguments.h"

#include "commandtable.h"
#include "showntext.h"

#include <algorithm>
#include <stdexcept>

TCommandLine ParseCommandLine(int argc, char **argv)
{
    TCommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            if (line.name.empty())
                line.name = arg;
            else
                line.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg, value;
        bool inlineValue = false;
        const std::size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        const bool help = name == "--help" || name == "-h";
        const bool version = name == "--version" || name == "-V";
        // --help and --version are no field of the table, so they skip the lookup.
        const TFieldEntry *entry = help || version ? nullptr : FieldOfOption(name);
        if (!help && !version && !entry)
            throw std::invalid_argument(arg.rfind("--", 0) == 0 ? "unrecognized option '" + ShownText(name) + "'"
                                                                 : "invalid option '" + ShownText(arg) + "'");
        // After the command's name an option it does not take is said as
        // such, before its value is judged.
        if (entry && !line.name.empty())
            if (const TCommand *command = CommandNamed(line.name); command && !TakesOption(*command, entry->field))
                throw std::invalid_argument(std::string(command->name) + ": " + entry->option +
                                            " is not an option of " + command->name);
        // A table entry that takes no value is still passed through fromOption, with an empty
        // string, so it can set its flag in the request.
        if (help || version || !entry->value) {
            if (inlineValue)
                throw std::invalid_argument("option '" + ShownText(name) + "' doesn't allow an argument");
            if (help)
                line.help = true;
            else if (version)
                line.version = true;
            else
                entry->fromOption(std::string(), line.request);
        } else {
            if (!inlineValue) {
                if (i + 1 >= argc)
                    throw std::invalid_argument("option '" + ShownText(name) + "' requires an argument");
                // The next argument is taken as the value even when it begins with '-'.
                value = argv[++i];
            }
            entry->fromOption(value, line.request);
        }
        if (entry)
            line.given.push_back(entry->field);
    }
    // An unknown name leaves command null without throwing here; the caller reports it.
    line.command = CommandNamed(line.name);
    if (line.command) {
        line.request.kind = line.command->kind;
        // This catches options given before the name: "vorsms --memory SM send" is refused as
        // "send: --memory is not an option of send".
        for (TField f : line.given)
            if (!TakesOption(*line.command, f))
                throw std::invalid_argument(std::string(line.command->name) + ": " + EntryOf(f).option +
                                            " is not an option of " + line.command->name);
    }
    return line;
}
