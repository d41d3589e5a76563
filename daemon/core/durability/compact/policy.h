// What the compaction worker of a drive decides with: its policy values and the hooks through which
// it learns whether the drive is busy, how long it has been quiet and whether compaction is vetoed.
//
// Thread-safety: plain values; the hooks are called on the worker's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pelk::compact {

struct Policy {
  uint64_t byte_budget = 268'435'456;  // no new pack is compacted once a pass uploaded this much
  int64_t retry_secs = 60;             // how often an unsettled compaction is asked again
  int64_t interval_secs = 3'600;       // least time between passes
  int64_t quiet_secs = 600;            // least quiet time before a pass, and during it
  int64_t cooldown_secs = 86'400;      // how long a pack left as it was is not asked again
};

// All three must be set.
struct Hooks {
  std::function<bool()> busy;
  std::function<int64_t()> quiet_secs;  // how long the drive has been quiet
  std::function<bool()> veto;

  // Not busy, quiet for long enough and not vetoed.
  bool may_go_on(const Policy& policy) const { return !busy() && quiet_secs() >= policy.quiet_secs && !veto(); }
};

using LogFn = std::function<void(const std::string&)>;

}  // namespace pelk::compact
