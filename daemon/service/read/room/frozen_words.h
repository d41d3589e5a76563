// Why bytes a clear or a release could not free stay on the drive's storage disk, as the tail of
// their log line.
#pragma once

#include <cstdint>
#include <string>

namespace pelk::service::room {

// The storage-disk state that explains frozen bytes: nothing to report, a disk that is not
// connected, a disk that cannot be written to.
inline constexpr uint8_t kDiskFine = 0;
inline constexpr uint8_t kDiskAway = 1;
inline constexpr uint8_t kDiskReadOnly = 2;

// Empty for 0 bytes; else the not-connected words for kDiskAway and the read-only words otherwise.
std::string frozen_words(uint64_t bytes, uint8_t disk_state);

}  // namespace pelk::service::room
