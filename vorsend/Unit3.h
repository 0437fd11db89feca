// The window's SMS-SUBMIT encoder: GSM 7-bit default alphabet (3GPP TS
// 23.038) and the PDU fields of 3GPP TS 23.040. Texts are 8-bit Windows-1252
// byte strings. The alphabet, the septet packing and the semi-octets are the
// codec's (sms/); this keeps the window's own interface to them, the tables
// indexed by Windows-1252 code and the "bit texts" (strings of '0' and '1',
// most significant digit first) of the original encoder. The PDU's octets
// are put in order by the codec's writer (submitpdu.h).
// Nothing here knows about windows or serial ports.
#pragma once

#include "messagesignature.h"
#include "submitpdu.h"

#include <string>

// GSM code 0..127 -> Windows-1252 code, or -1 where Windows-1252 has no such
// character (capital Greek letters, and 27, the escape to the extension table).
extern int GsmToAnsi[128];
// Windows-1252 code 0..255 -> GSM code; 0 ("@") for characters the alphabet lacks.
extern int AnsiToGsm[256];

// Fills GsmToAnsi and writes the inverse into AnsiToGsm (without clearing it).
void BuildGsmTables();

// Second septet of the escape pair (27, code) for a character of the GSM 7-bit
// extension table, or -1 when the character is not one of them.
int GsmExtensionCode(unsigned char ansi);

// ---- bit texts -------------------------------------------------------------
std::string IntToBin8(int n);
std::string CharToBin8(int c);
int BinToInt(const std::string &bits);
int Bin8ToByte(const std::string &bits);
std::string rightmost(const std::string &text, int n);
std::string hex2(int v);

// ---- user data (TS 23.038 6.1.2.1 packing) --------------------------------
struct TUserData {
    std::string hex;  // upper-case hex, two digits per octet
    int septets = 0;  // user-data length field: septets, escapes counted
};
TUserData EncodeUserData(const std::string &text);

// ---- address fields (TS 23.040 9.1.2.3 swapped semi-octets) ---------------
std::string EncodeSemiOctets(const std::string &number);
std::string SmscLengthField(const std::string &number);

// ---- the SMS-SUBMIT PDU ----------------------------------------------------
// TSubmitPdu (sms/submitpdu.h): pdu is the centre part + TPDU, upper-case
// hex; octetCount the AT+CMGS length, TPDU octets, centre part excluded.
TSubmitPdu BuildSubmitPdu(const std::string &centre, const std::string &recipient,
                          const std::string &text);
