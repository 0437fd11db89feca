// Filler after a TPDU: phones keep a stored PDU in a slot of fixed size and
// pad what is left with FF octets (a report of 29 octets in SR is handed
// over as 176). Where a header gives the TPDU's length the filler is cut
// there; where none does, these tell it from the PDU alone. Plain C++.
#pragma once

#include <string>

#include "pdureader.h"

// How many whole FF octets end hex (either case); 0 for hex of odd length.
std::size_t TrailingFillerOctets(const std::string &hex);

// The PDU read as ReadPdu reads it, or, where it ends in FF filler and reads
// without it, without it: a note then says how many octets were left out.
TPduReading ReadPduBeforeFiller(const std::string &hex, const TReadOptions &options = {});
