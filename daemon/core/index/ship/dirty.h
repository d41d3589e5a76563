// What this Mac owes the object store: dirty objects, shipment intents and placements.
//
// Thread-safety: plain values; hash_col reads a statement used by the calling thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index {

using Hash = std::array<uint8_t, 32>;

// One dirty object handed to the upload buffer.
struct ObjectRow {
  Hash hash{};
  uint32_t len = 0;  // plaintext length
  bool operator==(const ObjectRow&) const = default;
};

// One block reference of a dirty object in a file.
struct OwedBlock {
  int64_t file_id = 0;
  Hash hash{};
  int64_t len = 0;
  bool operator==(const OwedBlock&) const = default;
};

// Where one object of a payload landed in it.
struct Placement {
  Hash hash{};
  uint64_t offset = 0;
  uint32_t sealed_len = 0;
};

// The intents that can be replayed, each in payload order, and how many were void and dropped.
struct TakenIntents {
  std::vector<std::vector<ObjectRow>> groups;
  uint64_t discarded = 0;
};

// Files whose size is below this ship their blocks first.
inline constexpr int64_t kSmallFile = 67108864;

// The next dirty value, as a scalar subquery. The repeated condition lets the partial index
// objects_dirty answer the maximum instead of a walk over every object.
inline constexpr const char* kNextDirty =
    "(SELECT COALESCE(MAX(dirty_seq), 0) + 1 FROM objects WHERE dirty_seq IS NOT NULL)";

// A column holding a 32-byte hash. Another length fails with "hash is not 32 bytes"; a value
// that is not a blob fails as a column of the wrong type.
IndexResult<Hash> hash_col(const sql::Stmt& row, int col);

}  // namespace pelk::index
