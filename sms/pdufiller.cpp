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
    const auto note = [](std::size_t octets) {
        return std::to_string(octets) + " octets of FF filler after the TPDU, left out";
    };
    TPduReading whole = ReadPdu(hex, options);
    if (filler == 0)
        return whole;
    if (whole.ok()) {
        // Where the TPDU ends by its own lengths (its user data's): what
        // follows, when it is all filler, is said as filler.
        const std::size_t centre =
            options.centre == TCentrePart::Present ? 1 + std::size_t(std::stoi(hex.substr(0, 2), nullptr, 16)) : 0;
        const std::size_t after = hex.size() / 2 - centre - std::size_t(whole.pdu.tpduOctets);
        if (after > 0 && after <= filler && !whole.pdu.notes.empty())
            whole.pdu.notes.back() = note(after);
        return whole;
    }
    if (filler * 2 >= hex.size())
        return whole;
    // A report has no length of its own: read with the filler, it takes the
    // first FF for its parameter indicator.
    TPduReading cut = ReadPdu(hex.substr(0, hex.size() - filler * 2), options);
    if (!cut.ok())
        return whole;
    cut.pdu.notes.push_back(note(filler));
    return cut;
}
