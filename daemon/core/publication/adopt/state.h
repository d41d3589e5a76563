// The drive's convergence state: the single row of feed_cursor, where the feed was last followed
// to and whether a heads walk is running.
//
// Thread-safety: runs on a connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::adopt {

struct State {
  std::optional<std::string> cursor;       // absent before the drive ever converged
  std::optional<uint64_t> incarnation;     // absent before the first page or walk
  uint64_t seq = 0;                        // of the last change applied
  bool walking = false;                    // a heads walk runs
  bool cold = false;                       // the running walk began on an empty index
  bool refused = false;                    // a head failed verification during the running walk
  std::optional<std::string> walk_as_of;   // the running walk's as_of, read before its first page
  bool operator==(const State&) const = default;
};

// The row; a drive without one reads as every field absent, seq 0 and every flag clear.
index::IndexResult<State> state(sql::Conn& conn);
// Records the last change applied, and the cursor formatted from it; the walk's columns are kept.
index::IndexResult<void> set_cursor(sql::Conn& conn, uint64_t incarnation, uint64_t seq);

}  // namespace pelk::adopt
