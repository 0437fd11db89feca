// Reads the phone's reply stream as the AT command set frames it (ITU-T
// V.250 5.7, TS 27.005 3.5.1): lines ended by CR and/or LF, the final result
// codes, and the "> " prompt that has no line end after it. The bytes may
// come split at any point; the replies found never depend on where.
// Plain C++, no Qt, no port: the session feeds it what the line delivers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A final result code: the phone has finished with the command line.
struct TFinalResult {
    enum class TKind {
        Ok,        // "OK"
        Error,     // "ERROR"
        CmsError,  // "+CMS ERROR: <n>" (TS 27.005 3.2.5)
        CmeError,  // "+CME ERROR: <n>" (TS 27.007 9.2)
        Other,     // another final that is a failure: "NO CARRIER", "COMMAND NOT SUPPORT", ...
    };
    TKind kind = TKind::Ok;
    int code = -1;     // the number of a +CMS / +CME ERROR, -1 when it came as text
    std::string line;  // the line as received, blanks trimmed
};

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

// The final result code a line is, or false for any other line.
bool ParseFinalResult(const std::string &line, TFinalResult &result);

class TReplyScanner {
public:
    // Appends the replies completed by these bytes to out, in order.
    void Feed(std::string_view bytes, std::vector<TPhoneReply> &out);
    // Forgets a partly received line (a new link starts clean).
    void Reset();

    // A line longer than this is cut off there: nothing the phone says is
    // that long, and a line that never ends must not grow without bound.
    static constexpr std::size_t MaxLine = 1024;

private:
    void endLine(std::vector<TPhoneReply> &out);

    std::string line_;
    bool overflow_ = false;  // the current line passed MaxLine
};
