/*
 * Builds the help and version texts from the command table. UsageText gives a synopsis line for
 * each command, then the intro, each command's help, every field that has an option name (in
 * field-table order), the device families and the exit statuses. CommandUsageText does the same
 * for one command, with only the options OptionsOf gives it. Both lay out their help paragraphs
 * with indented, which hangs each following line under a fixed column.
 */
#include "usage.h"

#include "commandtable.h"
#include "dialects.h"

namespace {

// Each line of text indented by prefix; the first after first instead.
std::string indented(const std::string &text, const std::string &first, const std::string &prefix)
{
    // The first line starts with first, and each line after a '\n' starts with prefix: text
    // "a\nb", first "X" and prefix "  " give "Xa\n  b\n".
    std::string out = first;
    for (char c : text) {
        out += c;
        if (c == '\n')
            out += prefix;
    }
    return out + "\n";
}

// For example "vorsms send " followed by that command's synopsis and a line break.
std::string synopsis(const TCommand &c) { return std::string("vorsms ") + c.name + " " + c.synopsis + "\n"; }

// "  -p, --port=DEV       the phone's ..." with its further lines under it.
std::string optionLines(TField field)
{
    const TFieldEntry &s = EntryOf(field);
    // An option with a short name starts "  -p, "; one without gets six spaces, so every long name
    // starts in the same column.
    std::string head = s.shortName ? std::string("  -") + s.shortName + ", " : std::string("      ");
    head += s.option;
    if (s.value)
        head += std::string("=") + s.value;
    const std::string pad(23, ' ');
    // Help text starts at column 23. A head under 22 characters is padded out to 23, so at least
    // two spaces always follow it. "  -p, --port=DEV" is 16 characters and gets 7 spaces. A head
    // of 22 or more ends its line, and the help starts on the next line under 23 spaces.
    head += head.size() < 22 ? std::string(23 - head.size(), ' ') : "\n" + pad;
    return indented(s.help, head, pad);
}

const char *const Intro =
    "Send and read SMS through a GSM phone on a serial line, ask the phone about\n"
    "itself, enter the SIM's PIN, send USSD codes, or read an SMS PDU field by\n"
    "field.\n"
    "\n"
    "A phone just plugged in or reset may not be ready: one that says nothing\n"
    "is tried with AT once a second for up to --ready-wait seconds (default\n"
    "20) and a busy SIM (+CME ERROR: 14, +CMS ERROR: 314) is asked again for\n"
    "up to 30 s, what is waited for said once on standard error ('waiting for\n"
    "the phone to be ready (SIM busy)'). A phone that restarts during a command\n"
    "(its boot line: RDY, ^SYSSTART, ...) ends it with 'the phone restarted'\n"
    "(a message on its way then is reported as maybe sent; a list or query\n"
    "that showed nothing yet is asked again); a watch sets the phone up again\n"
    "and goes on.\n";

// Shared by both help texts, so the general help and every command's help show the same statuses.
const char *const ExitStatus =
    "Exit status:\n"
    "  0  every message sent (and delivered, with --wait-delivery), the answer\n"
    "     printed, the PDU read, the messages listed or deleted, the watch\n"
    "     interrupted\n"
    "  1  some message failed or, with --wait-delivery, was not delivered or\n"
    "     had no report in time, the phone refused or did not answer the query,\n"
    "     the phone restarted during the command, the PDU is malformed, a wrong\n"
    "     PIN, a USSD code the network refused, ended or did not answer\n"
    "  2  bad input, no link (a port that cannot be opened, that another\n"
    "     program holds, or that answers nothing at all), a phone never ready\n"
    "     (its SIM busy past 30 s), or a history that\n"
    "     cannot be opened, is damaged or is not one: nothing was sent\n"
    "  3  the history refused to record a message the phone took (or may have),\n"
    "     a report, or what list or watch read: said on standard error with\n"
    "     what it was; nothing is to be sent again\n"
    "  130, 143  interrupted by SIGINT (Ctrl-C) or SIGTERM: the command on the\n"
    "     line was answered and no other written (a second signal: at once)\n";

std::string dialectLines()
{
    std::string names;
    for (const std::string &name : DialectNames())
        names += (names.empty() ? "" : ", ") + name;
    return "Device families (--dialect): " + names + "; auto chooses one from the phone's\nmaker and model.\n";
}

}  // namespace

std::string UsageText()
{
    std::string out;
    bool first = true;
    for (const TCommand *c : Commands()) {
        // "Usage: " and "  or:  " are both seven characters, so every synopsis starts in the same
        // column.
        out += (first ? "Usage: " : "  or:  ") + synopsis(*c);
        first = false;
    }
    out += Intro;
    out += "\nCommands:\n";
    for (const TCommand *c : Commands()) {
        std::string head = std::string("  ") + c->name;
        // Command help starts at column 12: "  send" is 6 characters and gets 6 spaces; the help's
        // later lines get 12 spaces.
        head += std::string(12 - head.size(), ' ');
        out += indented(c->help, head, std::string(12, ' '));
    }
    out += "\nOptions (each command takes those 'vorsms COMMAND --help' lists):\n";
    // Fields without an option name are not options and are skipped.
    for (const TFieldEntry &s : FieldTable())
        if (s.option)
            out += optionLines(s.field);
    // -h and -V are not fields of the table, so they are written here by hand.
    out += "  -h, --help           display this help (of one COMMAND after it) and exit\n";
    out += "  -V, --version        output version information and exit\n";
    out += "\n" + dialectLines() + "\n" + ExitStatus;
    return out;
}

std::string CommandUsageText(const TCommand &c)
{
    std::string out = "Usage: " + synopsis(c);
    // With an empty first and prefix the help comes out as written, plus a closing line break.
    out += indented(c.help, "", "") + "\nOptions:\n";
    for (TField f : OptionsOf(c))
        out += optionLines(f);
    out += "  -h, --help           display this help and exit\n";
    out += "\n" + std::string(ExitStatus);
    return out;
}

std::string VersionText()
{
    return std::string("vorsms (vorsend) ") + VORSMS_VERSION + "\n";
}
