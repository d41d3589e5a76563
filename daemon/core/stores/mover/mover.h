// Mover: keeps every block file of a drive in the store where it belongs, and carries a drive's
// offline store from one disk to another while the storage record names a previous location. Each
// copy is staged under a ".mv" name, fsynced, placed, flushed and read back from the disk before its
// source is removed; a move whose walk finds nothing left to carry retires its source.
//
// The mover asks the drive's index (a connection of its own on the drive root's "index.sqlite")
// where each block belongs, and reaches the drive's block cache through Hand; it persists nothing
// of its own.
//
// Thread-safety: a Mover is used by one thread at a time (the moving worker's throttled thread).
// It coordinates with the daemon's other threads and processes only through the drive's blocks lock:
// shared to place a copy, exclusive to remove a file, at most about 50 ms at a time when removing
// sources. Hand calls are made without the blocks lock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "daemon/core/cache/cache_error.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/index/index.h"
#include "daemon/core/stores/store.h"
#include "daemon/core/stores/stores.h"
#include "platform/result.h"

namespace pelk::stores::mover {

using cache::CacheError;
template <class T>
using CacheResult = Result<T, CacheError>;

inline constexpr size_t kPassItems = 4096;
inline constexpr uint64_t kPassBytes = 67108864;  // 64 MiB
inline constexpr uint64_t kLargestSealedBlock = 1048604;
inline constexpr int64_t kExclusiveHoldNanos = 50'000'000;

enum class Src : uint8_t { Mac, Spill, Previous, PreviousSpill };

struct Entry {
  Hash hash{};
  uint32_t len = 0;
  bool operator<(const Entry& o) const { return hash < o.hash; }
  bool operator==(const Entry& o) const { return hash == o.hash; }
};

inline constexpr uint32_t kIndexPage = 512;

// The drive's block cache, behind its own lock.
class Hand {
 public:
  virtual ~Hand() = default;
  virtual CacheResult<uint64_t> drop_clean(const std::vector<Entry>& blocks) = 0;
  virtual CacheResult<uint64_t> drop_damaged(const std::vector<Entry>& blocks) = 0;
  virtual std::vector<Entry> shipped(size_t most) = 0;
};

// Why a move cannot go on, and the outcome of a pass, sharing one tag space.
enum class Tag : uint8_t {
  DestinationAway = 0,
  SourceAway = 1,
  Full = 2,
  CopyFailed = 3,
  SourceUnreadable = 4,
  AnotherMacsSaves = 5,
  Unmovable = 6,
  Idle = 7,
  More = 8,
  Finished = 9,
};

struct Outcome {
  Tag tag = Tag::Idle;
  uint64_t pinned_left = 0;  // Full
  bool mac = false;          // Full
  uint64_t files = 0;        // Unmovable
  bool is_wait() const { return static_cast<uint8_t>(tag) <= 6; }
  bool operator==(const Outcome&) const = default;
};

struct Passed {
  Outcome outcome;
  uint64_t moved = 0;
  uint64_t moved_bytes = 0;
  uint64_t dropped = 0;
  uint64_t dropped_bytes = 0;
  uint64_t damaged = 0;
  uint64_t failed_verification = 0;
  uint64_t unclaimed_removed = 0;
  uint64_t no_room = 0;
};

// The line a wait is logged with (after "pelkos-core: mover: ").
std::string kept_line(const Outcome& wait, const std::optional<std::string>& error_kind);

// Puts the calling thread's disk I/O in the idle class; a refusal is logged once per process.
void throttle_this_thread();

struct ReadFile {
  std::vector<uint8_t> bytes;
  dev_t dev = 0;
  ino_t ino = 0;
};
// A block file read whole: a regular file, not through a final link, at most the largest sealed
// block; uncached asks the system to keep none of its pages.
IoResult<ReadFile> read_file(const std::string& path, bool uncached);

class Mover {
 public:
  // Opens root/"index.sqlite" (its error is carried as it is) and makes sure root/"blocks.lock"
  // exists.
  static CacheResult<Mover> open(const std::string& root, const Key& drive_key);

  CacheResult<Passed> pass(const Stores& stores, Hand& hand);

  bool first_walk = true;
  // For tests: called with each destination path before its copy is read back.
  std::function<void(const std::string&)> before_read_back;

 private:
  struct Item {
    Src src;
    Hash hash;
    std::string path;
  };
  struct Copy {
    std::optional<std::pair<dev_t, ino_t>> identity;
    std::string source;
    std::string destination;
    Hash hash{};
    Hash content{};
    uint32_t len = 0;
    bool to_disk = false;
    Src src = Src::Mac;
  };
  struct Walk {
    Src src;
    Files files;
  };

  Mover(std::string root, const Key& key, index::Index index)
      : root_(std::move(root)), cipher_(key), index_(std::move(index)) {}

  std::optional<Item> walk_one(const Stores& stores, Src src);
  // The page's blocks that have a file in the move's source store; false when that store is gone.
  bool fill_page(const Stores& stores, const std::vector<Entry>& entries);
  CacheResult<std::optional<Item>> next_item(const Stores& stores, Hand& hand, bool& from_shipped);
  CacheResult<void> handle(const Stores& stores, const Item& item, bool from_shipped, Passed& passed);
  CacheResult<void> copy_to(const Stores& stores, const Item& item, const index::Held& held, const Store& dest,
                            bool to_disk, Passed& passed);
  CacheResult<void> finish(const Stores& stores, Hand& hand, Passed& passed);
  CacheResult<Outcome> full(const Stores& stores, bool to_disk);
  CacheResult<Outcome> retire(const Stores& stores);
  std::optional<std::vector<uint8_t>> verified(const Hash& hash, std::span<const uint8_t> bytes) const;
  bool verifies_at(const std::string& path, const Hash& hash, std::pair<dev_t, ino_t>* identity) const;
  void sweep_tmp(const Store& store);
  void raise(Outcome wait) {
    if (!raised_) raised_ = wait;
  }

  std::string root_;
  cipher::Cipher cipher_;
  index::Index index_;
  int phase_ = 0;
  size_t list_index_ = 0;
  std::optional<index::BlockCursor> pinned_cursor_;  // nothing: from the start
  index::StampCursor recent_cursor_ = index::recent_start();
  std::deque<Item> shipped_;
  std::deque<Item> page_;
  std::set<std::string> swept_;
  std::optional<Walk> walk_;
  std::optional<Outcome> cached_full_;
  std::optional<Outcome> last_wait_;
  std::map<Hash, uint8_t> failures_;
  std::set<Hash> given_back_;
  std::vector<Copy> copies_;
  std::vector<Entry> drop_list_;
  std::vector<Entry> damaged_list_;
  std::optional<Outcome> raised_;
  uint64_t copied_bytes_ = 0;
  bool changed_ = false;
  bool keep_open_ = false;
  bool said_empty_ = false;
  bool said_unlistable_ = false;
  std::optional<std::string> source_error_;
  std::optional<std::string> unreadable_kind_;
};

}  // namespace pelk::stores::mover
