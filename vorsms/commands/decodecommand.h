// vorsms decode: an SMS-SUBMIT, SMS-DELIVER or SMS-STATUS-REPORT PDU, field by field.
#pragma once

#include "command.h"

// Exit status: 0 read, 1 malformed (the octet named on standard error).
extern const TCommand DecodeEntry;
