// vorsms decode: an SMS-SUBMIT, SMS-DELIVER or SMS-STATUS-REPORT PDU, field by field.
#pragma once

#include "arguments.h"

#include <string>

// The exit status: 0 read, 1 malformed (the octet named on standard error).
int RunDecode(const std::string &hex, TArguments::TCentrePart centrePart);
