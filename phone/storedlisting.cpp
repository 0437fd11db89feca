#include "storedlisting.h"

#include <cctype>

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string withoutBlanks(const std::string &text)
{
    std::size_t from = 0, to = text.size();
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.substr(from, to - from);
}

// Comma-separated fields, each without its surrounding blanks; a quoted
// field may hold commas (an <alpha> name).
std::vector<std::string> fields(const std::string &text)
{
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted)
            out.emplace_back();
        else
            out.back() += c;
    }
    for (std::string &f : out)
        f = withoutBlanks(f);
    return out;
}

bool decimal(const std::string &text, int &value)
{
    std::string t = withoutBlanks(text);
    if (t.empty() || t.size() > 6)
        return false;
    value = 0;
    for (char c : t) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool startsWithNoCase(const std::string &s, const char *prefix)
{
    std::size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= s.size() || std::toupper(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

bool hasPrefix(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

enum class THeader { None, Listed, Read, Delivered };

THeader headerKind(const std::string &line)
{
    if (startsWithNoCase(line, "+CMGL:"))
        return THeader::Listed;
    if (startsWithNoCase(line, "+CMGR:"))
        return THeader::Read;
    return THeader::None;
}

// A <stat> as a number, or as the text-mode name some phones give in PDU
// mode too; -1 for an empty field. False when it is neither.
bool status(const std::string &field, int &value, std::string &note)
{
    if (field.empty()) {
        value = -1;
        return true;
    }
    static const char *const names[] = {"\"REC UNREAD\"", "\"REC READ\"", "\"STO UNSENT\"", "\"STO SENT\""};
    for (int i = 0; i < 4; ++i) {
        if (field == names[i]) {
            value = i;
            return true;
        }
    }
    if (!decimal(field, value))
        return false;
    if (value > 3) {
        note = "status " + field + " is none of TS 27.005's";
        value = -1;
    }
    return true;
}

// The header's fields by their place: which holds the index, the status and
// the length, for each field count a phone is known to send; -1 for none.
struct TLayout {
    int index, status, length;
};

bool layout(THeader kind, std::size_t count, TLayout &at)
{
    if (kind == THeader::Delivered) {
        if (count == 2)
            at = {-1, -1, 1};  // alpha, length
        else if (count == 1)
            at = {-1, -1, 0};  // the length only
        else
            return false;
        return true;
    }
    if (kind == THeader::Listed) {
        if (count == 4)
            at = {0, 1, 3};  // index, stat, alpha, length
        else if (count == 3)
            at = {0, 1, 2};  // no alpha
        else
            return false;
        return true;
    }
    switch (count) {
    case 4: at = {0, 1, 3}; return true;    // the index repeated, stat, alpha, length
    case 3: at = {-1, 0, 2}; return true;   // stat, alpha, length
    case 2: at = {-1, 0, 1}; return true;   // no alpha
    case 1: at = {-1, -1, 0}; return true;  // the length only
    default: return false;
    }
}

// Reads a header into m; false, with m.error set, when it is malformed.
// Whatever it could read (the index first) stays in m.
bool readHeader(const std::string &line, THeader kind, TStoredPdu &m)
{
    const std::vector<std::string> f = fields(line.substr(6));
    TLayout at{};
    const auto malformed = [&] {
        m.error = "malformed header \"" + line + "\"";
        return false;
    };
    int index = -1;
    if (kind == THeader::Listed && decimal(f[0], index))
        m.index = index;  // names the entry even when the rest is malformed
    if (!layout(kind, f.size(), at))
        return malformed();
    index = -1;
    if (at.index >= 0 && !f[at.index].empty() && !decimal(f[at.index], index))
        return malformed();
    m.index = index;
    if (kind == THeader::Listed && f[at.index].empty())
        m.note = "the header gives no index";
    std::string statusNote;
    int stat = -1;
    if (at.status >= 0 && !status(f[at.status], stat, statusNote))
        return malformed();
    m.status = stat;
    int length = -1;  // the PDU's own count stands in for a missing one
    if (!f[at.length].empty() && !decimal(f[at.length], length))
        return malformed();
    m.length = length;
    if (!statusNote.empty())
        m.note += (m.note.empty() ? "" : "; ") + statusNote;
    return true;
}

// The PDU line as upper-case hex: blanks and quotes dropped. Empty, with
// *why set, when what is left is not whole octets of hex.
std::string pduDigits(const std::string &line, std::string *why)
{
    std::string hex;
    for (char c : line) {
        if (blank(c) || c == '"')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            *why = "the PDU line is not hex: \"" + line + "\"";
            return {};
        }
        hex += char(std::toupper(static_cast<unsigned char>(c)));
    }
    if (hex.empty())
        *why = "the PDU line is empty";
    else if (hex.size() % 2 != 0)
        *why = "the PDU line has an odd number of hex digits (" + std::to_string(hex.size()) + ")";
    else
        return hex;
    return {};
}

int hexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// The TPDU's octets: all of the PDU's but its centre part (TS 24.011
// 8.2.5.1: a length octet, then that many octets of address). -1 when the
// centre part claims more than there is.
int tpduOctets(const std::string &hex)
{
    const int octets = int(hex.size() / 2);
    const int centre = 1 + hexValue(hex[0]) * 16 + hexValue(hex[1]);
    return centre > octets ? -1 : octets - centre;
}

// The last octets of hex are all FF.
bool fillerOnly(const std::string &hex, std::size_t octets)
{
    return hex.find_first_not_of('F', hex.size() - octets * 2) == std::string::npos;
}

void readPdu(const std::string &line, TStoredPdu &m)
{
    std::string why;
    m.pdu = pduDigits(line, &why);
    if (m.pdu.empty()) {
        m.error = why;
        return;
    }
    const int own = tpduOctets(m.pdu);
    if (own < 0) {
        m.error = "the centre address is longer than the PDU";
        return;
    }
    if (m.length < 0) {
        m.length = own;
    } else if (own > m.length && fillerOnly(m.pdu, std::size_t(own - m.length))) {
        // A slot padded with FF to its size (a phone's SR memory): the
        // TPDU ends where the header says.
        m.pdu.resize(m.pdu.size() - std::size_t(own - m.length) * 2);
    } else if (m.length != own) {
        m.note += (m.note.empty() ? "" : "; ") + std::string("the header says ") + std::to_string(m.length) +
                  " octets, the PDU holds " + std::to_string(own);
    }
}

}  // namespace

std::vector<TStoredPdu> ReadStoredListing(const std::vector<std::string> &information)
{
    std::vector<TStoredPdu> out;
    for (std::size_t i = 0; i < information.size(); ++i) {
        const std::string line = withoutBlanks(information[i]);
        if (line.empty())
            continue;
        TStoredPdu m;
        const THeader kind = headerKind(line);
        if (kind == THeader::None) {
            m.error = "unexpected line \"" + line + "\"";
            m.stray = true;
            out.push_back(std::move(m));
            continue;
        }
        const bool headerRead = readHeader(line, kind, m);
        // The next line that is not blank is the PDU, unless it is a header.
        std::size_t next = i + 1;
        while (next < information.size() && withoutBlanks(information[next]).empty())
            ++next;
        if (next >= information.size() || headerKind(withoutBlanks(information[next])) != THeader::None) {
            if (headerRead)
                m.error = "no PDU after \"" + line + "\"";
            out.push_back(std::move(m));
            continue;
        }
        i = next;
        if (headerRead) {
            readPdu(information[i], m);
        } else {
            std::string why;
            m.pdu = pduDigits(information[i], &why);  // kept to be shown; the header's error stands
        }
        out.push_back(std::move(m));
    }
    return out;
}

TStoredPdu ReadDeliveredPdu(const std::string &header, const std::string &pduLine)
{
    TStoredPdu m;
    const std::string line = withoutBlanks(header);
    if (!startsWithNoCase(line, "+CMT:"))
        m.error = "unexpected line \"" + line + "\"";
    else if (readHeader(line, THeader::Delivered, m))
        readPdu(pduLine, m);
    m.status = 0;  // received, and read by nobody before
    return m;
}

int NewMessageIndex(const std::string &line, std::string *memory)
{
    if (!hasPrefix(line, "+CMTI:"))
        return -1;
    const std::vector<std::string> f = fields(line.substr(6));
    int index = -1;
    if (f.size() != 2 || !decimal(f[1], index))
        return -1;
    if (memory) {
        std::string m = f[0];
        while (!m.empty() && (m.front() == ' ' || m.front() == '"'))
            m.erase(m.begin());
        while (!m.empty() && m.back() == '"')
            m.pop_back();
        *memory = m;
    }
    return index;
}

std::string ListCommand(bool unreadOnly) { return unreadOnly ? "AT+CMGL=0" : "AT+CMGL=4"; }
std::string ReadCommand(int index) { return "AT+CMGR=" + std::to_string(index); }
std::string DeleteCommand(int index) { return "AT+CMGD=" + std::to_string(index); }
