// Pool: one drive's fetch pool. Readers ask for blocks in four lanes (demand reads, pins,
// read-ahead, warming); every wanted block has one ticket however many readers wait on it; fetch
// workers read runs of neighbouring blocks with one ranged GET each, hedged by a second GET when
// the first is slow; one admitter writes landed blocks into the cache, most urgent first.
//
// Thread-safety: every member may be called from any number of reader threads at once. The
// workers and the admitter run for the life of the process. Locks: the shared mutex is never held
// across an object-store read, a cache call or the planning index; a reader never holds the cache
// lock and the shared mutex together. On the read-ahead path the order is the prefetcher's lock,
// the planning index, the pool's record locks, then the shared mutex.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "daemon/core/fetch/link/link.h"
#include "daemon/core/fetch/opening/block_map.h"
#include "daemon/core/fetch/opening/opening_config.h"
#include "daemon/core/fetch/pool/backend.h"
#include "daemon/core/fetch/pool/drive_cache.h"
#include "daemon/core/fetch/pool/shared.h"
#include "daemon/core/fetch/pool/starvation.h"
#include "daemon/core/fetch/prefetch/prefetcher.h"
#include "platform/clock.h"
#include "platform/result.h"

namespace pelk::pool {

// The pool's planning index: a second connection to the drive's index behind its own mutex (none
// when it would not open), and the head seconds of the opening settings.
struct Landing {
  std::mutex mu;
  std::unique_ptr<opening::BlockMap> index;  // guarded by mu
  double head_seconds = 2.0;
};

// What the pool's threads share.
struct Core {
  Guarded shared;
  std::condition_variable work_cv;
  std::condition_variable landing_cv;
  std::shared_ptr<DriveCache> cache;
  std::shared_ptr<Backend> backend;
  std::shared_ptr<link::Link> link;
  Landing landing;
  uint64_t workers = 1;
  uint64_t ahead = 1;
  // Set, under shared.mu, when the pool could not start all its threads: those that did start
  // end, so a pool that never came to be leaves nothing running.
  bool abandoned = false;
  // What a reader's wait is measured on (how long it has waited, against the 2 s silence limit);
  // set before the first read.
  platform::NanosClock wait_clock = platform::monotonic_nanos;

  Clock::time_point wait_now() const { return Clock::time_point(std::chrono::nanoseconds(wait_clock())); }

  // Runs `plan` on the planning index: the second connection, or the cache's under its lock.
  IndexResult<void> with_planning(const std::function<IndexResult<void>(opening::BlockMap&)>& plan);
};

// A read-ahead planner behind its mutex.
struct LockedPrefetcher {
  explicit LockedPrefetcher(const prefetch::PrefetchConfig& c) : prefetcher(c) {}
  std::mutex mu;
  prefetch::Prefetcher prefetcher;  // guarded by mu
};

struct Replaced {
  uint64_t expected = 0;
  uint64_t now = 0;
};
using PinnedRead = std::variant<Bytes, Replaced>;

struct Demanded {
  Bytes bytes;
  Clock::duration waited{0};
};

struct PinFailure {
  uint64_t offset = 0;
  std::string text;
};

struct WarmOutcome {
  std::vector<std::pair<BlockRow, Bytes>> first_blocks;
  std::optional<std::string> failure;
  uint64_t warmed_bytes = 0;
  uint64_t not_warmed = 0;
};

class Pool {
 public:
  // Starts `workers` fetch workers (at least one), `reserve` of them kept for demand reads, and
  // the admitter. Fails with "failed to spawn thread" when they cannot all start; those that did
  // are stopped and joined first.
  static Result<std::shared_ptr<Pool>, std::string> with_config(std::shared_ptr<DriveCache> cache,
                                                                std::shared_ptr<Backend> backend, size_t workers,
                                                                size_t reserve, const opening::OpeningConfig& config);

  std::vector<Fetched> take_fetches();
  // The object store has not been heard from for 2 s or more.
  bool backend_silent();

  // The daemon's read of [start, end) of a file; with `pin_version`, a file now at another content
  // version than `expected` answers Replaced.
  Result<PinnedRead, std::string> read_pinned(LockedPrefetcher& prefetcher, int64_t file, uint64_t start,
                                              uint64_t end, bool pin_version, uint64_t expected);
  // Puts the rows that are not resident on the demand lane.
  void request(const std::vector<BlockRow>& rows);
  Result<Demanded, std::string> demand_row(const BlockRow& row);
  Result<Demanded, std::string> demand(int64_t file, uint64_t offset);
  // Fetches blocks that must end up kept in the cache; the first failing block's offset and text.
  Result<void, PinFailure> pinned(const std::vector<BlockRow>& rows);

  // Reports a read to the read-ahead planner and queues the plan it makes.
  IndexResult<void> feed(LockedPrefetcher& prefetcher, int64_t file, uint64_t offset, uint32_t length,
                         Clock::duration waited, uint64_t version, bool opened_now);
  // Queues a read-ahead plan as far as the reserve keeps it; the rows queued.
  std::vector<BlockRow> speculate(const std::vector<BlockRow>& rows);
  // Fetches the rows on the warm lane and waits for them; `keep_first` keeps the bytes of blocks
  // that start their file.
  WarmOutcome warm(const std::vector<BlockRow>& rows, bool keep_first = false);
  // Extends an opening planned without a movie duration once a read's bytes bring it.
  void derive_head(int64_t file, uint64_t version, uint64_t size, const Bytes& bytes);

  // For the daemon's status and for tests.
  Core& core() { return *core_; }
  uint64_t plans() const { return plans_.load(std::memory_order_relaxed); }
  uint64_t plans_skipped() const { return plans_skipped_.load(std::memory_order_relaxed); }

 private:
  explicit Pool(std::shared_ptr<Core> core, uint64_t reserve) : core_(std::move(core)), reserve_(reserve) {}

  // One block for a read: shared with the hot set when it was there or was read from disk (so a
  // read copies it once, into its reply), owned when it was fetched.
  struct Served {
    SharedPlain shared;
    Bytes owned;
    Clock::duration waited{0};
    const Bytes& bytes() const { return shared ? *shared : owned; }
  };
  Result<Served, std::string> block_for(const BlockRow& row);
  // A demand pass over rows [from, to): each block is checked for its length and copied to its
  // place in `out` (at[i] bytes in); stops at the first failure.
  struct Filled {
    std::optional<std::string> failure;
    Clock::duration waited{0};
  };
  Filled fill(const std::vector<BlockRow>& rows, size_t from, size_t to, const std::vector<uint64_t>& at,
              uint64_t start, uint64_t end, uint8_t* out);

  // Waits for a ticket with the shared lock held (in `lock`); returns with it released.
  Result<Demanded, std::string> wait(std::unique_lock<std::mutex>& lock, uint64_t ticket, Clock::time_point since);
  // The opening step of a file's first read of a content version.
  Result<void, std::string> open_file(int64_t file, uint64_t version, uint64_t size);
  // Logs a failed feed of a read that has its bytes.
  void fed(const IndexResult<void>& result);

  std::shared_ptr<Core> core_;
  std::mutex opened_mu_;
  std::map<int64_t, uint64_t> opened_;  // guarded by opened_mu_
  struct Covered {
    bool valid = false;
    int64_t file = 0;
    uint64_t version = 0, from = 0, until = 0;
  };
  std::mutex covered_mu_;
  Covered covered_;  // guarded by covered_mu_
  std::atomic<uint64_t> plans_{0}, plans_skipped_{0};
  std::mutex starvation_mu_;
  Starvation starvation_;  // guarded by starvation_mu_
  struct Warned {
    uint64_t total = 0, warned = 0;
  };
  std::mutex trimmed_mu_, held_back_mu_;
  Warned trimmed_, held_back_;
  std::atomic<uint64_t> reserve_;
  std::atomic<bool> feed_failing_{false};
};

// The fetch worker loop, the admitter loop, and the end of one block (for the serving path).
void worker(std::shared_ptr<Core> core);
void admitter(std::shared_ptr<Core> core);
// One run in a worker's hands; requests leave it as they land, finish or go back to a lane.
struct Slot {
  std::vector<Queued> run;
  Lane lane = Lane::Demand;
  size_t blocks = 0;
};
enum class Finished : uint8_t { Done, Busy };
// Admits the block (sealed bytes) or passes the error on, then completes its ticket. With
// `may_defer`, an index held by another write answers Busy at once and nothing else changes.
Finished finish(Core& core, const Queued& request, Lane lane, const Outcome& result, bool may_defer);
// Serves one run: locate, one ranged GET of the leading back-to-back stretch (hedged), land it.
void serve(Core& core, Slot& slot);

// The extra rows of a long movie head beyond its first 8 MiB.
std::vector<BlockRow> head_rows(opening::BlockMap& index, int64_t file, uint64_t tail_cap, uint64_t size,
                                std::string_view via, double seconds, double head_seconds);

}  // namespace pelk::pool
