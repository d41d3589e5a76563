// Reading a block range whose pack may have been compacted away: when the pack is gone, the
// recorded relocations say where its range went, hop by hop, up to kMaxHops hops.
//
// Thread-safety: changes no state; safe on any number of reader threads when the reader and the
// relocation source are.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/durability/compact/authority.h"
#include "daemon/core/durability/snapshot/store.h"
#include "platform/result.h"

namespace pelk::compact {

using RangedRead = std::function<Result<snapshot::Bytes, snapshot::StoreError>(const std::string& key,
                                                                              uint64_t offset, uint32_t length)>;
using RelocationSource =
    std::function<Result<std::vector<Relocation>, std::string>(const std::vector<std::string>& packs)>;

struct Followed {
  snapshot::Bytes bytes;
  std::vector<Relocation> via;  // the relocations followed, the first one first
};

// The bytes at (prefix + pack, offset, length), following relocations from `depth`; none when the
// pack is gone and no relocation holds the range; an error text otherwise.
Result<std::optional<Followed>, std::string> follow(const RangedRead& read, const RelocationSource& source,
                                                    const std::string& prefix, const std::string& pack,
                                                    uint64_t offset, uint32_t length, int depth);

// The bytes of the range of `key` (a full object key), wherever compactions moved them, with the
// relocations followed to find them (none when the key still held them).
Result<Followed, std::string> read_through_via(const RangedRead& read, const RelocationSource& source,
                                               const std::string& key, uint64_t offset, uint32_t length);
// The same, the bytes only.
Result<snapshot::Bytes, std::string> read_through(const RangedRead& read, const RelocationSource& source,
                                                  const std::string& key, uint64_t offset, uint32_t length);

}  // namespace pelk::compact
