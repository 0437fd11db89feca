// Reads the phone's reply stream as the AT command set frames it (ITU-T
// V.250 5.7, TS 27.005 3.5.1): lines ended by CR and/or LF, the final result
// codes, and the "> " prompt that has no line end after it, as the device's
// dialect has them. The bytes may come split at any point; the replies found
// never depend on where.
// Plain C++, no Qt, no port: the session feeds it what the line delivers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dialects.h"
#include "finalresult.h"

struct TPhoneReply {
    enum class TKind {
        Prompt,  // "> " (or a bare ">" line): the phone waits for the PDU
        Final,   // see final
        Line,    // any other line: information, echo, unsolicited
    };
    TKind kind = TKind::Line;
    std::string line;  // the line, blanks trimmed (for Prompt: "> ")
    TFinalResult final;
};

// The final result code a line is in the generic dialect, or false for any
// other line.
bool ParseFinalResult(const std::string &line, TFinalResult &result);

class TReplyScanner {
public:
    TReplyScanner() : dialect_(&GenericDialect()) {}
    // The dialect lives longer than the scanner (those of dialects.h do).
    explicit TReplyScanner(const TDialect &dialect) : dialect_(&dialect) {}
    explicit TReplyScanner(const TDialect &&dialect) = delete;
    // From the next byte on; a line half received stays.
    void SetDialect(const TDialect &dialect) { dialect_ = &dialect; }
    void SetDialect(const TDialect &&dialect) = delete;
    const TDialect &Dialect() const { return *dialect_; }

    // Appends the replies completed by these bytes to out, in order.
    void Feed(std::string_view bytes, std::vector<TPhoneReply> &out);
    // Forgets a partly received line (a new link starts clean).
    void Reset();

    // A line longer than this is cut off there: nothing the phone says is
    // that long, and a line that never ends must not grow without bound.
    static constexpr std::size_t MaxLine = 1024;

private:
    void endLine(std::vector<TPhoneReply> &out);

    const TDialect *dialect_;
    std::string line_;
    bool overflow_ = false;  // the current line passed MaxLine
};

// A line without the blanks and tabs at its ends, as lines are compared.
std::string LineWithoutEdgeBlanks(const std::string &line);
