// Which generations a new HEAD drops: it keeps the eight newest and, beyond them, the newest
// generation of each day within the last 30 days; older ones and ones dated more than a day ahead
// go once they are not among the eight newest. The new generation is never dropped.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "daemon/core/durability/snapshot/head.h"

namespace pelk::snapshot {

inline constexpr size_t kKeptNewest = 8;

// The generation numbers of `list` that expire at `now` (seconds since 1970), `newest` being the
// generation just taken.
std::set<uint64_t> expired(const std::vector<Generation>& list, uint64_t now, uint64_t newest);

}  // namespace pelk::snapshot
