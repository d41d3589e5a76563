// The byte ranges of a pack still in use: those the opened manifests place in it (directly or
// through recorded relocations) and those this Mac itself still needs.
//
// Thread-safety: pure functions over the caller's values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "daemon/core/durability/compact/places.h"
#include "daemon/core/index/ship/packs.h"
#include "daemon/core/publication/manifest/committed.h"

namespace pelk::compact {

struct LiveRange {
  uint64_t offset = 0;
  uint32_t sealed_len = 0;
  index::Hash hash{};
  bool operator==(const LiveRange&) const = default;
};

// The live ranges of `pack` in offset order. Two records at one offset that differ in length or
// hash, or a record starting before the previous one ends, fail with TwoPlacements at that offset.
CompactResult<std::vector<LiveRange>> live_ranges(const std::vector<manifest::CommittedRow>& manifests,
                                                  const std::vector<index::NeededBlock>& needed,
                                                  const RelocationMap& relocations, const std::string& pack);

}  // namespace pelk::compact
