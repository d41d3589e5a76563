// Progress: how far each drive's move has come, as the mover reports it and op 51 reads it. One
// process-wide table behind one mutex; an entry is made on first use and lives as long as the
// process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pelk::service::moving {

inline constexpr uint8_t kNothingReported = 10;

struct Progress {
  uint8_t state = kNothingReported;  // the last pass outcome
  uint8_t sub = 0;                   // the pass's sub-value
  uint64_t figure = 0;               // MB short for no room, file count for unmovable, else 0
  uint64_t done = 0;                 // bytes moved since the move started
  uint64_t total = 0;                // bytes to move; 0 when not known
};

// Runs `use` on the drive's entry under the table's lock.
void with_progress(const std::string& drive_id, const std::function<void(Progress&)>& use);

// A move starts: nothing reported, done 0, and the total given, or, with keep (the move turns back
// toward where it came from), no more than what had been moved so far.
void progress(const std::string& drive_id, bool keep, uint64_t total);

}  // namespace pelk::service::moving
