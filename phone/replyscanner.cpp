#include "replyscanner.h"

#include <cstdlib>

namespace {

std::string trimmed(const std::string &s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool startsWith(const std::string &s, std::string_view prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// "<n>" of "+CMS ERROR: <n>"; -1 when the phone gave a text (AT+CMEE=2).
int errorNumber(const std::string &rest)
{
    const std::string t = trimmed(rest);
    if (t.empty() || t.size() > 5)
        return -1;
    for (char c : t)
        if (c < '0' || c > '9')
            return -1;
    return std::atoi(t.c_str());
}

}  // namespace

bool ParseFinalResult(const std::string &raw, TFinalResult &result)
{
    using K = TFinalResult::TKind;
    const std::string line = trimmed(raw);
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
        result.kind = line[3] == 'S' ? K::CmsError : K::CmeError;
        result.code = errorNumber(line.substr(11));
        return true;
    }
    // V.250 finals of a call, and one USB modem family's own.
    static const char *const others[] = {"NO CARRIER", "BUSY", "NO ANSWER", "NO DIALTONE",
                                         "COMMAND NOT SUPPORT", "TOO MANY PARAMETERS"};
    for (const char *o : others)
        if (line == o) {
            result.kind = K::Other;
            return true;
        }
    return false;
}

void TReplyScanner::Reset()
{
    line_.clear();
    overflow_ = false;
}

void TReplyScanner::Feed(std::string_view bytes, std::vector<TPhoneReply> &out)
{
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            endLine(out);
            continue;
        }
        if (line_.size() >= MaxLine) {
            overflow_ = true;
            continue;
        }
        line_.push_back(c);
        // The prompt has no line end: it is complete as soon as its blank is
        // here, at the start of a line (TS 27.005 3.5.1).
        if (!overflow_ && line_ == "> ") {
            TPhoneReply r;
            r.kind = TPhoneReply::TKind::Prompt;
            r.line = line_;
            out.push_back(std::move(r));
            line_.clear();
        }
    }
}

void TReplyScanner::endLine(std::vector<TPhoneReply> &out)
{
    const bool overflow = overflow_;
    overflow_ = false;
    if (line_.empty())
        return;  // the LF of CR LF, the empty line before a reply, CR CR LF
    TPhoneReply r;
    r.line = trimmed(line_);
    line_.clear();
    if (r.line.empty())
        return;
    // A bare ">" line: the prompt of devices outside TS 27.005 (SIMCom A76xx).
    if (!overflow && r.line == ">") {
        r.kind = TPhoneReply::TKind::Prompt;
        r.line = "> ";
        out.push_back(std::move(r));
        return;
    }
    if (!overflow && ParseFinalResult(r.line, r.final))
        r.kind = TPhoneReply::TKind::Final;
    out.push_back(std::move(r));
}
