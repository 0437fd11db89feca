// A phone's word that a new message found its memory full, so the network
// holds messages back until room is made: Huawei sticks' "^SMMEMFULL: "SM""
// (or bare "^SMMEMFULL"), and an indicator by name, "+CIEV: "SMSFULL",1"
// (TS 27.007 8.9 names it "smsfull"; 0 is room again). A +CIEV by number
// alone needs AT+CIND=? to name it and is not read here.
#pragma once

#include <string>

struct TMemoryFullNotice {
    bool full = false;
    std::string memory;  // empty when the line names none
};

// Not full for any other line.
TMemoryFullNotice ReadMemoryFullNotice(const std::string &line);
