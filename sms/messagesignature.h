// The fixed tail of every message the window sends (and vorsms, unless told
// not to), in Windows-1252. ProductWebAddress ends it.
#pragma once

#include <string>

extern const char *const ProductWebAddress;
extern const std::string MessageSignature;
