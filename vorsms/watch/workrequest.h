// What one vorsms command is asked to do: the values of its options and
// operands, whether they came from the command line or, for work handed to
// a watch, from its socket. One struct for every command; the fields table
// (requestfields.h) says which option or JSON field sets each value, and
// each command takes only its own.
#pragma once

#include "smsparts.h"

#include <QString>

#include <string>
#include <vector>

struct TMessageRequest {
    std::string centre;  // "" for the phone's own
    std::vector<std::string> recipients;
    QString text;
    bool signature = true;
    TSmsEncoding encoding = TSmsEncoding::Auto;
    int maxParts = 10;
    bool allowEmpty = false;  // an empty text is sent, not refused
};

// The message for one recipient, as the encoder built it.
struct TAddressedMessage {
    std::string number;
    unsigned char concatReference = 0;  // the concatenation reference its parts carry (TS 23.040 9.2.3.24.1)
    TEncodedMessage encoded;
};

// ussd: one of the three.
struct TUssdRequest {
    std::string code;   // the USSD code to send ("*100#")
    std::string reply;  // the answer to a session that waits for one
    bool cancel = false;  // AT+CUSD=2: the session ended
};

struct TWorkRequest {
    // Every command, in the order --help lists them.
    enum class TKind { Ports, Send, List, Delete, Watch, Query, Status, Pin, Ussd, Decode, History };
    TKind kind = TKind::Send;

    // Handed to a watch too.
    TMessageRequest message;  // send: centre, recipients, text, signature, encoding, maxParts
    int waitSeconds = -1;     // send: each part's result; others: each command; -1: the default
    int waitDelivery = 0;     // send: seconds to wait for the status reports; 0: none
    std::string item;         // query: maker, model, ...
    bool unreadOnly = false;  // list
    std::vector<int> indexes;  // delete: 0 to 999 each, in the order given
    TUssdRequest ussd;        // ussd
    std::string memory;       // list: SM, ME, MT or SR; empty: the phone's own choice
    bool json = false;        // one JSON object a line
    bool quiet = false;       // no progress lines on standard error
    bool keepHistory = false;  // record into historyPath
    std::string historyPath;   // absolute

    // The command line's own.
    std::string port;
    bool direct = false;      // never hand the work to a watch of the port
    bool force = false;       // open the port even though another process holds it
    int readyWait = -1;       // seconds a silent phone is tried; -1: the default
    enum class TCentrePart { Guess, Present, Absent } centrePart = TCentrePart::Guess;  // decode
    std::string hex;          // decode: the PDU (or "-")
    std::string historyFile;  // --history; empty: VORSMS_HISTORY, else the default
    bool noHistory = false;   // --no-history
    std::string from;         // history: only received from this number
    std::string since;        // history: ISO 8601 date or date-time
    int limit = 20;           // history: 0 all
    std::string dialect;      // the device family, by name; empty: chosen from the phone's answers
    std::string pinFile;      // pin: the file the code is read from; empty: standard input
    bool puk = false;         // pin: the PUK and a new PIN, not the PIN
    bool lastTry = false;     // pin: entered even with one try left
    std::string exec;         // watch: the program run for each message and report; empty: none
    int execTimeout = 60;     // watch: seconds a run of it may take
    bool keep = false;        // watch: leave what the history holds on the phone

    // send: the messages as encoded when the request was checked, so the
    // run in this process encodes them once. Empty: encoded by the run.
    std::vector<TAddressedMessage> encoded;
};

// The wait for each of the work's commands: its --wait, except for a send,
// whose --wait is for each part's result (its commands wait as long as
// anyone's), and a ussd, whose --wait is for the network's answer. -1:
// the session's default.
inline int CommandWaitSeconds(const TWorkRequest &r)
{
    return r.kind == TWorkRequest::TKind::Send || r.kind == TWorkRequest::TKind::Ussd ? -1 : r.waitSeconds;
}
