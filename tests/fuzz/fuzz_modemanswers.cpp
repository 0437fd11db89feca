// Every reader of the phone's answers on any bytes: as they are, and after
// each reader's own name ("+CNMI: " + the bytes), so the fields are reached.
// No crash, and what comes back is in range: dBm within the tables, counts
// within their bounds, the AT+CNMI chooser only combinations the list
// names, built commands without a line end, the USSD packer read back by the
// reader, boot lines of every dialect read alike whichever way they come.
// The first byte sets the USSD reading's hints.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batterycharge.h"
#include "bootlines.h"
#include "cnmimodes.h"
#include "dialects.h"
#include "fuzzcheck.h"
#include "memoryanswers.h"
#include "operatorname.h"
#include "ownnumber.h"
#include "phoneclock.h"
#include "pinanswers.h"
#include "pinentry.h"
#include "registration.h"
#include "signalanswers.h"
#include "ucs2text.h"
#include "ussdanswer.h"
#include "ussdcode.h"

namespace {

bool noLineEnd(const std::string &s) { return s.find_first_of("\r\n\x1a\x1b") == std::string::npos; }

bool validUtf8(const std::string &s)
{
    try {
        DecodeUtf8(s);
        return true;
    } catch (...) {
        return false;
    }
}

void checkCnmi(const std::string &line)
{
    const TCnmiModes m = ReadCnmiModes(line);
    FUZZ_CHECK(m.listed >= 0 && m.listed <= 5);
    for (const std::vector<int> &v : m.values)
        for (std::size_t i = 0; i < v.size(); ++i)
            FUZZ_CHECK(v[i] >= 0 && v[i] <= 255 && (i == 0 || v[i - 1] < v[i]));
    const TCnmiChoice c = ChooseCnmi(m, CnmiPreference(), GenericDialect().notifications);
    FUZZ_CHECK(c.fromList == (m.readable && m.listed >= 4));
    if (!c.fromList)
        FUZZ_CHECK(c.lines.size() == 3);
    for (const TCnmiSetting &s : c.lines) {
        FUZZ_CHECK(noLineEnd(s.Command()));
        if (!c.fromList)
            continue;
        FUZZ_CHECK(m.Takes(0, s.mode) && m.Takes(1, s.mt) && m.Takes(2, s.bm) && m.Takes(3, s.ds));
        FUZZ_CHECK(s.bfr < 0 ? m.listed == 4 : m.Takes(4, s.bfr));
    }
}

void checkMemories(const std::string &line, const std::string &memory)
{
    const TMemoryLists lists = ReadMemoryLists(line);
    FUZZ_CHECK(lists.listed >= 0 && lists.listed <= 3);
    const std::vector<TMemoryUse> use = ReadMemoryUse(line);
    FUZZ_CHECK(use.size() <= 3);
    for (const TMemoryUse &u : use)
        FUZZ_CHECK(u.used >= 0 && u.used <= u.total);
    for (bool refused : {false, true}) {
        const TMemorySelect s = MemorySelectCommand(memory, lists, use, refused);
        FUZZ_CHECK(s.line.empty() != s.refused.empty());
        FUZZ_CHECK(noLineEnd(s.line));
        FUZZ_CHECK(s.line.empty() || s.line.compare(0, 9, "AT+CPMS=\"") == 0);
        if (!s.line.empty() && lists.readable && lists.listed >= 1)
            FUZZ_CHECK(lists.Offers(0, memory));
    }
}

void checkPin(const std::string &line, const std::string &code)
{
    const TPinAnswer a = ReadPinState(line);
    FUZZ_CHECK(!PinStateName(a).empty());
    const TPinTries t = ReadPinTries({line, line});
    for (int n : {t.pin, t.puk, t.pin2, t.puk2})
        FUZZ_CHECK(n >= -1 && n <= 99);
    for (const TPinEntry &e : {PinEntryCommand(code), PukEntryCommand(code, code), PukEntryCommand(code, "1234")}) {
        FUZZ_CHECK(e.line.empty() != e.refused.empty());
        FUZZ_CHECK(noLineEnd(e.line));
        if (code.size() >= 2 && code.find_first_not_of("0123456789") == std::string::npos)
            FUZZ_CHECK(e.refused.find(code) == std::string::npos);
    }
}

void checkStatus(const std::string &line)
{
    const TCsq q = ReadCsq(line);
    if (q.signal.known)
        FUZZ_CHECK(q.signal.dbm >= -113 && q.signal.dbm <= -51 && q.readable);
    const TCesq e = ReadCesq(line);
    if (e.signal.known)
        FUZZ_CHECK(e.signal.dbm >= LowestSignalDbm && e.signal.dbm <= HighestSignalDbm && e.readable);
    const TRegistration r = ReadRegistration(line);
    FUZZ_CHECK(!RegistrationStateName(r.state).empty());
    FUZZ_CHECK(r.act >= -1 && r.act <= 99);
    TechnologyName(r.act);
    const TOperator o = ReadOperator(line);
    if (!o.mcc.empty())
        FUZZ_CHECK(o.format == 2 && o.mcc.size() == 3 && o.mcc + o.mnc == o.name);
    TOwnNumber n;
    if (ReadOwnNumber(line, n))
        FUZZ_CHECK(n.type >= 0 && n.type <= 255);
    const TBattery b = ReadBattery(line);
    FUZZ_CHECK(b.percent >= -1 && b.percent <= 100 && b.status >= -1 && b.status <= 3);
    FUZZ_CHECK(!BatteryWords(b).empty());
    const TPhoneClock c = ReadPhoneClock(line);
    const std::string iso = ClockIso8601(c);
    FUZZ_CHECK(c.readable ? (iso.size() == 19 || iso.size() == 25) : iso.empty());
}

void checkUssd(const std::string &line, const std::string &code, std::uint8_t hints)
{
    TUssdReading how;
    how.phoneGivesText = hints & 1;
    how.hexAnyway = hints & 2;
    const TUssdAnswer a = ReadUssdAnswer(line, how);
    if (a.readable)
        FUZZ_CHECK(a.m >= 0 && (a.m > 5) == (a.state == TUssdState::Unknown));
    if (a.how == TUssdText::Gsm7 || a.how == TUssdText::Ucs2 || a.how == TUssdText::Octets)
        FUZZ_CHECK(validUtf8(a.text));
    FUZZ_CHECK(a.dcs >= -1 && a.dcs <= 255);
    for (bool packed : {false, true}) {
        const TUssdCommand c = UssdCommand(code, packed);
        FUZZ_CHECK(c.line.empty() != c.refused.empty());
        FUZZ_CHECK(noLineEnd(c.line));
    }
    // What the packer writes comes back, but for a last '@' the reader
    // takes as filler where it fills the spare bits.
    const std::string hex = PackedUssdHex(code);
    if (!hex.empty()) {
        const TUssdAnswer back = ReadUssdAnswer("+CUSD: 0,\"" + hex + "\",15");
        FUZZ_CHECK(back.how == TUssdText::Gsm7);
        if (back.note.empty())
            FUZZ_CHECK(back.text == code);
        else
            FUZZ_CHECK(back.text + "@" == code);
    }
}

void checkBoot(const std::string &line)
{
    for (const std::string &name : DialectNames()) {
        const TDialect &d = *FindDialect(name);
        const TBootLine b = ReadBootLine(d, line);
        FUZZ_CHECK(b.startup || (!b.restart && !b.ready));
        // a restart is one in every dialect: the generic dialect's are kept
        if (ReadBootLine(GenericDialect(), line).restart)
            FUZZ_CHECK(b.restart);
        // heard, not answered, as the reply scanner gives lines: trimmed
        if (b.startup && !line.empty() && line.find_first_of(" \t\r\n") != 0 &&
            line.find_last_of(" \t\r\n") != line.size() - 1)
            FUZZ_CHECK(d.FindUnsolicited(line, "AT+CMGL=4") != nullptr);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t hints = data[0];
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    const char *const names[] = {"+CNMI: ", "+CPMS: ", "+CPIN: ", "^CPIN: ", "+CPINR: ", "+QPINC: ", "+CPINC: ",
                                 "+CSQ: ", "+CESQ: ", "+CREG: ", "+CEREG: ", "+COPS: ", "+CNUM: ", "+CBC: ",
                                 "+CCLK: ", "+CUSD: ", "+CME ERROR: "};
    std::vector<std::string> lines{text};
    for (const char *n : names)
        lines.push_back(n + text);
    for (const std::string &line : lines) {
        checkCnmi(line);
        checkMemories(line, text);
        checkPin(line, text);
        checkStatus(line);
        checkUssd(line, text, hints);
    }
    checkBoot(text);  // a boot line has no name of its own to put first
    return 0;
}
