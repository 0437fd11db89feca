// The user-data header of TS 23.040 9.2.3.24: information elements, each
// IEI, length, data. Read and written here: concatenation (9.2.3.24.1, .8)
// and application ports (9.2.3.24.3, .4); other elements are kept as octets.
#pragma once

#include <string>
#include <vector>

struct TConcatenation {
    int reference = -1;  // -1: no such element
    int total = 0;
    int part = 0;        // 1..total
    bool wideReference = false;  // IEI 08, 16-bit reference
    bool present() const { return reference >= 0; }
};

struct TPorts {
    int destination = -1;  // -1: no such element
    int origin = -1;
    bool wide = false;     // IEI 05, 16-bit ports
    bool present() const { return destination >= 0; }
};

struct THeaderElements {
    TConcatenation concatenation;
    TPorts ports;
    std::string error;  // "" when every element is well formed
    int errorAt = -1;   // header octet (0-based, after the length octet) of the fault
};

// The elements of a header, without its length octet.
THeaderElements ReadHeaderElements(const std::vector<unsigned char> &header);

// IEI 00: 8-bit reference, parts, this part.
std::vector<unsigned char> ConcatenationElement(unsigned char reference, unsigned char total, unsigned char part);

// IEI 05: 16-bit destination and origin ports.
std::vector<unsigned char> PortsElement(unsigned destination, unsigned origin);
