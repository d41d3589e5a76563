// Reclaiming what the suite's File Provider domains left materialized: every item on the first
// page of each drive domain's materialized items is evicted, one at a time, and the space freed is
// what the "pelkOS-" folders shrank by. It serves `pelkDrive --evict` (no drive id) and the cache
// model (one drive).
// Thread-safety: runs on its caller's thread and blocks on each of the manager's answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/spine/evict/domain_manager.h"

namespace pelk::spine {

struct Eviction {
  uint64_t evicted = 0;  // items evicted without error
  uint64_t kept = 0;     // items whose eviction failed (kept offline)
  uint64_t freed = 0;    // bytes; 0 when the folders did not shrink
  bool operator==(const Eviction&) const = default;
};

// With `only`, a domain counts only when its identifier ends in exactly that drive id: 26
// characters of the lower-case drive-id alphabet.
Eviction evictAll(DomainManager& manager, const std::string& home, const std::optional<std::string>& only);

// "evicted N item(s), freed B bytes; K kept offline"
std::string evictionLine(const Eviction& e);

}  // namespace pelk::spine
