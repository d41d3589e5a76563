// The store interface through which snapshots, rebuild and manifests reach an object store: whole
// reads and writes, a conditional write for compare-and-swap, ranged reads, listing, deletion and a
// reachability check. Keys are complete object keys; no implementation adds a prefix.
//
// Thread-safety: implementations say their own; the object-store ones may be used from several
// threads at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/durability/snapshot/store_error.h"
#include "platform/result.h"

namespace pelk::snapshot {

using Bytes = std::vector<uint8_t>;

struct Fetched {
  Bytes bytes;
  std::string etag;
};

struct Entry {
  std::string key;
  uint64_t size = 0;
  bool operator==(const Entry&) const = default;
};

class Store {
 public:
  virtual ~Store() = default;
  virtual Result<void, StoreError> put(const std::string& key, std::span<const uint8_t> bytes) = 0;
  // With an etag: only while the object still has it. Without: only when no object exists.
  // A condition that does not hold is Conflict.
  virtual Result<void, StoreError> put_if(const std::string& key, std::span<const uint8_t> bytes,
                                          const std::optional<std::string>& etag) = 0;
  virtual Result<Fetched, StoreError> get(const std::string& key, uint64_t largest) = 0;
  // Exactly length bytes at offset, or Content.
  virtual Result<Bytes, StoreError> get_range(const std::string& key, uint64_t offset, uint32_t length) = 0;
  virtual Result<std::vector<Entry>, StoreError> list(const std::string& prefix) = 0;
  // `delete` is a keyword; a missing object counts as removed.
  virtual Result<void, StoreError> remove(const std::string& key) = 0;
  // Whether the store answers within the limit; by default it does, without asking.
  virtual Result<void, StoreError> reachable(std::chrono::milliseconds) { return {}; }
};

}  // namespace pelk::snapshot
