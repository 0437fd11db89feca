// What one family of devices does its own way on the line: the lines it
// sends on its own (to route to listeners or to pass over, with or without a
// PDU line after them), the final result codes beyond V.250's and TS
// 27.005's, the forms of its "> " prompt, the lines that say it has booted or
// is ready, the commands it needs first, and the message memories and AT+CNMI
// modes it takes, and how it wants a USSD code. The command driver and the
// reply scanner read the lines as their session's one dialect says. The
// families are in this folder, one file each; dialects.h finds them. Plain
// C++, no Qt.
#pragma once

#include "finalresult.h"
#include "unsolicitedcodes.h"

#include <string>
#include <vector>

// A line a device sends at a moment of its life: "+WIND: 4".
struct TLinePattern {
    enum class TMatch {
        Whole,    // the line, blanks trimmed, is text
        Start,    // the line starts with text
        // as Whole, the blanks after a colon and around a comma left out of
        // both: "#QSS: 0,3" takes "#QSS:0,3" and "#QSS: 0, 3"
        Compact,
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

// How a family writes USSD strings (TS 27.007 7.15).
struct TUssdManners {
    bool packsCode = false;         // the code goes as GSM 7-bit packed hex, not as text
    bool answersPackedHex = false;  // answers are hex whatever AT+CSCS says
};

struct TDialect {
    std::string name;   // "generic", "huawei": what it is chosen by
    std::string about;  // the devices it is for, in a few words
    // For a phone whose AT+GMI answer has one of makerWords as a word (in
    // any case; the words here in upper case), else whose AT+GMM answer has
    // one of modelWords.
    std::vector<std::string> makerWords;
    std::vector<std::string> modelWords;
    // Maker words that count only when no family's model word is in the
    // model answer: a maker that sells modules of another family's making
    // under its own name.
    std::vector<std::string> makerWordsAfterModels;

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
    // The lines a device sends as it starts: bootLines say it has
    // (re)started, so what was set up (echo, PDU mode, AT+CNMI, the PIN) is
    // gone; readyLines that it takes commands now (a line may be both);
    // statusLines report a part of it that is ready (SIM, phone book,
    // message store, network time), at start and at other times, and are no
    // restart. A start may send more than one boot line (RDY, then SMS Ready).
    std::vector<TLinePattern> bootLines;
    std::vector<TLinePattern> readyLines;
    std::vector<TLinePattern> statusLines;
    std::vector<std::string> startCommands;  // before any other of ours on a new link
    TMessageMemories memories;
    TNotificationModes notifications;
    TUssdManners ussd;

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
    bool IsStatusLine(const std::string &line) const;

    // The code in place of the one of its name (and kind of name), or added.
    void Take(TUnsolicitedCode code);
};
