/*
 * Parses a user-data header into its concatenation and port elements, and builds those two
 * elements for sending. ReadHeaderElements walks the IEI, length, data triples and hands the two
 * known kinds to readConcatenation or readPorts. Any other element is skipped by its length. A
 * fault found anywhere is thrown as TElementFault and caught once, so the result keeps whatever
 * was read before the fault, plus the message and octet offset.
 */
#include "userdataheader.h"

#include "hexoctets.h"

namespace {

// Carries a fault's message and header octet offset from the point of detection to the single
// catch in ReadHeaderElements.
struct TElementFault {
    std::string what;
    int at;
};

void readConcatenation(const std::vector<unsigned char> &h, std::size_t i, THeaderElements &out)
{
    const unsigned iei = h[i], length = h[i + 1];
    const bool wide = iei == 0x08;
    // IEI 08 has a two-octet reference, so its data is four octets; IEI 00 has three.
    if (length != (wide ? 4u : 3u))
        throw TElementFault{"concatenation element " + HexOctet(iei) + " has length " + std::to_string(length) + ", not "
                         + (wide ? "4" : "3"),
                     int(i + 1)};
    // Skips the IEI, the length and the reference to reach the part count. For IEI 08 at i = 0, at
    // = 4.
    const std::size_t at = i + 2 + (wide ? 2 : 1);
    const int total = h[at], part = h[at + 1];
    if (total == 0)
        throw TElementFault{"concatenation element says 0 parts", int(at)};
    // A part of 0, or one above total, is refused only after total itself is known to be nonzero.
    if (part == 0 || part > total)
        throw TElementFault{"concatenation part " + std::to_string(part) + " is outside 1.." + std::to_string(total),
                     int(at + 1)};
    TConcatenation &c = out.concatenation;
    c.wideReference = wide;
    // The wide reference is read high octet first: 0x12 0x34 gives 0x1234.
    c.reference = wide ? h[i + 2] << 8 | h[i + 3] : h[i + 2];
    c.total = total;
    c.part = part;
}

void readPorts(const std::vector<unsigned char> &h, std::size_t i, THeaderElements &out)
{
    const unsigned iei = h[i], length = h[i + 1];
    const bool wide = iei == 0x05;
    if (length != (wide ? 4u : 2u))
        throw TElementFault{"port element " + HexOctet(iei) + " has length " + std::to_string(length) + ", not "
                         + (wide ? "4" : "2"),
                     int(i + 1)};
    TPorts &p = out.ports;
    p.wide = wide;
    p.destination = wide ? h[i + 2] << 8 | h[i + 3] : h[i + 2];
    // In the narrow form the destination is at i + 2 and the origin at i + 3. The wide form takes
    // two octets for each, high first.
    p.origin = wide ? h[i + 4] << 8 | h[i + 5] : h[i + 3];
}

}  // namespace

THeaderElements ReadHeaderElements(const std::vector<unsigned char> &header)
{
    THeaderElements out;
    try {
        std::size_t i = 0;
        while (i < header.size()) {
            // Checks that the length octet and the data it announces both lie inside the header
            // before any reader indexes them. A single trailing octet fails the first test, and
            // short-circuiting keeps header[i + 1] from being read in that case.
            if (i + 2 > header.size() || i + 2 + header[i + 1] > header.size())
                throw TElementFault{"user-data header element at header octet " + std::to_string(i + 1)
                                 + " overruns the header",
                             int(i)};
            const unsigned iei = header[i];
            if (iei == 0x00 || iei == 0x08)
                readConcatenation(header, i, out);
            else if (iei == 0x04 || iei == 0x05)
                readPorts(header, i, out);
            // Every element, known or not, is skipped by its own length, so a later element of the
            // same kind overwrites the earlier result.
            i += 2 + header[i + 1];
        }
    } catch (const TElementFault &f) {
        out.error = f.what;
        out.errorAt = f.at;
    }
    return out;
}

std::vector<unsigned char> ConcatenationElement(unsigned char reference, unsigned char total, unsigned char part)
{
    return {0x00, 0x03, reference, total, part};
}

std::vector<unsigned char> PortsElement(unsigned destination, unsigned origin)
{
    // Each port is written high octet first: destination 0x0B84 gives 0x0B, 0x84.
    return {0x05, 0x04, static_cast<unsigned char>(destination >> 8), static_cast<unsigned char>(destination),
            static_cast<unsigned char>(origin >> 8), static_cast<unsigned char>(origin)};
}
