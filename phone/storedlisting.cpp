#include "storedlisting.h"

#include <cctype>

namespace {

// Comma-separated fields; a quoted field may hold commas (an <alpha> name).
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
    return out;
}

bool decimal(const std::string &text, int &value)
{
    std::string t = text;
    while (!t.empty() && t.front() == ' ')
        t.erase(t.begin());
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

bool hexLine(const std::string &line)
{
    if (line.empty() || line.size() % 2 != 0)
        return false;
    for (char c : line)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

bool startsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

bool ParseStoredListing(const std::vector<std::string> &information, std::vector<TStoredPdu> &messages,
                        std::string *error)
{
    const auto fail = [&](const std::string &why) {
        if (error)
            *error = why;
        return false;
    };
    for (std::size_t i = 0; i < information.size(); ++i) {
        const std::string &line = information[i];
        const bool listed = startsWith(line, "+CMGL:");
        if (!listed && !startsWith(line, "+CMGR:"))
            return fail("unexpected line \"" + line + "\"");
        const std::vector<std::string> f = fields(line.substr(6));
        TStoredPdu m;
        // Listed: index, stat, alpha, length; read: stat, alpha, length.
        const std::size_t want = listed ? 4 : 3;
        const std::size_t first = listed ? 1 : 0;
        if (f.size() != want || (listed && !decimal(f[0], m.index)) || !decimal(f[first], m.status) ||
            !decimal(f[first + 2], m.length))
            return fail("malformed header \"" + line + "\"");
        if (i + 1 >= information.size() || !hexLine(information[i + 1]))
            return fail("no PDU after \"" + line + "\"");
        m.pdu = information[++i];
        messages.push_back(std::move(m));
    }
    return true;
}

int NewMessageIndex(const std::string &line, std::string *memory)
{
    if (!startsWith(line, "+CMTI:"))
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
