// Hot: the in-memory set of recently read block plaintexts, least recently used out first. It
// serves repeated reads, and freshly fetched blocks that cannot be kept on a disk, without touching
// the disk.
//
// Buffers handed out are shared and immutable: an entry evicted from the set stays valid for every
// reader that still holds it.
//
// Thread-safety: none of its own; the cache's `hot` is used under the cache lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "daemon/core/sealing/cipher/derive.h"
#include "platform/crypto.h"

namespace pelk::cache {

using Hash = cipher::Hash;
using Bytes = platform::Bytes;
// A block's plaintext, shared between the hot set and its readers.
using Plain = std::shared_ptr<const Bytes>;

// Block hashes are uniformly spread already: their first bytes make a good bucket key.
struct HashKey {
  size_t operator()(const Hash& h) const {
    size_t v;
    std::memcpy(&v, h.data(), sizeof v);
    return v;
  }
};

inline constexpr uint64_t kHotBytes = 268435456;  // 256 MiB when a cache opens

class Hot {
 public:
  struct Entry {
    Plain bytes;
    uint64_t len = 0;
    uint64_t stamp = 0;
  };

  // The block's buffer with its recency refreshed, or nothing when it is not kept.
  Plain get(const Hash& hash);
  // Keeps the plaintext (shared, not copied), or only refreshes the recency of a block already
  // kept (its bytes stay as they were). A plaintext longer than the limit is not kept.
  void put(const Hash& hash, Plain plaintext);
  void put(const Hash& hash, Bytes plaintext) { put(hash, std::make_shared<const Bytes>(std::move(plaintext))); }
  void remove(const Hash& hash);
  // Sets the limit and lets the least recently used entries go until the kept bytes fit.
  void set_limit(uint64_t limit);

  bool contains(const Hash& hash) const { return entries_.count(hash) != 0; }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  uint64_t bytes() const { return bytes_; }
  uint64_t limit() const { return limit_; }

 private:
  void refresh(Entry& e, const Hash& hash);
  void shed_to_limit();

  std::unordered_map<Hash, Entry, HashKey> entries_;
  std::map<uint64_t, Hash> order_;  // stamp -> hash; the smallest stamp is the least recently used
  uint64_t limit_ = kHotBytes;
  uint64_t bytes_ = 0;
  uint64_t counter_ = 0;
};

}  // namespace pelk::cache
