// The stored messages a phone lists in PDU mode (TS 27.005 3.4.2, 3.4.3):
//   +CMGL: <index>,<stat>,[<alpha>],<length>   then the PDU on its own line
//   +CMGR: <stat>,[<alpha>],<length>           then the PDU
// read from the information lines of the answer (the command driver keeps
// them, unsolicited lines left out). Real phones also send headers 27.005
// does not prescribe, read here as well:
//   +CMGL: 17,3,35      no alpha field
//   +CMGL: 1, 0,,35     blanks after the commas
//   +CMGR: 0,23         no alpha field
//   +CMGR: 4,1,,151     the index repeated first
//   +CMGR: 24           the length only
//   +CMGR: ,,92         no status
// and PDU lines in lower case, with blanks, or with a stray quote.
// Plain C++, no Qt.
#pragma once

#include <string>
#include <vector>

struct TStoredPdu {
    int index = -1;   // -1 when the header gives none (+CMGR: the index is the one asked for)
    int status = -1;  // 0 unread, 1 read, 2 unsent, 3 sent (TS 27.005 3.1 <stat>); -1 not given
    int length = 0;   // TPDU octets, as the header says (the PDU's own count when it says none)
    std::string pdu;  // upper-case hex, centre part included, no blanks or quotes, no filler
    // Not empty: this entry cannot be read, and why (the other fields hold
    // what could be read of it).
    std::string error;
    // Not empty: read, but something about it is odd (a header length that
    // disagrees with the PDU, a status 27.005 does not know).
    std::string note;
    // No entry at all: a line that is neither a header nor the PDU line of
    // one (line noise, an unsolicited line the driver did not know), its
    // error "unexpected line ...". A listing's readers leave it out.
    bool stray = false;
};

// Every entry in order, one for each header. An entry that cannot be read
// comes back with its error and, when its header gave one, its index; the
// others are read as usual. The PDU line decides where a message ends, not
// the header's length, but for FF filler after the length the header gives
// (a phone's SR memory pads a report to its slot's size): cut there. A line that is neither a header nor the PDU line of
// one comes back as an entry of its own (index -1, stray) with its error.
std::vector<TStoredPdu> ReadStoredListing(const std::vector<std::string> &information);

// A message the phone hands over at once instead of storing it (TS 27.005
// 3.4.1, AT+CNMI <mt> 2): "+CMT: [<alpha>],<length>" and its PDU line. Stored
// nowhere, so no index (-1); its status is 0, received unread.
TStoredPdu ReadDeliveredPdu(const std::string &header, const std::string &pduLine);

// The index of a "+CMTI: <mem>,<index>" line (TS 27.005 3.4.1), -1 for other lines.
int NewMessageIndex(const std::string &line, std::string *memory = nullptr);

// "AT+CMGL=4", "AT+CMGR=3", "AT+CMGD=3".
std::string ListCommand(bool unreadOnly);
std::string ReadCommand(int index);
std::string DeleteCommand(int index);
