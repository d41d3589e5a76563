// One compaction pass over this Mac's packs: settle first, then compact the most reclaimable
// candidates while the drive stays quiet and the byte budget lasts.
//
// Thread-safety: as Drive.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/durability/compact/drive.h"
#include "daemon/core/durability/compact/error.h"
#include "daemon/core/durability/compact/policy.h"

namespace pelk::compact {

// How many candidates one pass reads.
inline constexpr uint32_t kCandidatesPerPass = 64;

struct Left {
  std::string pack;
  std::string reason;
  bool operator==(const Left&) const = default;
};

struct Passed {
  std::vector<Relocation> relocations;
  std::vector<Left> left;
  std::optional<CompactError> stopped;
  uint64_t uploaded = 0;
};

// Packs (by name) not asked again until the time given, in unix milliseconds.
using CoolDown = std::map<std::string, int64_t>;

Passed pass(Drive& drive, const Hooks& hooks, const Policy& policy, const CoolDown& cooling);

}  // namespace pelk::compact
