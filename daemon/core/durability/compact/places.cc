/*
 * Traces a range from the pack a manifest names to the one being compacted, by depth-first
 * recursion that maps the range into each relocation's new pack.
 */
#include "daemon/core/durability/compact/places.h"

#include <limits>

#include "daemon/core/durability/compact/relocation.h"

namespace pelk::compact {

CompactResult<std::vector<uint64_t>> places(const RelocationMap& relocations, const std::string& pack,
                                            uint64_t offset, uint64_t length, const std::string& compacting,
                                            int depth) {
  if (pack == compacting) {
    // Compacting adds a hop: a block 15 hops away ends up 16 away, which follow() still reads, so
    // 16 already fails here.
    if (depth >= kMaxHops) return Err(CompactError{CompactError::Chain{pack, offset}});
    return std::vector<uint64_t>{offset};
  }
  std::vector<uint64_t> out;
  if (length == 0 || offset > std::numeric_limits<uint64_t>::max() - length) return out;
  auto found = relocations.find(pack);
  if (found == relocations.end()) return out;
  for (const Relocation& r : found->second) {
    auto at = mapped(r.ranges, offset, length);
    if (!at) continue;
    // Tested only once a relocation holds the range, so a dead end at the limit is no error; it
    // also ends a loop.
    if (depth >= kMaxHops) return Err(CompactError{CompactError::Chain{pack, offset}});
    PELK_ASSIGN(auto further, places(relocations, r.new_pack, *at, length, compacting, depth + 1));
    out.insert(out.end(), further.begin(), further.end());
  }
  return out;
}

}  // namespace pelk::compact
