// Which numbers are the same phone: a report's TP-RA comes back as the
// network writes it (+447700900123), the user typed 447700900123 or
// 07700900123. The last nine digits decide, as most phones match contacts.
#pragma once

#include <string>

// The digits of number, only the last nine; shorter numbers whole; a name
// without digits in lower case.
std::string NumberKey(const std::string &number);
