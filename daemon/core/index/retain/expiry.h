// Retention expiry: retained items leave the index when their window ends, and two kinds of noise
// (rotated autosave generations, application cache files) go sooner. Every removal is its own
// full-durability transaction that decides the item again before it touches it.
//
// Thread-safety: functions take a connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::retain {

struct HeldItem {
  std::string path;
  std::string reason;
};

struct SizeCheck {
  bool over = false;
  uint64_t excess = 0;
  uint64_t total = 0;
};

// What one expiry pass did.
struct Expiry {
  std::vector<std::string> expired;
  std::vector<HeldItem> held;
  std::vector<std::string> autosave_generations;
  std::vector<std::string> application_caches;
  // Due items found changed when their turn came.
  uint64_t skipped = 0;
  std::optional<SizeCheck> size_check;
};

}  // namespace pelk::retain
