// Windows FILETIME: 100-nanosecond intervals since 1601-01-01 00:00 UTC, as SMB2 carries times.
// Thread-safe: no state.
#pragma once

#include <cstdint>

namespace pelk::smb {

// 1970-01-01 00:00 UTC as a FILETIME.
inline constexpr uint64_t kUnixEpochFiletime = 116444736000000000ULL;

// A Unix time as a FILETIME; 0 for a time before 1601 (a FILETIME cannot hold it).
uint64_t filetime_from_unix(int64_t seconds, uint32_t nanoseconds);
// A time given in milliseconds since 1970; 0 before 1970.
uint64_t filetime_from_unix_millis(int64_t millis);
// The wall clock now as a FILETIME; 0 when the clock reads earlier than 1970.
uint64_t now_filetime();
// The FILETIME as Unix seconds and nanoseconds (times before 1970 give negative seconds).
struct UnixTime {
  int64_t seconds = 0;
  uint32_t nanoseconds = 0;
};
UnixTime unix_from_filetime(uint64_t filetime);

}  // namespace pelk::smb
