// A listing as list and watch read it: from its entries only. A line of the
// answer that is no entry (line noise, an unsolicited line nobody knew) is
// no message, shown as none; the command says once that it left lines out.
#pragma once

#include "storedlisting.h"

#include <string>
#include <vector>

struct TListingEntries {
    std::vector<TStoredPdu> entries;  // in order, each as ReadStoredListing read it
    std::size_t strays = 0;           // lines left out
};

TListingEntries ListingEntries(const std::vector<std::string> &information);

// "the answer to AT+CMGL=4 held 3 lines that are no message entry; they were
// left out"; empty for none.
std::string StraysNote(const std::string &command, std::size_t strays);
