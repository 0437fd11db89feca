// The stored messages a phone lists in PDU mode (TS 27.005 3.4.2, 3.4.3):
//   +CMGL: <index>,<stat>,[<alpha>],<length>   then the PDU on its own line
//   +CMGR: <stat>,[<alpha>],<length>           then the PDU
// read from the information lines of the answer (TQueryExchange keeps them,
// unsolicited lines left out). Plain C++, no Qt.
#pragma once

#include <string>
#include <vector>

struct TStoredPdu {
    int index = -1;   // -1 for +CMGR: the index is the one asked for
    int status = -1;  // 0 unread, 1 read, 2 unsent, 3 sent (TS 27.005 3.1 <stat>)
    int length = 0;   // TPDU octets, as the phone says
    std::string pdu;  // hex, centre part included
};

// The messages in order. False, with the line that does not fit on *error,
// when a header is malformed or its PDU line is missing.
bool ParseStoredListing(const std::vector<std::string> &information, std::vector<TStoredPdu> &messages,
                        std::string *error);

// The index of a "+CMTI: <mem>,<index>" line (TS 27.005 3.4.1), -1 for other lines.
int NewMessageIndex(const std::string &line, std::string *memory = nullptr);

// "AT+CMGL=4", "AT+CMGR=3", "AT+CMGD=3".
std::string ListCommand(bool unreadOnly);
std::string ReadCommand(int index);
std::string DeleteCommand(int index);
