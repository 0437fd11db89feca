#include "replyscanner.h"

std::string LineWithoutEdgeBlanks(const std::string &s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool ParseFinalResult(const std::string &line, TFinalResult &result)
{
    return GenericDialect().ParseFinal(line, result);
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
        if (!overflow_ && dialect_->IsInlinePrompt(line_)) {
            TPhoneReply r;
            r.kind = TPhoneReply::TKind::Prompt;
            r.line = "> ";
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
    r.line = LineWithoutEdgeBlanks(line_);
    line_.clear();
    if (r.line.empty())
        return;
    // A prompt on a line of its own: a bare ">" from devices outside TS
    // 27.005 (SIMCom A76xx).
    if (!overflow && dialect_->IsPromptLine(r.line)) {
        r.kind = TPhoneReply::TKind::Prompt;
        r.line = "> ";
        out.push_back(std::move(r));
        return;
    }
    if (!overflow && dialect_->ParseFinal(r.line, r.final))
        r.kind = TPhoneReply::TKind::Final;
    out.push_back(std::move(r));
}
