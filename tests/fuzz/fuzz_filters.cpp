// The reply filters, alone and chained the way the receive handler applies
// them to a chunk in each reply mode, on any bytes the line may carry.
// Input: byte 0 the mode, byte 1 where the chunk splits in two, bytes 2 and
// 3 a pair of delimiters, the rest the received bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzcheck.h"
#include "textfilters.h"

namespace {

bool isSubsequence(const std::string &part, const std::string &whole)
{
    std::size_t i = 0;
    for (char c : whole)
        if (i < part.size() && part[i] == c)
            ++i;
    return i == part.size();
}

void checkStrip(const std::string &s, std::size_t split)
{
    const std::string r = StripLineBreaks(s);
    FUZZ_CHECK(r.size() <= s.size());
    FUZZ_CHECK(r.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(isSubsequence(r, s));
    // Every other byte survives: only CR and LF are taken out.
    std::size_t kept = 0;
    for (char c : s)
        kept += (c != '\r' && c != '\n');
    FUZZ_CHECK(r.size() == kept);
    // A reply split over two notifications loses the same bytes.
    FUZZ_CHECK(StripLineBreaks(s.substr(0, split)) + StripLineBreaks(s.substr(split)) == r);
}

void checkExtract(const std::string &s, char open, char close)
{
    const std::string r = ExtractBetween(s, open, close);
    FUZZ_CHECK(r.size() <= s.size());
    FUZZ_CHECK(s.find(r) != std::string::npos);
    if (r == s)
        return;  // no complete run: unchanged
    // A proper run: right after the first opening delimiter, ended by the
    // first closing one after it.
    const std::size_t start = s.find(open);
    FUZZ_CHECK(start != std::string::npos);
    FUZZ_CHECK(s.compare(start + 1, r.size(), r) == 0);
    FUZZ_CHECK(start + 1 + r.size() < s.size() && s[start + 1 + r.size()] == close);
    FUZZ_CHECK(r.find(close) == std::string::npos);
}

// What the receive handler shows for one chunk in a mode; false: hidden.
bool shown(const std::string &mode, std::string chunk, std::string &line)
{
    if (mode == "hard")
        chunk = StripLineBreaks(chunk);
    if (mode == "info") {
        chunk = StripLineBreaks(chunk);
        chunk = ExtractBetween(chunk, '"', '"');
    }
    line = chunk;
    return chunk != "OK";
}

void checkReceivePath(const std::string &mode, const std::string &chunk)
{
    std::string line;
    const bool visible = shown(mode, chunk, line);
    FUZZ_CHECK(line.size() <= chunk.size());
    FUZZ_CHECK(visible == (line != "OK"));
    if (mode == "hard" || mode == "info")
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    if (mode == "info" && chunk.find('"') == std::string::npos)
        FUZZ_CHECK(line == StripLineBreaks(chunk));  // nothing quoted: readable as it came
    if (mode != "hard" && mode != "info")
        FUZZ_CHECK(line == chunk);  // no filter, and the comparisons are exact
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    static const char *const modes[] = {"", "hard", "info", "HARD", "info "};
    const std::string mode = modes[data[0] % 5];
    const std::string s(reinterpret_cast<const char *>(data) + 4, size - 4);
    const std::size_t split = s.empty() ? 0 : data[1] % (s.size() + 1);

    checkStrip(s, split);
    checkExtract(s, '"', '"');
    checkExtract(s, char(data[2]), char(data[3]));
    checkExtract(StripLineBreaks(s), '"', '"');
    checkReceivePath(mode, s);
    checkReceivePath(mode, s.substr(0, split));
    checkReceivePath(mode, s.substr(split));
    return 0;
}
