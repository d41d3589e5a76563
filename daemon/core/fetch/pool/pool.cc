/*
 * Runs the pool that turns byte ranges of a drive's files into plaintext. A read maps its range to
 * blocks, asks for the missing ones, plans the file's opening on first sight, copies each block
 * into the reply and then checks that the file was not rewritten meanwhile. Missing blocks become
 * tickets in the shared state: readers join a ticket, wake the workers through work_cv and sleep
 * on landing_cv until it finishes. That state is guarded by shared.mu, which is let go before
 * cache and planning calls.
 */
#include "daemon/core/fetch/pool/pool.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <exception>
#include <thread>

#include "daemon/core/fetch/opening/movie.h"
#include "daemon/core/fetch/opening/opening_range.h"
#include "daemon/core/fetch/opening/read_trace.h"
#include "platform/buffer_shelf.h"
#include "platform/log.h"
#include "platform/threads.h"

namespace pelk::pool {
namespace {

constexpr uint64_t kMiB = 1'048'576;
constexpr uint64_t kHeadFloor = 8'388'608;
// The table of opened files is emptied once it holds more than this, so it grows to 1024 entries
// at most.
constexpr size_t kOpenedLimit = 1023;
constexpr int kPasses = 3;
// Both the time a waiter waits before it doubts the store and the silence that makes it give up.
constexpr auto kMoving = std::chrono::seconds(2);
constexpr auto kRecheck = std::chrono::milliseconds(250);

// Subtraction that stops at 0, so a range ending before a block begins gives no bytes and does not
// wrap to a huge count.
uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

std::string fixed1(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// How many bytes of the block lie inside [start, end).
uint64_t part_of(const BlockRow& row, uint64_t start, uint64_t end) {
  // For a block of 50 bytes at offset 100 and the range [120, 130), from is 20 and to is min(50,
  // 30) = 30, so 10 bytes count.
  const uint64_t from = start > row.byte_offset ? start - row.byte_offset : 0;
  const uint64_t to = std::min<uint64_t>(row.len, minus(end, row.byte_offset));
  return from < to ? to - from : 0;
}

// A demand pass of at least 8 MiB is split in stretches of about 4 MiB or more, one thread each,
// as many as the machine has cores up to four.
constexpr uint64_t kStretchBytes = 4 * kMiB;
constexpr size_t kMostStretches = 4;
size_t stretches_for(size_t rows, uint64_t bytes) {
  if (rows < 2 || bytes < 2 * kStretchBytes) return 1;
  const size_t cores = std::max<size_t>(std::thread::hardware_concurrency(), 1);
  // 20 MiB in 5 blocks on 8 cores gives min(4, 8, 5, 5) = 4 stretches; 9 MiB gives 2, as 9 / 4
  // rounds down. No stretch is left without a row, since the row count is one of the limits.
  return std::max<size_t>(1, std::min({kMostStretches, cores, rows, static_cast<size_t>(bytes / kStretchBytes)}));
}

}  // namespace

Result<std::shared_ptr<Pool>, std::string> Pool::with_config(std::shared_ptr<DriveCache> cache,
                                                             std::shared_ptr<Backend> backend, size_t workers,
                                                             size_t reserve, const opening::OpeningConfig& config) {
  workers = std::max<size_t>(workers, 1);
  // With 32 workers and a reserve of 2, read-ahead and pins may use 30. A reserve as large as the
  // pool still leaves them one, so they cannot stall for good.
  const size_t ahead = std::max<size_t>(workers > reserve ? workers - reserve : 0, 1);
  auto core = std::make_shared<Core>();
  core->shared.state = Shared(config);
  core->cache = std::move(cache);
  core->backend = std::move(backend);
  core->workers = workers;
  core->ahead = ahead;
  log_line("pelkos-core: fetch pool of " + std::to_string(workers) + " workers, " + std::to_string(ahead) +
           " of them for read-ahead and pins");
  core->link = std::make_shared<link::Link>(Clock::now());
  const std::string folder = core->cache->drive_folder();
  const uint64_t reserve_bytes = core->cache->readahead_reserve();
  auto planner = core->cache->open_planner();
  if (planner.ok()) {
    core->landing.index = std::move(planner).value();
  } else {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    log_line("pelkos-core: " + path + "index.sqlite would not open a second time (" + planner.error() +
             "); read-ahead will plan through the cache lock and concurrent reads will be slower");
  }
  // The planner and this value are set before the first thread starts, so the threads see them
  // complete without a lock.
  core->landing.head_seconds = config.head_seconds;
  std::vector<std::thread> threads;
  std::optional<std::string> not_started;
  auto start = [&](std::function<void()> body) {
    // After one failed start the later calls do nothing, so threads holds exactly those that run
    // and not_started keeps the first error.
    if (not_started) return;
    auto thread = platform::start_thread(std::move(body));
    if (thread.ok()) {
      threads.push_back(std::move(thread).value());
    } else {
      not_started = std::move(thread).error();
    }
  };
  for (size_t i = 0; i < workers; ++i) start([core] { worker(core); });
  start([core] { admitter(core); });
  if (not_started) {
    {
      // Set under the mutex the workers wait with, so that none can check the flag, miss the
      // notify and sleep on. The joins below return only when every started thread has ended.
      std::lock_guard lock(core->shared.mu);
      core->abandoned = true;
    }
    core->work_cv.notify_all();
    for (std::thread& t : threads) t.join();
    log_line("pelkos-core: the fetch pool started " + std::to_string(threads.size()) + " of its " +
             std::to_string(workers + 1) + " threads and stopped them again: " + *not_started);
    return Err(std::string("failed to spawn thread"));
  }
  // Each thread's body holds its own shared_ptr to the core, so the state it works on outlives the
  // Pool object if need be.
  for (std::thread& t : threads) t.detach();
  return std::shared_ptr<Pool>(new Pool(std::move(core), reserve_bytes));
}

std::vector<Fetched> Pool::take_fetches() {
  std::lock_guard lock(core_->shared.mu);
  std::vector<Fetched> out(core_->shared.state.fetches.begin(), core_->shared.state.fetches.end());
  core_->shared.state.fetches.clear();
  return out;
}

bool Pool::backend_silent() { return core_->backend->silent_for() >= std::chrono::seconds(2); }

// Asks for the blocks without waiting: no waiter is counted on the tickets, so the caller must
// come back through block_for for the bytes. Nobody is woken when every row is resident.
void Pool::request(const std::vector<BlockRow>& rows) {
  bool joined = false;
  {
    std::lock_guard lock(core_->shared.mu);
    for (const BlockRow& r : rows) {
      if (r.resident) continue;
      (void)core_->shared.state.join(r, Lane::Demand);
      joined = true;
    }
  }
  if (joined) core_->work_cv.notify_all();
}

// Needs the lock held and the caller already counted among the ticket's waiters. Every return
// leaves the lock released, and on a finished or given-up ticket the caller's claim is gone too,
// so it must not be abandoned again.
Result<Demanded, std::string> Pool::wait(std::unique_lock<std::mutex>& lock, uint64_t ticket,
                                         Clock::time_point since) {
  Shared& s = core_->shared.state;
  for (;;) {
    auto it = s.tickets.find(ticket);
    if (it == s.tickets.end()) {
      // A registered waiter always finds its ticket; should that ever break, this read fails
      // rather than the reader's thread.
      lock.unlock();
      log_line("pelkos-core: a waiter lost its ticket " + std::to_string(ticket));
      return Err(std::string("a waiter holds its ticket"));
    }
    if (it->second.finished) {
      Outcome out = s.take(ticket);
      const auto waited = core_->wait_now() - since;
      lock.unlock();
      if (!out.ok()) return Err(std::move(out).error());
      return Demanded{std::move(out).value(), waited};
    }
    const auto elapsed = core_->wait_now() - since;
    // A ticket being fetched is waited for however long it takes. Only one still not fetched after
    // two seconds brings the store's silence into question, and if the store was heard from lately
    // the wait goes on.
    const bool moving = elapsed < kMoving || it->second.fetching;
    if (!moving) {
      const auto silence = core_->backend->silent_for();
      if (silence >= kMoving) {
        s.abandon(ticket);
        lock.unlock();
        return Err("the backend has sent nothing for " + fixed1(seconds(silence)) + "s; gave up after waiting " +
                   fixed1(seconds(elapsed)) + "s");
      }
    }
    const auto left = elapsed < kMoving ? kMoving - elapsed : Clock::duration{0};
    // Landings wake the waiter, but nothing signals that the store has gone quiet, so the sleep is
    // bounded. At 0.5 s it sleeps up to 1.5 s; past 2 s it looks again every 250 ms.
    core_->landing_cv.wait_for(lock, std::max<Clock::duration>(left, kRecheck));
  }
}

// Tries the cheapest source first: the hot copy, then the copy on disk, then a fetch. Cached
// plaintext comes back shared, fetched plaintext owned, and only a fetch reports time waited.
Result<Pool::Served, std::string> Pool::block_for(const BlockRow& row) {
  const auto since = core_->wait_now();
  PELK_ASSIGN(Looked looked, core_->cache->look_up(row));
  if (looked.hot) return Served{std::move(looked.hot), {}, {}};
  PELK_ASSIGN(std::optional<Bytes> loaded, core_->cache->load(row, looked.have));
  if (loaded) {
    auto plain = std::make_shared<const Bytes>(std::move(*loaded));
    core_->cache->loaded(row, plain);
    return Served{std::move(plain), {}, {}};
  }
  std::unique_lock lock(core_->shared.mu);
  if (!core_->shared.state.inflight.count(row.hash)) {
    // No fetch of the block is under way: it may have landed, and its ticket ended, since it was
    // looked up. Look once more, so that a block just admitted is not fetched a second time.
    lock.unlock();
    PELK_ASSIGN(Looked again, core_->cache->look_up(row));
    if (again.hot) return Served{std::move(again.hot), {}, {}};
    // The disk is read again only if the block has turned up since the first look; a copy that
    // already failed to load is left to the fetch.
    if (again.have && !looked.have) {
      PELK_ASSIGN(std::optional<Bytes> kept, core_->cache->load(row, true));
      if (kept) {
        auto plain = std::make_shared<const Bytes>(std::move(*kept));
        core_->cache->loaded(row, plain);
        return Served{std::move(plain), {}, {}};
      }
    }
    lock.lock();
  }
  const uint64_t ticket = core_->shared.state.join(row, Lane::Demand);
  // Counted under the same hold of the mutex as the join, and wait starts with it still held, so
  // the ticket cannot finish and go in between.
  core_->shared.state.tickets[ticket].waiters += 1;
  core_->work_cv.notify_all();
  PELK_ASSIGN(Demanded got, wait(lock, ticket, since));
  return Served{nullptr, std::move(got.bytes), got.waited};
}

Result<Demanded, std::string> Pool::demand_row(const BlockRow& row) {
  PELK_ASSIGN(Served got, block_for(row));
  if (got.shared) return Demanded{Bytes(*got.shared), got.waited};
  return Demanded{std::move(got.owned), got.waited};
}

// Takes rows [from, to) in order and stops at the first failure. Several threads may fill one
// reply at once, because at gives each row a part of out that no other row touches.
Pool::Filled Pool::fill(const std::vector<BlockRow>& rows, size_t from, size_t to, const std::vector<uint64_t>& at,
                        uint64_t start, uint64_t end, uint8_t* out) {
  Filled filled;
  for (size_t i = from; i < to; ++i) {
    const BlockRow& row = rows[i];
    auto got = block_for(row);
    if (!got.ok()) {
      filled.failure = std::move(got).error();
      return filled;
    }
    const Bytes& block = got->bytes();
    // The places in at were worked out from row.len. A shorter block would leave a gap of old
    // buffer bytes in the reply, so a wrong length fails the read.
    if (block.size() != row.len) {
      filled.failure = "block " + hex(row.hash) + " came back " + std::to_string(block.size()) + " bytes, not " +
                       std::to_string(row.len);
      return filled;
    }
    const uint64_t lo = start > row.byte_offset ? start - row.byte_offset : 0;
    const uint64_t hi = std::min<uint64_t>(block.size(), minus(end, row.byte_offset));
    if (lo < hi) std::memcpy(out + at[i], block.data() + lo, hi - lo);
    filled.waited += got->waited;
  }
  return filled;
}

Result<Demanded, std::string> Pool::demand(int64_t file, uint64_t offset) {
  PELK_ASSIGN(std::optional<BlockRow> row, core_->cache->block_at(file, offset));
  if (!row) return Err("no block covers file " + std::to_string(file) + " offset " + std::to_string(offset));
  return demand_row(*row);
}

// Waits for every block that is not resident to land, then checks that the cache kept it. All the
// waits count from one start, so a dead store costs about two seconds in all, not two per block.
Result<void, PinFailure> Pool::pinned(const std::vector<BlockRow>& rows) {
  const auto since = core_->wait_now();
  std::vector<std::pair<uint64_t, const BlockRow*>> noted;
  {
    std::lock_guard lock(core_->shared.mu);
    for (const BlockRow& r : rows) {
      if (r.resident) continue;
      const uint64_t t = core_->shared.state.join(r, Lane::Pinned);
      core_->shared.state.tickets[t].waiters += 1;
      noted.emplace_back(t, &r);
    }
  }
  if (!noted.empty()) core_->work_cv.notify_all();
  for (size_t i = 0; i < noted.size(); ++i) {
    std::unique_lock lock(core_->shared.mu);
    auto got = wait(lock, noted[i].first, since);
    if (!got.ok()) {
      // wait has released the mutex, so it can be taken again here. The failed ticket is already
      // settled; only the claims on the later ones remain to be given up.
      std::lock_guard again(core_->shared.mu);
      for (size_t j = i + 1; j < noted.size(); ++j) core_->shared.state.abandon(noted[j].first);
      return Err(PinFailure{noted[i].second->byte_offset, std::move(got).error()});
    }
  }
  // Landing is not enough for a pin: a waiting reader can be handed a block that was not stored,
  // so each one is looked for on disk.
  for (const auto& [ticket, row] : noted) {
    if (!core_->cache->kept_on_disk(*row))
      return Err(PinFailure{row->byte_offset,
                            "out of space: the disk is below the space kept free for macOS: a reader was handed this "
                            "block and the cache could not keep it"});
  }
  return {};
}

// Plans under the index first and takes the shared mutex afterwards, so slow index reads do not
// hold up the workers. A planning error is returned before any shared state changes.
Result<void, std::string> Pool::open_file(int64_t file, uint64_t version, uint64_t size) {
  const link::Budget budget = core_->link->budget();
  const double head_seconds = core_->landing.head_seconds;
  std::optional<double> duration;
  std::vector<BlockRow> rows;
  auto planned = core_->with_planning([&](opening::BlockMap& index) -> IndexResult<void> {
    PELK_ASSIGN(std::optional<double> d, index.movie_seconds(file));
    uint64_t head_cap = kHeadFloor;
    // Durations outside 0.1 s to 100 hours count as unknown: the head then stays at 8 MiB and the
    // file is noted below for derive_head.
    if (d && *d >= 0.1 && *d <= 360000.0) {
      duration = *d;
      head_cap = std::max(kHeadFloor, opening::head_to(file, size, *d, head_seconds, "index"));
    }
    PELK_ASSIGN(rows, opening::opening_range(index, file, budget.opening_tail, 0, head_cap));
    return {};
  });
  if (!planned.ok()) return Err(planned.error().display());

  const opening::OpeningConfig& config = core_->shared.state.config;  // fixed after construction
  const uint64_t last_mib = minus(size, kMiB);
  bool queued = false;
  {
    std::lock_guard lock(core_->shared.mu);
    Shared& s = core_->shared.state;
    // Blocks a reader has already asked for are marked as part of this opening. One that belongs
    // to another file's opening keeps its mark.
    for (const BlockRow& r : rows) {
      auto in = s.inflight.find(r.hash);
      if (in == s.inflight.end()) continue;
      auto t = s.tickets.find(in->second);
      if (t != s.tickets.end() && t->second.demanded && !t->second.opening) t->second.opening = file;
    }
    // A new opening starts its counts afresh, so nothing spent on an earlier one weighs on it.
    s.hedge_counts.erase(file);
    s.allowance.erase(file);
    s.spent.erase(file);
    std::vector<BlockRow> first, rest;
    if (duration) {
      s.unsized_heads.erase(file);
      if (config.first_frame_bytes) {
        // With a first-frame limit, first takes the blocks that begin below it and those reaching
        // into the last MiB. In a 100 MiB file a block ending at 99.5 MiB is in; a file of 1 MiB
        // or less goes in whole.
        for (const BlockRow& r : rows)
          (r.byte_offset < *config.first_frame_bytes || r.end() > last_mib ? first : rest).push_back(r);
      } else {
        first = rows;
      }
    } else {
      // Without a duration the head cannot be sized yet. The next reads get up to 16 tries at
      // finding it in their own bytes.
      s.unsized_heads[file] = Shared::Unsized{version, size, 16};
      first = rows;
    }
    const bool hold = !rest.empty() && config.hold_head;
    queued = s.queue_opening(first, true);
    // The call stands before the || so that rest is queued even when first already set queued.
    if (!hold && !rest.empty()) queued = s.queue_opening(rest, false) || queued;
    if (duration) {
      const bool all_first = config.hedge_first_frame && config.first_frame_bytes;
      for (const BlockRow& r : first) {
        // Unless the whole first frame is to be hedged, only blocks reaching into the last MiB are
        // made urgent.
        if (!all_first && r.end() <= last_mib) continue;
        auto in = s.inflight.find(r.hash);
        if (in == s.inflight.end()) continue;
        if (auto t = s.tickets.find(in->second); t != s.tickets.end()) t->second.urgent = true;
      }
    }
    if (hold) {
      Held h;
      h.rows = rest;
      // The held rows keep the hashes of the first-frame blocks they wait behind.
      for (const BlockRow& r : first) h.first_frames.push_back(r.hash);
      s.held[file] = std::move(h);
      queued = s.release_head() || queued;
    }
  }
  if (queued) core_->work_cv.notify_all();
  return {};
}

// Looks for the movie's duration in bytes a reader just got, for files whose index entry had none,
// and then queues the longer head. For other files it returns after one map lookup.
void Pool::derive_head(int64_t file, uint64_t version, uint64_t size, const Bytes& bytes) {
  std::optional<double> found;
  {
    std::lock_guard lock(core_->shared.mu);
    auto& heads = core_->shared.state.unsized_heads;
    auto it = heads.find(file);
    if (it == heads.end()) return;
    // A note from another version describes other content, so it is dropped unused, as is one with
    // no tries left.
    if (it->second.version != version || it->second.tries == 0) {
      heads.erase(it);
      return;
    }
    it->second.tries -= 1;
    found = opening::movie_seconds(bytes);
    if (!found) return;
    // Erased before the mutex is let go, so of several readers that find the duration at once only
    // one plans the head.
    heads.erase(it);
  }
  const uint64_t tail_cap = core_->link->budget().opening_tail;
  std::vector<BlockRow> rows;
  (void)core_->with_planning([&](opening::BlockMap& index) -> IndexResult<void> {
    rows = head_rows(index, file, tail_cap, size, "read", *found, core_->landing.head_seconds);
    return {};
  });
  bool queued;
  {
    std::lock_guard lock(core_->shared.mu);
    queued = core_->shared.state.queue_opening(rows, false);
  }
  if (queued) core_->work_cv.notify_all();
}

void Pool::fed(const IndexResult<void>& result) {
  // The reader's bytes are in hand: a read-ahead planning failure must not cost it its read. Said
  // once until a feed succeeds again.
  if (result.ok()) {
    feed_failing_.store(false, std::memory_order_relaxed);
    return;
  }
  // exchange returns the old value, so when several readers fail together just one of them writes
  // the line.
  if (!feed_failing_.exchange(true, std::memory_order_relaxed))
    log_line("pelkos-core: read-ahead could not be planned, reads are served without it until it can: " +
             result.error().display());
}

// Serves [start, end) from one version of the file. Each pass maps the range, gathers the blocks
// and compares versions at the end; a rewrite in between throws the bytes away and starts over, up
// to three passes. With pin_version, a file no longer at the expected version is answered with
// Replaced.
Result<PinnedRead, std::string> Pool::read_pinned(LockedPrefetcher& prefetcher, int64_t file, uint64_t start,
                                                  uint64_t end, bool pin_version, uint64_t expected) {
  if (end < start)
    return Err("range " + std::to_string(start) + ".." + std::to_string(end) + " of file " + std::to_string(file) +
               " ends before it starts");
  bool opened_now = false;
  bool opening_done = false;
  for (int pass = 1;; ++pass) {
    PELK_ASSIGN(Mapped mapped,
                core_->cache->map_range(file, start, end, pin_version ? std::optional(expected) : std::nullopt));
    if (!mapped.map) return Err("no item " + std::to_string(file));
    const ReadMap& map = *mapped.map;
    if (mapped.replaced) return PinnedRead{Replaced{expected, map.generation}};
    if (map.dir) {
      core_->cache->give_back(mapped.leased);
      return Err(map.name + " is a folder and has no bytes");
    }
    if (map.blocks.empty()) return PinnedRead{Bytes{}};
    const bool hot = mapped.hot.has_value();
    // Comes before the opening is planned, so the reader's own blocks are asked for first and
    // open_file finds them in flight.
    if (!hot) request(map.blocks);
    if (!opening_done) {
      opening_done = true;
      bool plan = false;
      {
        std::lock_guard lock(opened_mu_);
        auto it = opened_.find(file);
        // A file is opened once per version: later reads of the same generation skip the planning,
        // a rewritten file is planned again.
        if (it == opened_.end() || it->second != map.generation) {
          if (opened_.size() > kOpenedLimit) opened_.clear();
          opened_[file] = map.generation;
          plan = true;
        }
      }
      if (plan) {
        opened_now = true;
        auto opened = open_file(file, map.generation, map.size);
        if (!opened.ok()) {
          // The leases taken by map_range must go back on this way out, as end_pass is not
          // reached.
          core_->cache->give_back(mapped.leased);
          return Err(std::move(opened).error());
        }
      }
    }
    // A range running past the end of the file is cut to its size; one starting past it has length
    // 0.
    const uint64_t end_clip = std::min(map.size, end);
    const auto trace_len = static_cast<uint32_t>(std::min<uint64_t>(minus(end_clip, start), UINT32_MAX));
    if (hot) {
      // Uses the bytes before they are moved into the reply below.
      derive_head(file, map.generation, map.size, *mapped.hot);
      fed(feed(prefetcher, file, start, trace_len, Clock::duration{0}, map.generation, opened_now));
      return PinnedRead{std::move(*mapped.hot)};
    }
    request(map.blocks);
    // Where each block's part lands in the reply, so the blocks can be taken in any order and
    // each copied once, straight to its place.
    const std::vector<BlockRow>& rows = map.blocks;
    std::vector<uint64_t> at(rows.size());
    uint64_t total = 0;
    // With 4-byte blocks at 4 and 8 and the range [6, 10), each gives 2 bytes: at becomes {0, 2}
    // and total 4.
    for (size_t i = 0; i < rows.size(); ++i) {
      at[i] = total;
      total += part_of(rows[i], start, end_clip);
    }
    // Every byte of it is written below before the reply is read.
    Bytes out = platform::take_buffer(total);
    // A long range is taken in a few contiguous stretches at once, so that opening and checking
    // its blocks (or waiting for their fetches) is not one block after another on one core.
    const size_t stretches = stretches_for(rows.size(), total);
    std::vector<size_t> bounds = {0};
    for (size_t k = 1; k < stretches; ++k) {
      const uint64_t target = total / stretches * k;
      // Each stretch starts at least one row after the last, at the first row at or past its
      // share. Blocks of 1 and 11 MiB have a target of 6 MiB that no row reaches, so they stay one
      // stretch.
      size_t i = bounds.back() + 1;
      while (i < rows.size() && at[i] < target) ++i;
      if (i < rows.size()) bounds.push_back(i);
    }
    bounds.push_back(rows.size());
    std::vector<Filled> parts(bounds.size() - 1);
    if (parts.size() == 1) {
      parts[0] = fill(rows, 0, rows.size(), at, start, end_clip, out.data());
    } else {
      platform::run_on_threads(parts.size(), [&](size_t k) {
        parts[k] = fill(rows, bounds[k], bounds[k + 1], at, start, end_clip, out.data());
      });
    }
    // The first failure in the file's order is the pass's, as if the blocks had been taken one
    // after another.
    std::optional<std::string> failure;
    Clock::duration waited{0};
    for (Filled& part : parts) {
      // Waits of stretches that ran side by side are added up, so the sum can exceed the time the
      // read took.
      waited += part.waited;
      if (part.failure) {
        failure = std::move(part.failure);
        break;
      }
    }
    // Runs before a failure is reported, so the leases go back either way. A failure counts only
    // if the version still matches; otherwise it may stem from the replaced content and the pass
    // is repeated.
    PELK_ASSIGN(uint64_t version, core_->cache->end_pass(mapped.leased, file));
    if (version == map.generation) {
      if (failure) return Err(std::move(*failure));
      if (opening::trace_on())
        opening::trace_line("read file=" + std::to_string(file) + " off=" + std::to_string(start) +
                            " len=" + std::to_string(trace_len) +
                            " waited_ms=" + fixed1(std::chrono::duration<double, std::milli>(waited).count()));
      derive_head(file, version, map.size, out);
      fed(feed(prefetcher, file, start, trace_len, waited, version, opened_now));
      return PinnedRead{std::move(out)};
    }
    if (pass >= kPasses)
      return Err("file " + std::to_string(file) + " was rewritten " + std::to_string(kPasses) +
                 " times while one read of it was in flight");
  }
}

}  // namespace pelk::pool
