// Hot: the in-memory set of recently read block plaintexts, least recently used out first. It
// serves repeated reads, and freshly fetched blocks that cannot be kept on a disk, without touching
// the disk.
//
// An entry whose block also lies on a disk of this Mac is loose: once the set has gone unused for a
// few seconds, the cache lets its loose entries go (let_loose_go), so a daemon that has stopped
// reading holds in memory only the blocks it has nowhere else.
//
// Buffers handed out are shared and immutable: an entry evicted from the set stays valid for every
// reader that still holds it.
//
// Thread-safety: none of its own; the cache's `hot` is used under the cache lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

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
// How long the hot set goes unused before its loose entries go.
inline constexpr std::chrono::seconds kHotIdle{3};

class Hot {
 public:
  struct Entry {
    Plain bytes;
    uint64_t len = 0;
    uint64_t stamp = 0;
    bool loose = false;  // the block lies on a disk of this Mac too
  };

  // The block's buffer with its recency refreshed, or nothing when it is not kept.
  Plain get(const Hash& hash);
  // Keeps the plaintext (shared, not copied), or only refreshes the recency of a block already
  // kept (its bytes stay as they were; a put that is not loose makes it kept for good). A plaintext
  // longer than the limit is not kept. `loose`: the block lies on a disk of this Mac too.
  void put(const Hash& hash, Plain plaintext, bool loose = false);
  void put(const Hash& hash, Bytes plaintext, bool loose = false) {
    put(hash, std::make_shared<const Bytes>(std::move(plaintext)), loose);
  }
  void remove(const Hash& hash);
  // Sets the limit and lets the least recently used entries go until the kept bytes fit.
  void set_limit(uint64_t limit);
  // Takes every loose entry out; answers their buffers, for the caller to drop once it no longer
  // holds the cache lock (dropping a few hundred MiB of them takes a while).
  std::vector<Plain> let_loose_go();
  // When the set was last read or added to (a get or a put); the clock's start before either.
  std::chrono::steady_clock::time_point last_used() const { return last_used_; }
  uint64_t loose_bytes() const { return loose_bytes_; }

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
  uint64_t loose_bytes_ = 0;
  uint64_t counter_ = 0;
  std::chrono::steady_clock::time_point last_used_{};
};

}  // namespace pelk::cache
