// Payload: one pack in memory, the sealed blocks back to back exactly as they land in the object
// store (no header, no padding, no count), with the table that says where each block lies in it.
//
// Thread-safety: a plain value.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "daemon/core/durability/upload/mapped_bytes.h"

namespace pelk::upload {

// A sealed block is its plaintext and this much more: the 12-byte nonce and the 16-byte tag.
inline constexpr uint64_t kSealOverhead = 28;
// Blocks join a pack while its sealed size stays at or below this.
inline constexpr uint64_t kPackBytes = 33554432;  // 32 MiB

struct PackedBlock {
  std::array<uint8_t, 32> hash{};
  uint64_t offset = 0;  // where its sealed bytes start in the pack
  uint32_t len = 0;     // plaintext length
  uint32_t sealed_len = 0;
  bool operator==(const PackedBlock&) const = default;
};

struct Payload {
  MappedBytes bytes;
  std::vector<PackedBlock> blocks;  // in pack order
};

}  // namespace pelk::upload
