// The fixed tail of every message the window sends (and vorsms, unless told
// not to), in Windows-1252. ProductWebAddress ends it.
#pragma once

#include <string>

extern const char *const ProductWebAddress;
extern const std::string MessageSignature;

// The UTF-8 text a recipient gets: utf8Text, then the signature (as UTF-8)
// when signature is set.
std::string WithSignature(const std::string &utf8Text, bool signature);
