/*
 * Splits a listing's lines into stored entries and a count of stray lines, and words the note
 * about the strays.
 */
#include "listingentries.h"

TListingEntries ListingEntries(const std::vector<std::string> &information)
{
    TListingEntries read;
    for (TStoredPdu &m : ReadStoredListing(information)) {
        if (m.stray)
            ++read.strays;
        else
            read.entries.push_back(std::move(m));
    }
    return read;
}

std::string StraysNote(const std::string &command, std::size_t strays)
{
    if (strays == 0)
        return std::string();
    // The singular and plural differ: 1 gives "held 1 line ... it was", and 2 gives "held 2 lines
    // ... they were".
    return "the answer to " + command + " held " + std::to_string(strays) +
           (strays == 1 ? " line that is no message entry; it was" : " lines that are no message entry; they were") +
           " left out";
}
