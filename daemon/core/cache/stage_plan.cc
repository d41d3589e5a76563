/*
 * Works out which chunks of a save need staging by comparing the store's files with the index's
 * rows, and how much room that takes. Planning only reads the store and the index; the dedup set
 * is the one thing it changes, besides the plan it returns.
 */
#include "daemon/core/cache/stage_plan.h"

#include <algorithm>

#include "daemon/core/cache/carried_index.h"
#include "daemon/core/index/index.h"

namespace pelk::cache {

Result<StagePlan, CacheError> plan_with(index::Index& index, const stores::Stores& stores,
                                        std::span<const SaveChunk> chunks, DedupSet& dedup) {
  StagePlan plan;
  for (size_t i = 0; i < chunks.size(); ++i) {
    const chunk::Block& b = chunks[i].block;
    if (!dedup.insert(b.hash).second) continue;
    // File and row are judged apart: a 4000-byte block with a file but no resident row is planned
    // with 4000 new bytes and 0 to write.
    const uint64_t write = stores.here(b.hash) ? 0 : b.len;
    auto resident = index.have(b.hash);
    if (!resident) return Err(carry_index(std::move(resident).error()));
    if (*resident && write == 0) continue;
    if (!*resident) plan.new_bytes += b.len;
    plan.positions.push_back(i);
    plan.write_bytes += write;
  }
  return plan;
}

Result<StagePlan, CacheError> StagePlanner::plan(index::Index& index, std::span<const SaveChunk> chunks) const {
  DedupSet dedup;
  return plan_with(index, stores_, chunks, dedup);
}

std::optional<uint64_t> StagePlanner::short_by(uint64_t bytes) const {
  const stores::Store& mac = stores_.mac;
  // Measured against the lower of the two floors: with 400 bytes free above it, a save of 1000 is
  // 600 short.
  auto [answered, missing] = Space::shortfall(mac.space, mac.dir, bytes, std::min(mac.floor, mac.save_floor));
  // Free space that could not be read counts as no shortfall.
  if (!answered || missing == 0) return std::nullopt;
  return missing;
}

Result<stores::Unsent, CacheError> StagePlanner::reserve(uint64_t bytes) const { return stores_.for_unsent(bytes); }

}  // namespace pelk::cache
