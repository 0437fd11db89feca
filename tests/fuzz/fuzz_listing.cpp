// The listing reader on any AT+CMGL answer. Each input is read twice:
// as it is, split into lines (no crash, every entry it reads is whole
// upper-case hex), and as the recipe for a listing of well-formed entries in
// the dialects real phones send, with noise lines between them: every one of
// those entries must come back, in order, with its index, status and PDU.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "pduhex.h"
#include "storedlisting.h"

namespace {

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> out(1);
    for (char c : text) {
        if (c == '\n')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

bool upperHex(const std::string &s)
{
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

void checkRaw(const std::string &text)
{
    const std::vector<std::string> lines = splitLines(text);
    const std::vector<TStoredPdu> got = ReadStoredListing(lines);
    FUZZ_CHECK(got.size() <= lines.size());
    for (const TStoredPdu &m : got) {
        if (!m.error.empty())
            continue;
        FUZZ_CHECK(!m.pdu.empty() && m.pdu.size() % 2 == 0 && upperHex(m.pdu));
        FUZZ_CHECK(m.status >= -1 && m.status <= 3);
    }
}

struct TWanted {
    int index;
    int status;
    std::string pdu;
    bool lengthNoted;
};

// The PDU line as a phone may send it: lower case, blanks, a stray quote.
std::string dressed(const std::string &hex, FuzzedDataProvider &in)
{
    const std::uint8_t how = in.ConsumeIntegral<std::uint8_t>();
    std::string line;
    for (std::size_t i = 0; i < hex.size(); ++i) {
        char c = hex[i];
        if ((how & 1) && c >= 'A')
            c = char(c - 'A' + 'a');
        if ((how & 2) && i > 0 && i % 8 == 0)
            line += ' ';
        line += c;
    }
    if (how & 4)
        line += '"';
    if (how & 8)
        line = '"' + line;
    if (how & 16)
        line = ' ' + line + '\r';
    return line;
}

void checkRecipe(FuzzedDataProvider &in)
{
    std::vector<std::string> lines;
    std::vector<TWanted> wanted;
    const int count = in.ConsumeIntegralInRange(0, 12);
    for (int n = 0; n < count && in.remaining_bytes() > 0; ++n) {
        // Noise first: what a phone or a line fault may put between entries.
        switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: break;
        case 1:
            for (const std::string &l : splitLines(in.ConsumeRandomLengthString(40)))
                lines.push_back(l);
            break;
        case 2: lines.push_back("+CMGL: 9,0,,23"); break;  // its PDU lost
        case 3: lines.push_back("+CMGR: " + in.ConsumeRandomLengthString(12)); break;
        case 4: lines.push_back(in.ConsumeBool() ? "^RSSI:17" : "+WIND: 6,1"); break;
        default:
            lines.push_back("+CMGL: 8,1,,23");
            lines.push_back(in.ConsumeRandomLengthString(20));  // an unreadable PDU line
        }

        const int centre = in.ConsumeIntegralInRange(0, 11);
        std::vector<std::uint8_t> octets{std::uint8_t(centre)};
        for (int i = 0; i < centre; ++i)
            octets.push_back(in.ConsumeIntegral<std::uint8_t>());
        const int tpdu = in.ConsumeIntegralInRange(1, 164);
        for (int i = 0; i < tpdu; ++i)
            octets.push_back(in.ConsumeIntegral<std::uint8_t>());
        const int index = in.ConsumeIntegralInRange(0, 999);
        const int status = in.ConsumeIntegralInRange(0, 3);
        const bool wrongLength = in.ConsumeBool();
        const std::string length = std::to_string(wrongLength ? tpdu + 1 : tpdu);
        const std::string i = std::to_string(index), s = std::to_string(status);

        TWanted w{index, status, pduhex::HexOf(octets), wrongLength};
        switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0: lines.push_back("+CMGL: " + i + "," + s + ",," + length); break;
        case 1: lines.push_back("+CMGL: " + i + "," + s + "," + length); break;
        case 2: lines.push_back("+CMGL: " + i + ", " + s + ",, " + length); break;
        case 3: lines.push_back("+CMGL: " + i + "," + s + ",\"Smith, J.\"," + length); break;
        case 4: lines.push_back("+CMGR: " + s + ",," + length); w.index = -1; break;
        case 5: lines.push_back("+CMGR: " + s + "," + length); w.index = -1; break;
        case 6: lines.push_back("+CMGR: " + i + "," + s + ",," + length); break;
        case 7: lines.push_back("+CMGR: " + length); w.index = -1; w.status = -1; break;
        case 8: lines.push_back("+CMGR: ,," + length); w.index = -1; w.status = -1; break;
        default: lines.push_back("+CMGL: " + i + ",\"" + std::string(status < 2 ? "REC " : "STO ") +
                                 (status == 0 ? "UNREAD" : status == 1 ? "READ" : status == 2 ? "UNSENT" : "SENT") +
                                 "\"," + length);
        }
        // A slot padded with FF after the TPDU (a phone's SR memory): cut
        // where the header's right length says.
        const std::size_t filler = !wrongLength && in.ConsumeBool() ? in.ConsumeIntegralInRange(1, 20) : 0;
        lines.push_back(dressed(w.pdu + std::string(filler * 2, 'F'), in));
        wanted.push_back(w);
    }
    for (const std::string &l : splitLines(in.ConsumeRandomLengthString(40)))
        lines.push_back(l);

    const std::vector<TStoredPdu> got = ReadStoredListing(lines);
    std::size_t at = 0;
    for (const TWanted &w : wanted) {
        const auto same = [&w](const TStoredPdu &m) {
            return m.error.empty() && m.pdu == w.pdu && m.index == w.index && m.status == w.status &&
                   (m.note.find("the header says") != std::string::npos) == w.lengthNoted;
        };
        while (at < got.size() && !same(got[at]))
            ++at;
        FUZZ_CHECK(at < got.size());
        ++at;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkRaw(std::string(reinterpret_cast<const char *>(data), size));
    FuzzedDataProvider in(data, size);
    checkRecipe(in);
    return 0;
}
