// Content times as a file handle trades them: SMB clients send and read FILETIME values
// (100-nanosecond units since 1601), the drive keeps milliseconds since 1970. Three FILETIME
// values are not times at all but instructions to leave a time alone: 0, all ones ("stop
// updating") and all ones less one ("resume updating"). A time before 1970 has no place on the
// drive's scale and is kept as its start, 0 ms, rather than wrapped round to a date far ahead.
//
// Thread-safety: plain functions.
#pragma once

#include <cstdint>
#include <optional>

namespace pelk::smb::adapter {

// 1970-01-01 as a FILETIME.
inline constexpr uint64_t kUnixEpochAsFiletime = 116'444'736'000'000'000ull;

// Whether a FILETIME a client sent names a time (rather than asking to leave it alone).
bool names_a_time(uint64_t filetime);
// Milliseconds since 1970 of a FILETIME, 0 for one before 1970; none when it names no time.
std::optional<uint64_t> millis_of_filetime(uint64_t filetime);
// The FILETIME of milliseconds since 1970, each step saturating at all ones.
uint64_t filetime_of_millis(uint64_t millis);

}  // namespace pelk::smb::adapter
