// DirStore: a snapshot::Store over a local folder. Keys map to files under the root ("/" separates
// folders); etags are the first 16 bytes of the BLAKE3 of the content in hex; writes go through a
// ".part" twin renamed into place; conditional writes are serialised across threads and processes
// by an exclusive lock on the root's ".cas-lock". Used as the source of a rebuild from a folder
// and in tests.
//
// Thread-safety: any member from any thread; only put_if takes a lock.
#pragma once

#include <string>

#include "daemon/core/durability/snapshot/store.h"

namespace pelk::snapshot {

class DirStore final : public Store {
 public:
  explicit DirStore(std::string root) : root_(std::move(root)) {}

  Result<void, StoreError> put(const std::string& key, std::span<const uint8_t> bytes) override;
  Result<void, StoreError> put_if(const std::string& key, std::span<const uint8_t> bytes,
                                  const std::optional<std::string>& etag) override;
  Result<Fetched, StoreError> get(const std::string& key, uint64_t largest) override;
  Result<Bytes, StoreError> get_range(const std::string& key, uint64_t offset, uint32_t length) override;
  Result<std::vector<Entry>, StoreError> list(const std::string& prefix) override;
  Result<void, StoreError> remove(const std::string& key) override;

  const std::string& root() const { return root_; }

 private:
  // The file of a key, or Failed with "{key:?} is not a key this store can hold".
  Result<std::string, StoreError> path(const std::string& key) const;
  Result<void, StoreError> write(const std::string& key, std::span<const uint8_t> bytes) const;

  std::string root_;
};

}  // namespace pelk::snapshot
