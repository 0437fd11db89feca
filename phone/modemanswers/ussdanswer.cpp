#include "ussdanswer.h"

#include "answerfields.h"
#include "gsmalphabet.h"
#include "septetpacking.h"
#include "ucs2text.h"

#include <vector>

namespace {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Hex digits only, at least two; an odd last digit is left out (noted).
bool hexOctets(const std::string &s, std::vector<unsigned char> &octets, std::string &note)
{
    if (s.size() < 2)
        return false;
    for (char c : s)
        if (hexDigitValue(c) < 0)
            return false;
    octets.clear();
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        octets.push_back(static_cast<unsigned char>(hexDigitValue(s[i]) * 16 + hexDigitValue(s[i + 1])));
    if (s.size() % 2 != 0)
        note = "an odd number of hex digits: the last left out";
    return true;
}

void addNote(std::string &into, const std::string &note)
{
    if (!note.empty())
        into += (into.empty() ? "" : "; ") + note;
}

// TS 23.038 6.1.2.3.1: 7 spare bits at the end hold a CR, which is no
// character; a phone that fills them with zeros gives an '@' there.
std::string gsm7(const std::vector<unsigned char> &octets, std::string &note)
{
    std::size_t count = octets.size() * 8 / 7;
    std::vector<unsigned char> septets = UnpackSeptets(octets, 0, count);
    if (octets.size() * 8 % 7 == 0 && !septets.empty() && (septets.back() == 0x0D || septets.back() == 0)) {
        if (septets.back() == 0)
            addNote(note, "a last '@' in the spare bits taken as filler");
        septets.pop_back();
    }
    const TGsmText t = DecodeGsmSeptets(septets);
    return EncodeUtf8(t.text);
}

std::string ucs2(const std::vector<unsigned char> &octets, std::string &note)
{
    if (octets.size() % 2 != 0)
        addNote(note, "an odd number of UCS-2 octets: the last left out");
    const TUcs2Text t = DecodeUcs2(octets.data(), octets.size());
    if (t.loneSurrogates > 0)
        addNote(note, "a UTF-16 surrogate without its partner");
    return EncodeUtf8(t.text);
}

std::string latin1(const std::vector<unsigned char> &octets)
{
    std::u32string text;
    for (unsigned char o : octets)
        text += char32_t(o);
    return EncodeUtf8(text);
}

// After <m>: the string, quoted or not, and the <dcs> after it.
void readRest(const std::string &after, TUssdAnswer &a)
{
    const std::string rest = AnswerTrimmed(after);
    if (rest.empty())
        return;
    std::string tail;
    if (rest.front() == '"') {
        // The last quote closes: a network's text may quote words inside it.
        const std::size_t close = rest.rfind('"');
        if (close == 0) {
            a.given = rest.substr(1);
            addNote(a.note, "the text's closing quote is missing");
            return;
        }
        a.given = rest.substr(1, close - 1);
        tail = AnswerTrimmed(rest.substr(close + 1));
        if (tail.empty())
            return;
        if (tail.front() != ',') {
            addNote(a.note, "more after the text's closing quote");
            return;
        }
        tail = tail.substr(1);
    } else {
        // Unquoted: the last value is the <dcs> when it is a number and there
        // is a string before it.
        const std::size_t comma = rest.rfind(',');
        int dcs = 0;
        if (comma != std::string::npos && AnswerNumber(rest.substr(comma + 1), dcs, 3)) {
            a.given = AnswerTrimmed(rest.substr(0, comma));
            tail = rest.substr(comma + 1);
        } else {
            a.given = rest;
        }
    }
    if (!AnswerTrimmed(tail).empty()) {
        int dcs = -1;
        if (AnswerNumber(tail, dcs, 3) && dcs <= 255)
            a.dcs = dcs;
        else
            addNote(a.note, "the coding scheme is not a number from 0 to 255");
    }
}

void decode(TUssdAnswer &a, const TUssdReading &reading)
{
    if (a.given.empty()) {
        a.how = TUssdText::None;  // "+CUSD: 2", "+CUSD: 0,,15"
        return;
    }
    std::vector<unsigned char> octets;
    std::string hexNote;
    const bool hex = hexOctets(a.given, octets, hexNote);
    // UCS-2 in whole units is hex even from a phone that gives text: no text
    // character set carries it.
    const bool ucs2Units = a.dcs >= 0 && UssdAlphabet(a.dcs) == TUssdAlphabet::Ucs2 && a.given.size() % 4 == 0;
    const bool asHex = hex && (reading.hexAnyway || (reading.phoneGivesText ? ucs2Units : a.dcs >= 0));
    if (!asHex) {
        a.how = TUssdText::AsGiven;
        a.text = a.given;
        return;
    }
    addNote(a.note, hexNote);
    switch (a.dcs < 0 ? TUssdAlphabet::Gsm7 : UssdAlphabet(a.dcs)) {
    case TUssdAlphabet::Gsm7:
        a.how = TUssdText::Gsm7;
        a.text = gsm7(octets, a.note);
        break;
    case TUssdAlphabet::Ucs2:
        a.how = TUssdText::Ucs2;
        a.text = ucs2(octets, a.note);
        break;
    case TUssdAlphabet::Octets:
        a.how = TUssdText::Octets;
        a.text = latin1(octets);
        break;
    case TUssdAlphabet::Compressed:
        a.how = TUssdText::Undecoded;
        a.text = a.given;
        addNote(a.note, "compressed text (TS 23.042) is not unpacked");
        break;
    }
}

}  // namespace

std::string UssdStateName(TUssdState state)
{
    using S = TUssdState;
    switch (state) {
    case S::Done: return "done";
    case S::ReplyWanted: return "reply wanted";
    case S::Ended: return "ended";
    case S::OtherClient: return "another client";
    case S::NotSupported: return "not supported";
    case S::TimedOut: return "timed out";
    case S::Unknown: break;
    }
    return "unknown";
}

TUssdAlphabet UssdAlphabet(int dcs)
{
    using A = TUssdAlphabet;
    const int group = (dcs >> 4) & 0x0F;
    if (dcs == 0x11)
        return A::Ucs2;  // UCS-2 after a language indication
    if (group >= 0x4 && group <= 0x7) {  // general data coding
        if (dcs & 0x20)
            return A::Compressed;
        const int alphabet = (dcs >> 2) & 0x3;
        return alphabet == 1 ? A::Octets : alphabet == 2 ? A::Ucs2 : A::Gsm7;
    }
    if (group == 0x9) {  // a message with a user data header
        const int alphabet = (dcs >> 2) & 0x3;
        return alphabet == 1 ? A::Octets : alphabet == 2 ? A::Ucs2 : A::Gsm7;
    }
    if (group == 0xF)  // data coding / message class
        return (dcs & 0x04) ? A::Octets : A::Gsm7;
    return A::Gsm7;  // groups 0-3 and the reserved ones
}

TUssdAnswer ReadUssdAnswer(const std::string &line, const TUssdReading &reading)
{
    TUssdAnswer a;
    std::string rest;
    if (!AnswerAfterName(line, "+CUSD", rest))
        return a;
    const std::size_t comma = rest.find(',');
    if (!AnswerNumber(rest.substr(0, comma), a.m, 2))
        return a;
    a.readable = true;
    a.state = a.m <= 5 ? static_cast<TUssdState>(a.m) : TUssdState::Unknown;
    if (comma != std::string::npos)
        readRest(rest.substr(comma + 1), a);
    decode(a, reading);
    return a;
}
