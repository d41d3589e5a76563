// Block maps and backend locations: one block of a file's map read together with its object's
// state, the answer of a range read, and where a block's sealed bytes lie in the object store.
//
// Thread-safety: plain values; row_to_block reads a statement used by the calling thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index {

using Hash = std::array<uint8_t, 32>;

struct BlockRow {
  int64_t file_id = 0;
  uint32_t idx = 0;
  uint64_t byte_offset = 0;
  uint32_t len = 0;
  Hash hash{};
  bool unsent = false;    // the object still has a dirty_seq: not shipped yet
  bool resident = false;  // this Mac holds the block

  uint64_t end() const { return byte_offset + len; }
  bool operator==(const BlockRow&) const = default;
};

struct ReadMap {
  std::string name;
  std::vector<BlockRow> blocks;
  uint64_t size = 0;
  int64_t generation = 0;
  bool dir = false;
};

struct Location {
  std::string key;  // the pack's object key
  uint64_t offset = 0;
  uint32_t sealed_len = 0;
  bool operator==(const Location&) const = default;
};

// One block's place inside the pack of a batch (the pack key is given once per batch).
struct LocationRecord {
  Hash hash{};
  uint64_t offset = 0;
  uint32_t sealed_len = 0;
};

struct Servable {
  uint64_t until = 0;
  uint32_t walked = 0;
  std::vector<BlockRow> to_fetch;
};

struct MapVersions {
  int64_t current = 0;
  std::optional<int64_t> snapshotted;
};

// The seven columns every block-map query selects, in this order: file id, idx, byte offset,
// object length, hash, dirty_seq IS NOT NULL, resident.
inline constexpr const char* kBlockColumns =
    "b.file_id, b.idx, b.byte_offset, o.len, b.hash, o.dirty_seq IS NOT NULL, o.resident";

// Builds a BlockRow from a row whose first seven columns are kBlockColumns. idx and len keep
// their low 32 bits; a hash that is not 32 bytes fails the row.
IndexResult<BlockRow> row_to_block(const sql::Stmt& s);

}  // namespace pelk::index
