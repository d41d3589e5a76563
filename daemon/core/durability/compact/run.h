// Compacting one of this Mac's packs: read the manifests that use it, work out which of its bytes
// are live, write those into a new pack, ask the authority to switch every reference over, and move
// the index's locations once it has.
//
// The pack is held (and claimed, so nothing reuses or evicts what is in it) from before its needed
// blocks are read until the compaction is settled; the switch asked for is recorded before it is
// sent, so a crash at any point leaves a hold that the next settle finishes.
//
// Thread-safety: as Drive; the new pack's runs are read on threads of their own (see build.h).
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "daemon/core/durability/compact/drive.h"
#include "daemon/core/durability/compact/error.h"

namespace pelk::compact {

// The largest sealed manifest read while compacting (768 MiB).
inline constexpr uint64_t kLargestManifest = 805'306'368;
// How many times relocations are asked for while gathering them: the first ask and one per hop.
inline constexpr int kRelocationAsks = kMaxHops + 1;

struct Compacted {
  Relocation relocation;
  uint64_t uploaded = 0;  // the new pack's bytes
};
struct LeftAsIs {
  std::string reason;
};
struct TooMuchLive {
  uint64_t live = 0;
};
using Outcome = std::variant<Compacted, LeftAsIs, TooMuchLive, CompactError>;

// Compacts `pack` (its name without the store prefix) unless more than `live_threshold` of its
// bytes are live.
Outcome run(Drive& drive, const std::string& pack, uint64_t live_threshold);

}  // namespace pelk::compact
