/*
 * Maps each Windows-1252 byte to its Unicode character and asks the GSM alphabet for that
 * character's septets. CharsOutsideGsmAlphabet gathers the bytes that get none.
 */
#include "ansialphabet.h"

#include "gsmalphabet.h"
#include "windows1252.h"

int GsmSeptetsOfAnsi(unsigned char byte, unsigned char out[2])
{
    return GsmSeptetsOf(Windows1252Char(byte), out);
}

std::string CharsOutsideGsmAlphabet(const std::string &ansiText)
{
    std::string out;
    for (const char c : ansiText) {
        unsigned char septets[2];
        // The find keeps each refused byte once.
        if (GsmSeptetsOfAnsi(static_cast<unsigned char>(c), septets) == 0 && out.find(c) == std::string::npos)
            out.push_back(c);
    }
    return out;
}
