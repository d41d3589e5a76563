// A page cache large enough for one transaction that writes a great many rows: without it the
// transaction's dirty pages spill to the write-ahead log and are read back from it many times over.
// The connection's previous size is put back when the holder is dropped.
//
// Thread-safety: on a connection used by the calling thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "daemon/core/index/durability.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index {

// The size a big transaction runs with: 128 MB.
inline constexpr const char* kBigCacheSize = "-131072";

class BigCache {
 public:
  // Enlarges the cache only when `big`; `what` names the change in the log line of a failed restore.
  BigCache(sql::Conn& conn, bool big, const char* what) : conn_(conn), what_(what) {
    if (!big) return;
    auto v = conn.query_int("PRAGMA cache_size");
    if (v && *v) previous_ = **v;
    (void)conn.pragma("cache_size", kBigCacheSize);
    enlarged_ = true;
  }
  ~BigCache() { restore_cache_size(conn_, previous_, what_); }
  BigCache(const BigCache&) = delete;
  BigCache& operator=(const BigCache&) = delete;

  bool enlarged() const { return enlarged_; }

 private:
  sql::Conn& conn_;
  const char* what_;
  std::optional<int64_t> previous_;
  bool enlarged_ = false;
};

}  // namespace pelk::index
