// CacheDrive: the fetch pool's view of a drive's block cache (DriveCache) over the real Cache,
// taking the cache's lock for each operation.
//
// Thread-safety: any thread; each call takes `Cache::mu` for as long as it says in DriveCache.
#pragma once

#include <memory>

#include "daemon/core/cache/cache.h"
#include "daemon/core/fetch/pool/drive_cache.h"

namespace pelk::pool {

// Adapts one Cache to the DriveCache interface and keeps no mutable state of its own: hot blocks,
// leases, touches and counters all live in the shared Cache under its mutex. Two pairs of calls
// must be balanced by the caller: leases reported by map_range go back through end_pass or
// give_back, and a successful begin_hold is closed by end_hold.
class CacheDrive : public DriveCache {
 public:
  explicit CacheDrive(std::shared_ptr<cache::Cache> cache);

  std::string drive_folder() override;
  uint64_t readahead_reserve() override;
  std::optional<uint64_t> try_readahead_reserve() override;
  std::pair<uint64_t, uint64_t> take_discarded() override;
  IndexResult<void> with_index(const std::function<IndexResult<void>(opening::BlockMap&)>& plan) override;
  Result<std::unique_ptr<opening::BlockMap>, std::string> open_planner() override;
  std::optional<Bytes> open_sealed(const Hash& hash, const Bytes& sealed) override;

  Result<Mapped, std::string> map_range(int64_t file, uint64_t start, uint64_t end,
                                        std::optional<uint64_t> expected) override;
  Result<uint64_t, std::string> end_pass(const std::vector<Hash>& leased, int64_t file) override;
  void give_back(const std::vector<Hash>& leased) override;
  Result<std::optional<BlockRow>, std::string> block_at(int64_t file, uint64_t offset) override;
  Result<Looked, std::string> look_up(const BlockRow& row) override;
  Result<std::optional<Bytes>, std::string> load(const BlockRow& row, bool have) override;
  void loaded(const BlockRow& row, SharedPlain plain) override;
  bool kept_on_disk(const BlockRow& row) override;

  Result<SharedPlain, AdmitError> admit(const BlockRow& row, const Bytes& sealed, bool speculative,
                                        bool reader_waits) override;
  Result<SharedPlain, AdmitError> admit_warm(const BlockRow& row, const Bytes& sealed) override;
  void let_go_folder() override;
  void mark_wanted(const Hash& hash) override;
  std::optional<std::string> begin_hold() override;
  std::optional<std::string> end_hold() override;

 private:
  // Shared ownership keeps the cache alive while this object exists. It must not be null, as the
  // constructor locks its mutex at once.
  std::shared_ptr<cache::Cache> cache_;
  // Set in the constructor and not written again, so it is read without the lock; the same holds
  // for the key.
  std::string root_;
  cipher::Key key_;
};

}  // namespace pelk::pool
