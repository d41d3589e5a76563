// MemoryStore: a snapshot::Store held in memory for tests. It records every call with the thread
// that made it, can refuse the calls on chosen keys, and can run a hook inside a put (after the
// call is recorded, before the object is stored), so a test can change the world while a put is
// under way.
//
// Thread-safety: any number of threads may call it at once; the hook runs on the calling thread
// without the store's lock held.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "daemon/core/durability/snapshot/store.h"

namespace pelk::testing {

class MemoryStore : public snapshot::Store {
 public:
  enum class Op { Put, PutIf, Get, GetRange, List, Remove };
  struct Call {
    Op op = Op::Put;
    std::string key;  // the prefix for List
    std::thread::id thread;
  };

  Result<void, snapshot::StoreError> put(const std::string& key, std::span<const uint8_t> bytes) override;
  Result<void, snapshot::StoreError> put_if(const std::string& key, std::span<const uint8_t> bytes,
                                            const std::optional<std::string>& etag) override;
  Result<snapshot::Fetched, snapshot::StoreError> get(const std::string& key, uint64_t largest) override;
  Result<snapshot::Bytes, snapshot::StoreError> get_range(const std::string& key, uint64_t offset,
                                                          uint32_t length) override;
  Result<std::vector<snapshot::Entry>, snapshot::StoreError> list(const std::string& prefix) override;
  Result<void, snapshot::StoreError> remove(const std::string& key) override;

  // Every later call on `key` fails with `error` (and changes nothing).
  void fail(const std::string& key, snapshot::StoreError error);
  // Runs inside every later put and put_if, with the key being written.
  void during_put(std::function<void(const std::string& key)> hook);
  // Stores an object without recording a call.
  void seed(const std::string& key, snapshot::Bytes bytes);

  std::vector<Call> calls() const;
  std::optional<snapshot::Bytes> object(const std::string& key) const;
  std::vector<std::string> keys() const;
  // The distinct threads that made calls.
  size_t threads_seen() const;

 private:
  // Records the call; answers the failure chosen for its key, if any.
  std::optional<snapshot::StoreError> enter(Op op, const std::string& key);

  mutable std::mutex mu_;
  std::map<std::string, snapshot::Bytes> objects_;
  std::map<std::string, uint64_t> etags_;
  uint64_t next_etag_ = 1;
  std::map<std::string, snapshot::StoreError> failing_;
  std::function<void(const std::string&)> during_put_;
  std::vector<Call> calls_;
};

}  // namespace pelk::testing
