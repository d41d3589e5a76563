// Residency and recency answers: what held() says of a resident block, one entry of a batch
// eviction, and a page of resident blocks in newest-first order.
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "daemon/core/index/blocks/block_row.h"

namespace pelk::index {

struct Held {
  uint32_t len = 0;
  bool kept = false;    // unsent, staged, or not backed: the cache may not drop it
  bool pinned = false;  // some pinned row's map holds it
  bool operator==(const Held&) const = default;
};

struct EvictEntry {
  Hash hash{};
  std::optional<int64_t> expected_stamp;  // the stamp seen when the block was chosen
};

// (stamp, hash): a position in recency order.
using StampCursor = std::pair<int64_t, Hash>;

struct HashLen {
  Hash hash{};
  uint32_t len = 0;
  bool operator==(const HashLen&) const = default;
};

// Every remaining row of a statement whose first two columns are a hash and a length.
IndexResult<std::vector<HashLen>> read_hash_lens(sql::Stmt& s);

struct RecentPage {
  std::vector<HashLen> rows;
  std::optional<StampCursor> next;
};

// Where a walk of recent_page starts: the largest stamp and a hash of 32 0xFF bytes.
StampCursor recent_start();

}  // namespace pelk::index
