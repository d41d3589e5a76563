// Restoring retained items: back where they were, as the current content of their file, or into a
// chosen place.
//
// Thread-safety: functions take a connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelk::retain {

struct RestoreOutcome {
  // Where the item is after the restore.
  std::string path;
  // The live file the restore displaced, if any.
  std::optional<int64_t> replaced;
};

}  // namespace pelk::retain
