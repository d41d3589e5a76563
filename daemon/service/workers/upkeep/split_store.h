// A store that reads through one store and writes through another: compaction reads the drive's
// manifests and packs with the drive's own credential and writes and deletes this Mac's packs with
// its workspace credential.
//
// Thread-safety: that of the two stores it borrows.
#pragma once

#include "daemon/core/durability/snapshot/store.h"

namespace pelk::service {

class SplitStore : public snapshot::Store {
 public:
  SplitStore(snapshot::Store& reads, snapshot::Store& writes) : reads_(reads), writes_(writes) {}

  Result<void, snapshot::StoreError> put(const std::string& key, std::span<const uint8_t> bytes) override {
    return writes_.put(key, bytes);
  }
  Result<void, snapshot::StoreError> put_if(const std::string& key, std::span<const uint8_t> bytes,
                                            const std::optional<std::string>& etag) override {
    return writes_.put_if(key, bytes, etag);
  }
  Result<void, snapshot::StoreError> remove(const std::string& key) override { return writes_.remove(key); }
  Result<snapshot::Fetched, snapshot::StoreError> get(const std::string& key, uint64_t largest) override {
    return reads_.get(key, largest);
  }
  Result<snapshot::Bytes, snapshot::StoreError> get_range(const std::string& key, uint64_t offset,
                                                          uint32_t length) override {
    return reads_.get_range(key, offset, length);
  }
  Result<std::vector<snapshot::Entry>, snapshot::StoreError> list(const std::string& prefix) override {
    return reads_.list(prefix);
  }
  Result<void, snapshot::StoreError> reachable(std::chrono::milliseconds limit) override {
    return reads_.reachable(limit);
  }

 private:
  snapshot::Store& reads_;
  snapshot::Store& writes_;
};

}  // namespace pelk::service
