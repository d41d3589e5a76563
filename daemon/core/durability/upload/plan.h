// Planning packs: dirty blocks in dirty order cut into packs of at most 32 MiB sealed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "daemon/core/index/ship/dirty.h"

namespace pelk::upload {

using Pack = std::vector<index::ObjectRow>;

// Groups rows, in order, into packs: a block joins the current pack while the pack's sealed size
// (each block counted as its length + 28) stays at or below 32 MiB, else it starts the next one. At
// most `most_packs` packs; the rows past them wait for a later plan. A last pack whose sealed size
// is below `min_last` is left out (its rows stay dirty), so a quiet drive ships full packs.
std::vector<Pack> plan(const std::vector<index::ObjectRow>& rows, size_t most_packs, uint64_t min_last);

}  // namespace pelk::upload
