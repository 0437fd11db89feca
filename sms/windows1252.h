// Windows-1252, the 8-bit character set of every text the window sends, as
// Unicode code points. Plain C++: the window's Qt views sit on top of it.
#pragma once

#include <string>

// The character of a byte; every byte has one (the five unassigned codes
// 0x81, 0x8D, 0x8F, 0x90, 0x9D are the C1 control of the same value, as
// Windows does).
char32_t Windows1252Char(unsigned char byte);

// The byte of a character, or -1 when Windows-1252 has no such character.
int Windows1252Byte(char32_t cp);

// Windows-1252 bytes as UTF-8.
std::string Windows1252ToUtf8(const std::string &bytes);
