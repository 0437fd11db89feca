// Addresses in TS 23.040 9.1.2.3 / 9.1.2.5 form: swapped semi-octets of
// digits, or an alphanumeric value packed in the GSM 7-bit alphabet.
#pragma once

#include <string>
#include <vector>

// Two semi-octets an octet, the first in the low half, F filling the last
// octet of an odd count. Each nibble is 0..15.
std::vector<unsigned char> PackSemiOctets(const std::vector<unsigned char> &nibbles);

// The digit a semi-octet stands for in an address (TS 24.008 10.5.4.7):
// 0-9, '*', '#', 'a', 'b', 'c'; 0 for F, the filler.
char SemiOctetDigit(unsigned nibble);

// The nibble of an address digit (the inverse of SemiOctetDigit), or -1.
int SemiOctetOf(char digit);

// Type-of-address octets (9.1.2.5): bit 8 set, type of number in bits 7..5,
// numbering plan in bits 4..1.
constexpr unsigned char InternationalE164 = 0x91;
constexpr unsigned char UnknownE164 = 0x81;
constexpr unsigned char Alphanumeric = 0xD0;
constexpr int TypeOfNumber(unsigned char typeOctet) { return (typeOctet >> 4) & 0x7; }

// The address field: length, type and value. "+digits" is international,
// plain digits (and * #) unknown type, anything else an alphanumeric address
// of at most 11 characters of the GSM alphabet, its length counted in
// semi-octets. False when the address cannot be written (more than 20
// digits, a character the alphabet lacks, an empty address).
bool EncodeAddressField(const std::u32string &address, std::vector<unsigned char> &out);

// The alphanumeric value of `semiOctets` useful semi-octets: the septets
// they hold, as text.
std::u32string DecodeAlphanumeric(const std::vector<unsigned char> &octets, int semiOctets);
