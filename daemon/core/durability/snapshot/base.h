// The base a take publishes on: from the HEAD it read, this index's lineage and the generation a
// restore passed over, the new generation's number and parent, the list the new HEAD starts from
// and the etag its compare-and-swap expects. A take never publishes over a HEAD it cannot read or
// over a history this index does not descend from (unless forking); it carries on over a store that
// lost HEAD or was rolled back, and says so in a note.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/durability/snapshot/bookkeeping.h"
#include "daemon/core/durability/snapshot/head.h"
#include "daemon/core/durability/snapshot/snapshot_error.h"

namespace pelk::snapshot {

struct Base {
  uint64_t generation = 0;            // the new generation's number
  Digest parent{};                    // zeros for a root
  std::vector<Generation> start;      // the list the new HEAD starts from
  std::optional<std::string> etag;    // nothing: the put expects no HEAD object
  std::optional<std::string> note;
};

// The note of a take that found no HEAD although its index descends from generation `g`.
std::string history_lost_note(uint64_t g);

SnapshotResult<Base> decide_base(const HeadState& head, const std::optional<Lineage>& lineage,
                                 const std::optional<PassedOver>& passed_over, bool fork);

}  // namespace pelk::snapshot
