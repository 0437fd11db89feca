// The GSM 7-bit default alphabet and its extension table (3GPP TS 23.038
// 6.2.1), read direction only: septet codes to Unicode, as a handset shows them.
#pragma once

#include <QString>

namespace gsm7 {

constexpr int Escape = 0x1B;  // announces a code of the extension table

// The character of a default-alphabet code 0..127.
QChar defaultChar(int code);

// The character of the escaped code, or a null QChar when the extension
// table leaves it undefined.
QChar extensionChar(int code);

// Septets to text. An escape followed by an undefined code shows the code's
// default character; escape-escape is kept for a future table and shows a
// space. Both are what 23.038 asks of a receiving entity. A lone escape at
// the very end has no character to show: sets *danglingEscape, shows nothing.
QString decodeSeptets(const QByteArray &septets, bool *danglingEscape = nullptr);

}  // namespace gsm7
