// The history's times: ISO 8601 with the offset as the codec and the user
// give them, and seconds since the epoch to order and filter by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Seconds since 1970 UTC of "2026-12-16T10:15:02+01:00" (or "...Z"); a time
// without an offset, or a date alone ("2026-12-16", its midnight), is local
// time. Nothing when the text is not such a time.
std::optional<std::int64_t> IsoEpoch(const std::string &text);

// Now, local, "2026-12-16T10:15:02+01:00".
std::string IsoNow();
