/*
 * The dialect's queries over its own tables. They cover matching line patterns, telling an
 * unsolicited code from a line of the running command's answer, parsing final result codes,
 * spotting prompts and boot, ready and status lines, and replacing or adding an unsolicited code.
 * Every query only reads the TDialect's vectors; Take is the one that changes them, so a vendor
 * dialect built from a copy of the generic one can refine its codes. Finals and patterns are
 * compared after LineWithoutEdgeBlanks, while prompts are compared exactly as given.
 */
#include "dialect.h"

#include "replyscanner.h"

#include <cstdlib>

namespace {

bool startsWith(const std::string &s, const std::string &prefix)
{
    // compare clamps the count to the length of s, so a prefix longer than s is simply unequal; an
    // empty prefix matches any string.
    return s.compare(0, prefix.size(), prefix) == 0;
}

// "<n>" of "+CMS ERROR: <n>"; -1 when the phone gave a text (AT+CMEE=2).
int errorNumber(const std::string &rest)
{
    const std::string t = LineWithoutEdgeBlanks(rest);
    // Longer than five characters is refused before atoi, which keeps the result within int: "500"
    // gives 500, "123456" and "SIM busy" give -1.
    if (t.empty() || t.size() > 5)
        return -1;
    for (char c : t)
        if (c < '0' || c > '9')
            return -1;
    return std::atoi(t.c_str());
}

bool dialOrAnswer(const std::string &name)
{
    return name == "D" || name == "A";
}

bool anyMatches(const std::vector<TLinePattern> &patterns, const std::string &line)
{
    for (const TLinePattern &p : patterns)
        if (p.Matches(line))
            return true;
    return false;
}

// The line trimmed, and without the blanks after its colons and around its
// commas: "#QSS: 0, 3" -> "#QSS:0,3".
std::string compact(const std::string &s)
{
    const std::string t = LineWithoutEdgeBlanks(s);
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == ' ' || c == '\t') {
            std::size_t next = i;
            while (next < t.size() && (t[next] == ' ' || t[next] == '\t'))
                ++next;
            // A blank run is dropped after a colon or comma, or when a comma follows it: "#QSS: 0
            // , 3" becomes "#QSS:0,3", while "SMS DONE" keeps its blank.
            const bool afterSeparator = !out.empty() && (out.back() == ':' || out.back() == ',');
            if (afterSeparator || (next < t.size() && t[next] == ','))
                continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

bool TLinePattern::Matches(const std::string &line) const
{
    switch (match) {
    case TMatch::Whole: return LineWithoutEdgeBlanks(line) == text;
    case TMatch::Start: return startsWith(LineWithoutEdgeBlanks(line), text);
    // Both sides are compacted, so a pattern's text may be written with blanks.
    case TMatch::Compact: return compact(line) == compact(text);
    }
    return false;
}

const TUnsolicitedCode *TDialect::FindUnsolicited(const std::string &line, const std::string &command) const
{
    const std::string name = LineName(line);
    const std::string own = CommandName(command);
    // A line with the running command's own name is its answer even where that name is also a
    // listed code: "+CREG: 1" during AT+CREG?. With no command, own is empty and this step is
    // skipped.
    if (!own.empty() && name == own)
        return nullptr;
    const auto found = [&](const TUnsolicitedCode &code) {
        // NO CARRIER, BUSY and the other call results end a D or A command, so there they are the
        // answer, not a report.
        return code.callResult && dialOrAnswer(own) ? nullptr : &code;
    };
    // Exact names are tried before prefix names, so an exact code wins over a prefix code such as
    // "^".
    for (const TUnsolicitedCode &code : unsolicited)
        if (!code.startsName && name == code.name)
            return found(code);
    // The name must be longer than the prefix: "^RSSI" is taken by "^", a bare "^" is not.
    for (const TUnsolicitedCode &code : unsolicited)
        if (code.startsName && name.size() > code.name.size() && startsWith(name, code.name))
            return found(code);
    return nullptr;
}

bool TDialect::ParseFinal(const std::string &raw, TFinalResult &result) const
{
    using K = TFinalResult::TKind;
    const std::string line = LineWithoutEdgeBlanks(raw);
    // The result is reset and its line set even when false is returned.
    result = TFinalResult{};
    result.line = line;
    if (line == "OK") {
        result.kind = K::Ok;
        return true;
    }
    if (line == "ERROR") {
        result.kind = K::Error;
        return true;
    }
    if (startsWith(line, "+CMS ERROR:") || startsWith(line, "+CME ERROR:")) {
        // line[3] is 'S' in "+CMS" and 'E' in "+CME"; "+CMS ERROR:" is 11 characters, so
        // substr(11) is the number part.
        result.kind = line[3] == 'S' ? K::CmsError : K::CmeError;
        result.code = errorNumber(line.substr(11));
        return true;
    }
    for (const std::string &other : otherFinals)
        if (line == other) {
            result.kind = K::Other;
            return true;
        }
    return false;
}

bool TDialect::IsInlinePrompt(const std::string &partLine) const
{
    // No trimming here: the blank after ">" is part of the prompt.
    for (const std::string &p : inlinePrompts)
        if (partLine == p)
            return true;
    return false;
}

bool TDialect::IsPromptLine(const std::string &line) const
{
    for (const std::string &p : promptLines)
        if (line == p)
            return true;
    return false;
}

bool TDialect::IsBootLine(const std::string &line) const
{
    return anyMatches(bootLines, line);
}

bool TDialect::IsReadyLine(const std::string &line) const
{
    return anyMatches(readyLines, line);
}

bool TDialect::IsStatusLine(const std::string &line) const
{
    return anyMatches(statusLines, line);
}

void TDialect::Take(TUnsolicitedCode code)
{
    // Name and kind of name must both agree, so an exact code and a prefix code of one name stay
    // apart; a replaced code keeps its place in the lookup order, and a new one goes last.
    for (TUnsolicitedCode &c : unsolicited)
        if (c.name == code.name && c.startsName == code.startsName) {
            c = std::move(code);
            return;
        }
    unsolicited.push_back(std::move(code));
}
