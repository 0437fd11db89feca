/*
 * Helpers shared by the commands. OperandText reads an operand, where "-" stands for all of
 * standard input. OptionsOf lists the options a command takes: its own plus its request form's
 * fields, filtered and ordered by the field table. TakesOption asks whether one field is among
 * them.
 */
#include "command.h"

#include <algorithm>
#include <iostream>
#include <iterator>

std::string OperandText(const std::string &operand)
{
    if (operand != "-")
        return operand;
    // Reads standard input to its end. Only one final "\n" and then one "\r" are dropped:
    // "abc\r\n" gives "abc", but "abc\n\n" gives "abc\n".
    std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

// In the order of the fields table, as --help lists them.
std::vector<TField> OptionsOf(const TCommand &command)
{
    // A field in both the command's list and its form appears once in the result, because the loop
    // below walks the field table rather than this list.
    std::vector<TField> taken = command.options;
    if (const TRequestForm *form = FormOf(command))
        taken.insert(taken.end(), form->fields.begin(), form->fields.end());
    std::vector<TField> options;
    // Fields without an option name are left out, and the order is the table's, not the command's.
    for (const TFieldEntry &s : FieldTable())
        if (s.option && std::find(taken.begin(), taken.end(), s.field) != taken.end())
            options.push_back(s.field);
    return options;
}

bool TakesOption(const TCommand &command, TField field)
{
    // The whole list is rebuilt on each call.
    const std::vector<TField> options = OptionsOf(command);
    return std::find(options.begin(), options.end(), field) != options.end();
}
