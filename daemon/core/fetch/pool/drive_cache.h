// DriveCache: what the fetch pool needs of a drive's block cache, each operation taking the cache
// lock itself for as long as it says (the read map, the hot assembly and the leases of one read
// under one hold, so a hot answer matches its map). The daemon's implementation stands over the
// drive's Cache; tests may use one held in memory.
//
// Thread-safety: every operation may be called from any thread; none is called with the pool's
// shared mutex held.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daemon/core/fetch/opening/block_map.h"
#include "daemon/core/fetch/pool/backend.h"
#include "platform/result.h"

namespace pelk::pool {

using opening::BlockRow;
using opening::Hash;
using opening::IndexResult;
using opening::ReadMap;

enum class AdmitFault : uint8_t {
  Busy,     // the index is held by another connection's write
  Corrupt,  // the sealed bytes did not open to the block
  Other,
};

using SharedPlain = std::shared_ptr<const Bytes>;  // never null where an answer carries one

struct AdmitError {
  AdmitFault fault = AdmitFault::Other;
  std::string text;  // the described error
};

// The first part of a read, under one hold of the cache lock.
struct Mapped {
  std::optional<ReadMap> map;     // none: no such item
  bool replaced = false;          // the map's version is not the expected one: nothing else was done
  std::optional<Bytes> hot;       // the whole range assembled from the hot set
  std::vector<Hash> leased;       // read leases taken (only when the assembly did not complete)
};

// A block looked up for a demand read: its hot copy (shared with the hot set, never changed), or
// whether the index says it is here.
struct Looked {
  SharedPlain hot;  // null when the hot set does not hold it
  bool have = false;
};

class DriveCache {
 public:
  virtual ~DriveCache() = default;

  // The drive root (holding "index.sqlite") and the read-ahead reserve, for the pool's construction.
  virtual std::string drive_folder() = 0;
  virtual uint64_t readahead_reserve() = 0;
  // The reserve when the cache lock is free right now.
  virtual std::optional<uint64_t> try_readahead_reserve() = 0;
  // Prefetched bytes the cache discarded since the last call (the count restarts), and the reserve.
  virtual std::pair<uint64_t, uint64_t> take_discarded() = 0;
  // Runs `plan` on the cache's own index connection under the cache lock.
  virtual IndexResult<void> with_index(const std::function<IndexResult<void>(opening::BlockMap&)>& plan) = 0;
  // A second connection to the drive's index for planning without the cache lock.
  virtual Result<std::unique_ptr<opening::BlockMap>, std::string> open_planner() = 0;
  // Opens a landed block's sealed bytes with the drive key; none when they do not open.
  virtual std::optional<Bytes> open_sealed(const Hash& hash, const Bytes& sealed) = 0;

  // Reads. With `expected`, a map of another version answers `replaced` and nothing else.
  virtual Result<Mapped, std::string> map_range(int64_t file, uint64_t start, uint64_t end,
                                                std::optional<uint64_t> expected) = 0;
  // Gives back one read lease per hash and reads the file's content version again.
  virtual Result<uint64_t, std::string> end_pass(const std::vector<Hash>& leased, int64_t file) = 0;
  virtual void give_back(const std::vector<Hash>& leased) = 0;
  virtual Result<std::optional<BlockRow>, std::string> block_at(int64_t file, uint64_t offset) = 0;
  virtual Result<Looked, std::string> look_up(const BlockRow& row) = 0;
  // Reads the block from this Mac's stores without the cache lock; none when it is not there.
  virtual Result<std::optional<Bytes>, std::string> load(const BlockRow& row, bool have) = 0;
  // A block read from disk: touched and put in the hot set, which keeps this very buffer.
  virtual void loaded(const BlockRow& row, SharedPlain plain) = 0;
  // Whether the block's file is on disk after a pinned fetch.
  virtual bool kept_on_disk(const BlockRow& row) = 0;

  // Admission of landed blocks (the sealed bytes); answers the plaintext, shared with the hot set
  // and never changed, so the pool copies it for readers only when some wait, and without a lock.
  virtual Result<SharedPlain, AdmitError> admit(const BlockRow& row, const Bytes& sealed, bool speculative,
                                                bool reader_waits) = 0;
  virtual Result<SharedPlain, AdmitError> admit_warm(const BlockRow& row, const Bytes& sealed) = 0;
  virtual void let_go_folder() = 0;
  // An evictable block a demand or pin asked for while it was in flight: mark it wanted.
  virtual void mark_wanted(const Hash& hash) = 0;
  // The admitter's hold of the block folder: none when the hold is a run, else the reason it is not.
  virtual std::optional<std::string> begin_hold() = 0;
  // Ends the hold; the reason when the cache let the folder go mid-run.
  virtual std::optional<std::string> end_hold() = 0;
};

}  // namespace pelk::pool
