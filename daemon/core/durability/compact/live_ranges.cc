/*
 * Gathers the records of one pack from two sources, manifests resolved through places() and the
 * blocks this Mac needs, into a map keyed by offset. The map merges exact duplicates and sorts, so
 * one walk then finds overlaps. A conflict or a failed lookup ends the call without a partial
 * list.
 */
#include "daemon/core/durability/compact/live_ranges.h"

#include <map>
#include <utility>

namespace pelk::compact {

CompactResult<std::vector<LiveRange>> live_ranges(const std::vector<manifest::CommittedRow>& manifests,
                                                  const std::vector<index::NeededBlock>& needed,
                                                  const RelocationMap& relocations, const std::string& pack) {
  std::map<uint64_t, std::pair<uint32_t, index::Hash>> records;
  auto record = [&](uint64_t offset, uint32_t length, const index::Hash& hash) -> CompactResult<void> {
    // try_emplace keeps the first record at an offset, so a later one is compared with it and
    // never replaces it.
    auto [at, fresh] = records.try_emplace(offset, length, hash);
    if (!fresh && (at->second.first != length || at->second.second != hash)) {
      return Err(CompactError{CompactError::TwoPlacements{pack, offset}});
    }
    return {};
  };
  for (const manifest::CommittedRow& row : manifests) {
    for (const manifest::CommittedBlock& block : row.blocks) {
      if (block.pack >= row.packs.size()) continue;
      PELK_ASSIGN(auto found, places(relocations, row.packs[block.pack], block.offset, block.sealed_len, pack, 0));
      for (uint64_t offset : found) PELK_TRY(record(offset, block.sealed_len, block.hash));
    }
  }
  for (const index::NeededBlock& block : needed) PELK_TRY(record(block.offset, block.sealed_len, block.hash));

  std::vector<LiveRange> out;
  out.reserve(records.size());
  uint64_t end = 0;
  for (const auto& [offset, what] : records) {
    // After a 100-byte record at 100, end is 200: offset 150 fails, while 200 passes because
    // touching ranges do not overlap.
    if (!out.empty() && offset < end) return Err(CompactError{CompactError::TwoPlacements{pack, offset}});
    out.push_back(LiveRange{offset, what.first, what.second});
    end = offset + what.first;
  }
  return out;
}

}  // namespace pelk::compact
