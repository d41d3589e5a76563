// Building the new pack of a compaction: the live ranges read back from the old pack, each checked
// to open under its block hash, concatenated in offset order, named by the SHA-256 of the bytes.
//
// Thread-safety: reads the runs on threads of its own, up to 8 at once, each group joined before
// the next starts; the store must take calls from several threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "daemon/core/durability/compact/live_ranges.h"
#include "daemon/core/durability/snapshot/store.h"
#include "daemon/core/sealing/cipher/cipher.h"

namespace pelk::compact {

// How many runs are read at once.
inline constexpr size_t kReadGroup = 8;

struct Built {
  std::string name;           // "c/{device}/p/{64 hex digits}", without the store prefix
  std::vector<uint8_t> bytes;
  std::vector<Range> ranges;  // the live ranges as (offset, length), in order
};

// The pack's name from its own bytes.
std::string pack_name(const std::string& device, std::span<const uint8_t> bytes);

// Builds from `pack` (a name under `prefix`). No live range fails with NothingLive; a failed read
// fails with Storage (the first run, in run order, that failed); a range that does not open fails
// with Unopenable at its offset.
CompactResult<Built> build(snapshot::Store& store, const cipher::Cipher& cipher, const std::string& prefix,
                           const std::string& device, const std::string& pack, const std::vector<LiveRange>& live);

}  // namespace pelk::compact
