// What the upload worker keeps of a drive's publication between its rounds: when the authority may
// be tried next and how many tries failed in a row, the throttle of the repeated publication
// lines, the files found too large to publish, and how far each big op's promotion has come.
//
// Thread-safety: owned by the drive's upload-worker thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "daemon/core/index/change_stamp.h"

namespace pelk::service::publish {

using Instant = std::chrono::steady_clock::time_point;

inline constexpr std::chrono::seconds kSaidQuiet{300};

// A line throttle: one line per 300 s until cleared.
struct Said {
  std::optional<Instant> at;
  // Whether a line may be written now; a yes makes `now` the last one.
  bool allow(Instant now) {
    if (at && now - *at < kSaidQuiet) return false;
    at = now;
    return true;
  }
  void clear() { at.reset(); }
};

struct TooLarge {
  std::string path;
  int64_t generation = 0;
  std::string reason;
};

struct AuthorityState {
  Instant next_publish{};         // no publication through the authority before it (unless nudged)
  uint64_t attempts = 0;          // failed publications in a row, saturating
  bool waited_on_server = false;  // the last failure carried the authority's own retry delay
  Said said;
  std::map<int64_t, TooLarge> too_large_files;
  std::map<std::string, uint64_t> promoted_so_far;
  // Where the index stood before the last pass, when that pass found nothing owed, stranded or
  // orphaned: a pass finds the same while the index has not moved, so none is made until it does.
  std::optional<index::ChangeStamp> idle_at;
};

}  // namespace pelk::service::publish
