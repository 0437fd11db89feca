#include "pdufiller.h"

std::size_t TrailingFillerOctets(const std::string &hex)
{
    if (hex.size() % 2 != 0)
        return 0;
    std::size_t octets = 0;
    for (std::size_t at = hex.size(); at >= 2; at -= 2) {
        const bool ff = (hex[at - 1] == 'F' || hex[at - 1] == 'f') && (hex[at - 2] == 'F' || hex[at - 2] == 'f');
        if (!ff)
            break;
        ++octets;
    }
    return octets;
}

TPduReading ReadPduBeforeFiller(const std::string &hex, const TReadOptions &options)
{
    const std::size_t filler = TrailingFillerOctets(hex);
    if (filler > 0 && filler * 2 < hex.size()) {
        // Without the filler first: read with it, a report takes the first
        // FF for its parameter indicator. A TPDU whose own last octet is FF
        // does not read without it, and is read whole below.
        TPduReading cut = ReadPdu(hex.substr(0, hex.size() - filler * 2), options);
        if (cut.ok()) {
            cut.pdu.notes.push_back(std::to_string(filler) + " octets of FF filler after the TPDU, left out");
            return cut;
        }
    }
    return ReadPdu(hex, options);
}
