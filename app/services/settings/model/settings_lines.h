// The settings pages' figure lines: how much of a disk the cache uses, and what a page says when
// it could not refresh because the computer is offline.
//
// Thread-safety: callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelk::app::views {

// used + " used", then limit + " limit" when there is one, then free + " free", joined by " · ",
// each a decimal byte count (a value past the largest signed 64-bit number as that number).
std::string storageUsageLine(uint64_t used, std::optional<uint64_t> limit, uint64_t free);

// "Offline. Last updated " + the time of day in English ("h:mm a"), or "Offline. Nothing loaded
// yet." without a date. Dates are milliseconds since 1970, shown in the process's time zone.
std::string offlineSinceLine(std::optional<int64_t> lastUpdatedMs);

}  // namespace pelk::app::views
