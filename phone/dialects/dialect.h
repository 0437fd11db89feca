// What one family of devices does its own way on the line: the lines it
// sends on its own (to route to listeners or to pass over, with or without a
// PDU line after them), the final result codes beyond V.250's and TS
// 27.005's, the forms of its "> " prompt, the lines that say it has booted or
// is ready, the commands it needs first, and the message memories and AT+CNMI
// modes it takes. The command driver and the reply scanner read the lines as
// their session's one dialect says. The families are in this folder, one
// file each; dialects.h finds them. Plain C++, no Qt.
#pragma once

#include "finalresult.h"
#include "unsolicitedcodes.h"

#include <string>
#include <vector>

// A line a device sends at a moment of its life: "+WIND: 4".
struct TLinePattern {
    enum class TMatch {
        Whole,  // the line, blanks trimmed, is text
        Start,  // the line starts with text
    };
    std::string text;
    TMatch match = TMatch::Whole;

    bool Matches(const std::string &line) const;
};

// The message memories (TS 27.005 3.2.2) the family keeps messages in.
struct TMessageMemories {
    std::string messages = "SM";  // new messages, where the phone does not say
    std::string reports = "SR";   // status reports stored behind a +CDSI
};

// The AT+CNMI lines (TS 27.005 3.4.1) the family takes, in the order to try.
struct TNotificationModes {
    // New messages stored and announced with +CMTI, and status reports
    // routed: as +CDS with their PDU, or else stored behind a +CDSI.
    std::vector<std::string> withReports{"AT+CNMI=2,1,0,1,0", "AT+CNMI=2,1,0,2,0"};
    // New messages only, where the phone routes no reports.
    std::string withoutReports = "AT+CNMI=2,1,0,0,0";
};

struct TDialect {
    std::string name;   // "generic", "huawei": what it is chosen by
    std::string about;  // the devices it is for, in a few words
    // For a phone whose AT+GMI answer has one of makerWords as a word (in
    // any case; the words here in upper case), else whose AT+GMM answer has
    // one of modelWords.
    std::vector<std::string> makerWords;
    std::vector<std::string> modelWords;

    // Exact names first, then the names of those that take any longer name
    // starting with theirs.
    std::vector<TUnsolicitedCode> unsolicited;
    // Failures beyond ERROR, +CMS ERROR and +CME ERROR, the whole line each.
    std::vector<std::string> otherFinals;
    // Prompts complete as soon as they are there at the start of a line,
    // with no line end after them ("> ", TS 27.005 3.5.1).
    std::vector<std::string> inlinePrompts;
    // Prompts that come as a line of their own.
    std::vector<std::string> promptLines;
    std::vector<TLinePattern> bootLines;   // the device has (re)started
    std::vector<TLinePattern> readyLines;  // the device takes commands now
    std::vector<std::string> startCommands;  // before any other of ours on a new link
    TMessageMemories memories;
    TNotificationModes notifications;

    // The code the line is, given the command on the line ("" when none), or
    // nullptr when the line belongs to the command's answer. A line whose
    // name is the command's own ("+CREG: 1" while AT+CREG? runs, "^SYSINFO:"
    // for AT^SYSINFO) is the answer; a call result is the answer of a dial or
    // answer command only.
    const TUnsolicitedCode *FindUnsolicited(const std::string &line, const std::string &command) const;
    // The final result code the line is, or false for any other line.
    bool ParseFinal(const std::string &line, TFinalResult &result) const;
    // partLine, as received so far, is a whole prompt already.
    bool IsInlinePrompt(const std::string &partLine) const;
    bool IsPromptLine(const std::string &line) const;
    bool IsBootLine(const std::string &line) const;
    bool IsReadyLine(const std::string &line) const;

    // The code in place of the one of its name (and kind of name), or added.
    void Take(TUnsolicitedCode code);
};
