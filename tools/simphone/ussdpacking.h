// USSD strings packed as GSM 7-bit hex (TS 23.038 6.1.2.3.1), as Huawei
// sticks send and take them: the simulated phone's own small packer, for
// texts of the characters that the default alphabet shares with ASCII
// (letters, digits, blank, most punctuation) and '@', '$', '_', CR and LF.
// Kept apart from the codec in sms/, so the phone does not judge the
// program's packing with the program's own code.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace simphone {

// Upper-case hex; nothing when a character is outside that set.
std::optional<QByteArray> PackUssd(const QString &text);
// The text of packed hex; nothing for odd or non-hex digits or a septet
// outside that set. A CR filling the last octet's seven spare bits is dropped.
std::optional<QString> UnpackUssd(const QByteArray &hex);
// The text as UCS-2, big-endian, in upper-case hex (data coding scheme 72).
QByteArray Ucs2Hex(const QString &text);

}  // namespace simphone
