/*
 * Sorts a row's blocks into one list per pack, then merges each list, and gives up on the whole
 * answer once a pack has too many ranges left.
 */
#include "daemon/core/publication/manifest/ranges.h"

#include <algorithm>

namespace pelk::manifest {

std::vector<std::vector<outbox::Range>> declared_ranges(const CommittedRow& row) {
  std::vector<std::vector<outbox::Range>> per_pack(row.packs.size());
  for (const CommittedBlock& b : row.blocks) {
    if (b.pack < per_pack.size()) per_pack[b.pack].emplace_back(b.offset, b.sealed_len);
  }
  for (std::vector<outbox::Range>& ranges : per_pack) {
    std::sort(ranges.begin(), ranges.end());
    std::vector<outbox::Range> merged;
    for (const auto& [offset, length] : ranges) {
      // Touching counts as overlapping: (0,10) and (10,5) become (0,15), while (20,4) starts past
      // 15.
      if (!merged.empty() && offset <= merged.back().first + merged.back().second) {
        outbox::Range& last = merged.back();
        // The max keeps a nested range from shortening its host.
        last.second = std::max(last.first + last.second, offset + length) - last.first;
      } else {
        merged.emplace_back(offset, length);
      }
    }
    if (merged.size() > kMaxRangesPerPack) return {};
    ranges = std::move(merged);
  }
  return per_pack;
}

}  // namespace pelk::manifest
