/*
 * Cuts rows into packs in one greedy walk that only ever adds to the newest pack.
 */
#include "daemon/core/durability/upload/plan.h"

#include "daemon/core/durability/upload/payload.h"

namespace pelk::upload {

std::vector<Pack> plan(const std::vector<index::ObjectRow>& rows, size_t most_packs, uint64_t min_last) {
  std::vector<Pack> packs;
  uint64_t size = 0;
  for (const index::ObjectRow& row : rows) {
    const uint64_t sealed = row.len + kSealOverhead;
    if (packs.empty() || size + sealed > kPackBytes) {
      if (packs.size() == most_packs) break;
      packs.emplace_back();
      size = 0;
    }
    // No size check here, so a block above the limit still ships, alone in its pack.
    packs.back().push_back(row);
    size += sealed;
  }
  if (!packs.empty() && size < min_last) packs.pop_back();
  return packs;
}

}  // namespace pelk::upload
