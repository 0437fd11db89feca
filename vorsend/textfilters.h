// Filters applied to the phone's replies before they are shown.
#pragma once

#include <string>

// s without any carriage return (13) or line feed (10).
std::string StripLineBreaks(const std::string &s);

// The run after the first `open` up to, not including, the next `close`.
// When s has no `open`, or no `close` after it, s is returned unchanged: a
// lone final "OK" then stays recognisable and an error reply stays readable.
std::string ExtractBetween(const std::string &s, char open, char close);
