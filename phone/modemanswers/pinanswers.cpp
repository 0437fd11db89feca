/*
 * Reads the SIM's lock state and its remaining tries from the answers phones give. ReadPinState
 * takes the code of a +CPIN or ^CPIN line, or else the state a +CME or +CMS ERROR implies. Codes
 * are normalised by codeText before an exact lookup in a fixed table. ReadPinTries passes each
 * line through triesOf, which knows several vendors' counter lines, and merges them so the first
 * line giving a count wins.
 */
#include "pinanswers.h"

#include "answerfields.h"

namespace {


// The code's text with its blanks single and its quotes off: "sim  pin" -> "SIM PIN".
std::string codeText(const std::string &field)
{
    std::string text;
    // A value with one quote only gives empty text, which matches no code.
    if (!AnswerString(field, text))
        return std::string();
    std::string out;
    // Trimmed first, then each run of blanks or tabs becomes one blank, so inner runs never
    // double.
    for (char c : AnswerTrimmed(text)) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    return AnswerUpper(out);
}

TPinAnswer stateOfCode(const std::string &code)
{
    using S = TPinState;
    struct TCode {
        const char *text;
        S state;
    };
    // Exact matches only. Every PH- personalisation code but PH-SIM PIN maps to Locked, and the
    // matched text comes back with the state.
    static const TCode codes[] = {
        {"READY", S::Ready},         {"SIM PIN", S::SimPin},          {"SIM PUK", S::SimPuk},
        {"SIM PIN2", S::SimPin2},    {"SIM PUK2", S::SimPuk2},        {"PH-SIM PIN", S::PhoneSimPin},
        {"PH-FSIM PIN", S::Locked},  {"PH-FSIM PUK", S::Locked},      {"PH-NET PIN", S::Locked},
        {"PH-NET PUK", S::Locked},   {"PH-NETSUB PIN", S::Locked},    {"PH-NETSUB PUK", S::Locked},
        {"PH-SP PIN", S::Locked},    {"PH-SP PUK", S::Locked},        {"PH-CORP PIN", S::Locked},
        {"PH-CORP PUK", S::Locked},  {"NOT INSERTED", S::NotInserted}, {"NOT READY", S::Busy},
    };
    for (const TCode &c : codes)
        if (code == c.text)
            return {c.state, code};
    // Unknown text gives the default answer, which triesOf treats as TPinState::Unknown.
    return {};
}

// The SIM's state in a refusal (TS 27.007 9.2.1, TS 27.005 3.2.5), by its
// number or, after AT+CMEE=2, its words.
TPinAnswer stateOfError(const std::string &line)
{
    using S = TPinState;
    std::string rest;
    // The +CME name is tried first; which name matched decides which number table applies.
    const bool cme = AnswerAfterName(line, "+CME ERROR", rest);
    if (!cme && !AnswerAfterName(line, "+CMS ERROR", rest))
        return {};
    int n = -1;
    // A number not in its table gives the default answer; it is not tried against the words below.
    if (AnswerNumber(rest, n, 5)) {
        if (cme) {
            switch (n) {
            case 5: return {S::PhoneSimPin, ""};
            case 10: return {S::NotInserted, ""};
            case 11: return {S::SimPin, ""};
            case 12: return {S::SimPuk, ""};
            // 13 (SIM failure) and 15 (SIM wrong) both count as Failed, like 313 and 315 below.
            case 13: case 15: return {S::Failed, ""};
            case 14: return {S::Busy, ""};
            case 17: return {S::SimPin2, ""};
            case 18: return {S::SimPuk2, ""};
            default: return {};
            }
        }
        switch (n) {
        case 310: return {S::NotInserted, ""};
        case 311: return {S::SimPin, ""};
        case 312: return {S::PhoneSimPin, ""};
        case 313: case 315: return {S::Failed, ""};
        case 314: return {S::Busy, ""};
        case 316: return {S::SimPuk, ""};
        case 317: return {S::SimPin2, ""};
        case 318: return {S::SimPuk2, ""};
        default: return {};
        }
    }
    // Only trimmed and upper-cased: "SIM PIN required" matches, but unlike codeText a double blank
    // inside does not.
    const std::string words = AnswerUpper(AnswerTrimmed(rest));
    struct TWords {
        const char *text;
        S state;
    };
    static const TWords known[] = {
        {"SIM NOT INSERTED", S::NotInserted}, {"SIM PIN REQUIRED", S::SimPin},  {"SIM PUK REQUIRED", S::SimPuk},
        {"SIM PIN2 REQUIRED", S::SimPin2},    {"SIM PUK2 REQUIRED", S::SimPuk2}, {"PH-SIM PIN REQUIRED", S::PhoneSimPin},
        {"SIM BUSY", S::Busy},                {"SIM FAILURE", S::Failed},        {"SIM WRONG", S::Failed},
    };
    for (const TWords &w : known)
        if (words == w.text)
            return {w.state, ""};
    return {};
}

bool count(const std::string &field, int &value)
{
    int v = -1;
    // On a bad count value is left as it was, so an empty or non-numeric field stays unknown.
    if (!AnswerNumber(field, v, 2))
        return false;
    value = v;
    return true;
}

void fill(int &into, int from)
{
    // Only an unknown (negative) slot is filled, from a known count, so the first line to give a
    // count keeps it.
    if (into < 0 && from >= 0)
        into = from;
}

void fill(TPinTries &into, const TPinTries &from)
{
    fill(into.pin, from.pin);
    fill(into.puk, from.puk);
    fill(into.pin2, from.pin2);
    fill(into.puk2, from.puk2);
}

TPinTries triesOf(const std::string &line)
{
    TPinTries t;
    std::string rest;
    std::vector<std::string> f;
    if (AnswerAfterName(line, "+CPINR", rest)) {
        // <code>,<retries>[,<default_retries>]
        f = AnswerFields(rest);
        if (f.size() < 2 || f.size() > 3)
            return t;
        const std::string code = codeText(f[0]);
        // Codes other than the four SIM ones, PH-SIM PIN among them, have no slot and the line
        // gives nothing.
        int *slot = code == "SIM PIN" ? &t.pin : code == "SIM PUK" ? &t.puk : code == "SIM PIN2" ? &t.pin2
                  : code == "SIM PUK2" ? &t.puk2 : nullptr;
        if (slot)
            count(f[1], *slot);
    } else if (AnswerAfterName(line, "+QPINC", rest)) {
        // <facility>,<pincounter>,<pukcounter>
        f = AnswerFields(rest);
        if (f.size() != 3)
            return t;
        const std::string facility = codeText(f[0]);
        // SC is the SIM PIN and PUK, P2 the PIN2 and PUK2; any other facility gives nothing.
        if (facility == "SC") {
            count(f[1], t.pin);
            count(f[2], t.puk);
        } else if (facility == "P2") {
            count(f[1], t.pin2);
            count(f[2], t.puk2);
        }
    } else if (AnswerAfterName(line, "^CPIN", rest)) {
        // <code>,[<times>],<puk_times>,<pin_times>,<puk2_times>,<pin2_times>
        f = AnswerFields(rest);
        // The first value must be a known code. <times> is skipped, and PUK counts come before PIN
        // counts in this form.
        if (f.size() != 6 || stateOfCode(codeText(f[0])).state == TPinState::Unknown)
            return t;
        count(f[2], t.puk);
        count(f[3], t.pin);
        count(f[4], t.puk2);
        count(f[5], t.pin2);
    } else if (AnswerAfterName(line, "+CPINC", rest) || AnswerAfterName(line, "+XPINCNT", rest)) {
        // <pin>,<pin2>,<puk>,<puk2>
        f = AnswerFields(rest);
        // +CPINC and +XPINCNT share one order: PIN, PIN2, PUK, PUK2.
        if (f.size() != 4)
            return t;
        count(f[0], t.pin);
        count(f[1], t.pin2);
        count(f[2], t.puk);
        count(f[3], t.puk2);
    }
    return t;
}

}  // namespace

TPinAnswer ReadPinState(const std::string &line)
{
    std::string rest;
    // "+CPIN" matches only a name followed by a colon, so a +CPINR line does not land here.
    if (AnswerAfterName(line, "+CPIN", rest))
        return stateOfCode(codeText(rest));
    if (AnswerAfterName(line, "^CPIN", rest)) {
        const std::vector<std::string> f = AnswerFields(rest);
        // A ^CPIN line with other than six values gives the default answer.
        return f.size() == 6 ? stateOfCode(codeText(f[0])) : TPinAnswer{};
    }
    // Any other line is read as a possible refusal that names the SIM's state.
    return stateOfError(line);
}

std::string PinStateName(const TPinAnswer &answer)
{
    using S = TPinState;
    switch (answer.state) {
    case S::Ready: return "ready";
    case S::SimPin: return "PIN";
    case S::SimPuk: return "PUK";
    case S::SimPin2: return "PIN2";
    case S::SimPuk2: return "PUK2";
    case S::PhoneSimPin: return "PH-SIM PIN";
    // A lock with its text shows that text, such as "PH-NET PIN".
    case S::Locked: return answer.lock.empty() ? "locked" : answer.lock;
    case S::NotInserted: return "not inserted";
    case S::Busy: return "busy";
    case S::Failed: return "failure";
    case S::Unknown: break;
    }
    return "unknown";
}

int TPinTries::For(TPinState state) const
{
    switch (state) {
    case TPinState::SimPin: return pin;
    case TPinState::SimPuk: return puk;
    case TPinState::SimPin2: return pin2;
    case TPinState::SimPuk2: return puk2;
    // States without a counter, Ready among them, give -1.
    default: return -1;
    }
}

TPinTries ReadPinTries(const std::vector<std::string> &lines)
{
    TPinTries t;
    // Lines of different forms complete one another: a +CPINR line for the PIN and a +QPINC line
    // for PIN2 add up to one TPinTries.
    for (const std::string &line : lines)
        fill(t, triesOf(line));
    return t;
}
