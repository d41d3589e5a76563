// StoreBackend: the fetch pool's way to the object store over one object-store client, with block
// locations handed in by its owner. Ranged reads are single attempts (the pool hedges and retries
// itself); the store's silence is the client's.
//
// Thread-safety: any thread. The location table has its own mutex; the client is shared read-only.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "daemon/core/fetch/pool/shared.h"
#include "daemon/remote/s3/r2.h"

namespace pelk::remote {

class StoreBackend : public pool::Backend {
 public:
  explicit StoreBackend(std::shared_ptr<const s3::R2> client) : client_(std::move(client)) {}

  // Where a block's sealed bytes lie.
  void place(const pool::Hash& hash, pool::Location location);

  std::vector<Result<pool::Location, std::string>> locate(const std::vector<opening::BlockRow>& rows) override;
  Result<pool::Bytes, std::string> get(const std::string& key, uint64_t offset, uint32_t len) override;
  pool::TimedGet get_timed(const std::string& key, uint64_t offset, uint32_t len) override;
  std::chrono::nanoseconds silent_for() override;

 private:
  std::shared_ptr<const s3::R2> client_;
  std::mutex mu_;
  std::map<pool::Hash, pool::Location> places_;  // guarded by mu_
};

}  // namespace pelk::remote
