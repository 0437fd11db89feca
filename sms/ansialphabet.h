// The GSM 7-bit default alphabet seen from Windows-1252, the character set of
// the window's texts.
#pragma once

#include <string>

// The septets of a Windows-1252 byte: 1 or 2 (escape pair) written to out,
// 0 when the alphabet has no such character.
int GsmSeptetsOfAnsi(unsigned char byte, unsigned char out[2]);

// The bytes of a Windows-1252 text that the GSM 7-bit alphabet and its
// extension table lack, each once, in order of first appearance.
std::string CharsOutsideGsmAlphabet(const std::string &ansiText);
