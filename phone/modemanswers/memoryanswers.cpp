/*
 * Parses both forms of +CPMS answer and builds the AT+CPMS select command. readPosition turns each
 * parenthesised list into upper-case names without repeats, for ReadMemoryLists. ReadMemoryUse
 * reads used and total counts, each group named or not. MemorySelectCommand checks the memory
 * against the lists when they were read, then fills the other positions from the current selection
 * or from what each position offers.
 */
#include "memoryanswers.h"

#include "answerfields.h"

#include <algorithm>

namespace {

// "SM", "ME", "MT", "SR", and vendors' like "SM_P": a letter first, two to
// five in all.
bool memoryName(const std::string &name)
{
    if (name.size() < 2 || name.size() > 5)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // Only the first character must be a letter; later ones may also be digits or '_'. "SM_P"
        // passes, "1M" fails, and "S" is already too short.
        if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '_')))
            return false;
    }
    return true;
}


// ("SM","ME") or (SM,ME); false when it is neither.
bool readPosition(const std::string &field, std::vector<std::string> &memories)
{
    if (field.size() < 2 || field.front() != '(' || field.back() != ')')
        return false;
    memories.clear();
    const std::string inner = field.substr(1, field.size() - 2);
    if (AnswerTrimmed(inner).empty())
        return true;
    for (const std::string &item : AnswerFields(inner)) {
        std::string name;
        // AnswerString takes a value with or without quotes, so (SM,ME) reads like ("SM","ME").
        if (!AnswerString(item, name) || !memoryName(name))
            return false;
        // Upper-cased before the repeat check, so "sm" and "SM" count once.
        name = AnswerUpper(name);
        if (std::find(memories.begin(), memories.end(), name) == memories.end())
            memories.push_back(name);
    }
    return true;
}

}  // namespace

bool TMemoryLists::Offers(int position, const std::string &memory) const
{
    if (position < 0 || position >= 3)
        return false;
    const std::vector<std::string> &p = positions[std::size_t(position)];
    // The query is upper-cased too, since the lists hold upper case only.
    return std::find(p.begin(), p.end(), AnswerUpper(memory)) != p.end();
}

TMemoryLists ReadMemoryLists(const std::string &line)
{
    TMemoryLists m;
    std::string rest;
    if (!AnswerAfterName(line, "+CPMS", rest))
        return m;
    bool unclosed = false;
    const std::vector<std::string> f = AnswerFields(rest, &unclosed);
    if (unclosed || f.size() > 3)
        return m;
    for (std::size_t i = 0; i < f.size(); ++i)
        if (!readPosition(f[i], m.positions[i]))
            return TMemoryLists{};
    m.listed = int(f.size());
    m.readable = true;
    return m;
}

std::vector<TMemoryUse> ReadMemoryUse(const std::string &line)
{
    std::string rest;
    if (!AnswerAfterName(line, "+CPMS", rest))
        return {};
    bool unclosed = false;
    const std::vector<std::string> f = AnswerFields(rest, &unclosed);
    if (unclosed)
        return {};
    // Named ("SM",3,30 each) when the first value is no number.
    int probe = 0;
    // A first value that is no number marks the named form, three values per position; otherwise
    // two.
    const bool named = !AnswerNumber(f[0], probe);
    const std::size_t step = named ? 3 : 2;
    // "SM",3,30,"SM",3,30 is two named positions; 3,30,3,30,3,30 is three unnamed ones; seven
    // values fit neither and give nothing.
    if (f.size() % step != 0 || f.size() / step > 3)
        return {};
    std::vector<TMemoryUse> out;
    for (std::size_t i = 0; i < f.size(); i += step) {
        TMemoryUse u;
        if (named && (!AnswerString(f[i], u.memory) || !memoryName(u.memory)))
            return {};
        // In the unnamed form memory stays empty.
        u.memory = AnswerUpper(u.memory);
        const std::size_t n = named ? i + 1 : i;
        if (!AnswerNumber(f[n], u.used) || !AnswerNumber(f[n + 1], u.total) || u.used > u.total)
            return {};
        out.push_back(u);
    }
    return out;
}

TMemorySelect MemorySelectCommand(const std::string &memory, const TMemoryLists &offered,
                                  const std::vector<TMemoryUse> &selected, bool shorterRefused)
{
    TMemorySelect s;
    if (!memoryName(memory)) {
        s.refused = "a message memory is a name of two to five letters and digits (SM, ME, MT, SR)";
        return s;
    }
    const std::string mem = AnswerUpper(memory);
    // Only a list that was read and names position 0 can refuse; without a list, any well-formed
    // name goes through.
    if (offered.readable && offered.listed >= 1 && !offered.Offers(0, mem)) {
        s.refused = "the phone does not offer " + mem + " to read messages from";
        return s;
    }
    // One memory by default, three when the list has all three positions. After a refusal of the
    // shorter form, as many as the list names when it names at least two, else three: a
    // two-position list gives two.
    int count = 1;
    if (offered.readable && offered.listed == 3)
        count = 3;
    if (shorterRefused)
        count = offered.readable && offered.listed >= 2 ? offered.listed : 3;
    s.line = "AT+CPMS=\"" + mem + "\"";
    for (int p = 1; p < count; ++p) {
        std::string other = mem;
        const std::vector<std::string> &offers = offered.positions[std::size_t(p)];
        // A position keeps its current memory when that is a valid name the list offers, or when
        // no list was read. Otherwise it takes the first memory offered if the position does not
        // offer mem, else mem itself. With a Cinterion's third position ("SM","MT"), mem "ME" and
        // nothing selected, that gives "SM".
        const bool now = std::size_t(p) < selected.size() && memoryName(selected[std::size_t(p)].memory);
        if (now && (!offered.readable || offered.Offers(p, selected[std::size_t(p)].memory)))
            other = AnswerUpper(selected[std::size_t(p)].memory);
        else if (offered.readable && !offers.empty() && !offered.Offers(p, mem))
            other = offers.front();
        s.line += ",\"" + other + "\"";
    }
    s.memories = count;
    return s;
}
