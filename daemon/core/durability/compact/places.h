// Where the bytes of a block a manifest names now lie in the pack being compacted, following the
// recorded relocations from the pack the manifest names.
//
// Thread-safety: pure functions over the caller's values.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "daemon/core/durability/compact/authority.h"
#include "daemon/core/durability/compact/error.h"

namespace pelk::compact {

// Every recorded relocation, by the pack its ranges left (pack names without the store prefix).
using RelocationMap = std::map<std::string, std::vector<Relocation>>;

// The offsets in `compacting` at which the range [offset, offset + length) of `pack` lies, in
// relocation order: the offset itself when `pack` is the one being compacted, otherwise wherever
// each relocation that holds the whole range within one run leads. Nothing for an empty range, one
// past the end of the offset space, or a pack without relocations. At depth kMaxHops, reaching
// the compacted pack or any further relocation fails with Chain.
CompactResult<std::vector<uint64_t>> places(const RelocationMap& relocations, const std::string& pack,
                                            uint64_t offset, uint64_t length, const std::string& compacting,
                                            int depth);

}  // namespace pelk::compact
