// The byte ranges of each pack that a published version uses, declared with the publication so the
// authority knows which parts of a pack stay live.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <vector>

#include "daemon/core/publication/manifest/committed.h"
#include "daemon/core/publication/outbox/publish.h"

namespace pelk::manifest {

// Ranges declared for any one pack at most; a version that would declare more declares none.
inline constexpr size_t kMaxRangesPerPack = 100000;

// One list per pack of `row.packs`, in that order: the (offset, sealed length) of its blocks,
// sorted and with touching or overlapping ranges merged. Empty when any pack would need more than
// kMaxRangesPerPack ranges.
std::vector<std::vector<outbox::Range>> declared_ranges(const CommittedRow& row);

}  // namespace pelk::manifest
