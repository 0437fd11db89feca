// A whole SMS text as SMS-SUBMIT PDUs: the alphabet chosen per message (GSM
// 7-bit default alphabet or UCS-2, TS 23.038) and, for a text too long for one
// message, the parts of a concatenated message (TS 23.040 9.2.3.24.1).
// Input is UTF-8; nothing here knows about windows, ports or the session.
#pragma once

#include "submitpdu.h"

#include <stdexcept>
#include <string>
#include <vector>

enum class TSmsEncoding { Auto, Gsm7, Ucs2 };

// What fits in one message and in one part after the 6-octet concatenation
// header (140 octets of user data either way).
constexpr int SmsSingleSeptets = 160;
constexpr int SmsPartSeptets = 153;
constexpr int SmsSingleUcs2Units = 70;
constexpr int SmsPartUcs2Units = 67;
// The part count and the part number are one octet each.
constexpr int SmsMostParts = 255;

// One part as written by the codec's SMS-SUBMIT writer: the centre part +
// TPDU as upper-case hex, and the AT+CMGS length (TPDU octets only).
using TSmsPart = TSubmitPdu;

struct TEncodedMessage {
    TSmsEncoding used = TSmsEncoding::Gsm7;  // never Auto
    std::vector<TSmsPart> parts;             // one without a header, or 2..maxParts
    int units = 0;                           // whole text: septets (escapes count 2) or UTF-16 units
};

// centre: digits, "+" and digits (sent as international either way), or ""
// for the centre stored in the phone. recipient: digits (type of number
// unknown, 0x81) or "+" and digits (international, 0x91).
// Auto takes the GSM alphabet when every character is in it, else UCS-2.
// reference is the concatenation reference of a multi-part message; the
// caller changes it from message to message.
// Throws std::invalid_argument with a message for the user: a number that is
// not 1..20 digits (after its "+"), text that is not UTF-8, Gsm7 asked for a text with
// characters outside the alphabet (they are named), or more parts than
// maxParts (or 255).
// What EncodeSms refuses, as a value beside the words: callers that know
// which option changes the outcome say so without reading the text.
class ESmsRefused : public std::invalid_argument {
public:
    enum class TKind {
        BadNumber,      // a number that is not 1..20 digits (after its "+")
        BadText,        // not UTF-8
        NotInAlphabet,  // Gsm7 asked for, characters outside it (characters names them)
        TooManyParts,   // more parts than the limit (parts needed, limit)
        BadLimit,       // a part limit below 1
    };
    ESmsRefused(TKind kind, const std::string &what) : std::invalid_argument(what), kind(kind) {}
    TKind kind;
    std::string characters;  // NotInAlphabet: "'€' (U+20AC), ..."
    int partsNeeded = 0;     // TooManyParts
    int partLimit = 0;       // TooManyParts
};

TEncodedMessage EncodeSms(const std::string &utf8Text, const std::string &centre,
                          const std::string &recipient, TSmsEncoding encoding, int maxParts,
                          unsigned char reference);

// "auto", "gsm", "ucs2" (as the command line spells them); false for others.
bool ParseSmsEncoding(const std::string &name, TSmsEncoding &encoding);
const char *SmsEncodingName(TSmsEncoding encoding);
