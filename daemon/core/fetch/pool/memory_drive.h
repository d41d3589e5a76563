// A drive held in memory for tests of the fetch pool: a block map, a cache that admits, verifies
// and keeps blocks in maps, an object store whose GETs can be made slow, silent, short or
// failing one by one, and a pool over the two.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "daemon/core/fetch/opening/fake_block_map.h"
#include "daemon/core/fetch/pool/backend.h"
#include "daemon/core/fetch/pool/drive_cache.h"
#include "daemon/core/fetch/pool/pool.h"
#include "daemon/core/fetch/pool/shared.h"
#include "platform/clock.h"

namespace pelk::pool::testing {

using Clock = std::chrono::steady_clock;

// The plaintext of a block: a pattern fixed by its hash and length.
inline Bytes plain_of(const BlockRow& row) {
  Bytes b(row.len);
  uint32_t x = (uint32_t{row.hash[0]} << 24) ^ (uint32_t{row.hash[1]} << 8) ^ row.hash[2] ^ 0x9e3779b9u;
  // Through the raw bytes: the tests make gigabytes of these, and unoptimised iterator steps cost
  // more than the bytes.
  uint8_t* c = b.data();
  for (uint8_t* const end = c + b.size(); c != end; ++c) {
    x = x * 1664525u + 1013904223u;
    *c = static_cast<uint8_t>(x >> 24);
  }
  return b;
}

// Sealing here is a reversible scramble, so that a mix-up of blocks fails verification.
inline Bytes seal(const Bytes& plain, const Hash& hash) {
  Bytes out(plain);
  for (size_t i = 0; i < out.size(); ++i) out[i] ^= static_cast<uint8_t>(hash[i % 4] + 0x5a);
  return out;
}

// How one GET behaves.
struct Behaviour {
  std::chrono::milliseconds first_byte{0};
  bool silent = false;      // never sends a byte (until the backend is released)
  uint32_t short_by = 0;    // answers this many bytes fewer
  std::optional<std::string> fail;
  std::chrono::milliseconds flowing{0};  // slow but heard from every 100 ms for this long
  bool gated = false;       // waits for open_gate() before anything else
};

class MemoryBackend : public Backend {
 public:
  struct Get {
    std::string key;
    uint64_t offset = 0;
    uint32_t len = 0;
    bool repeat = false;  // the same range was asked for before (a hedge or a refetch)
    // When it began and when it was answered, in one sequence of the store's events (0: not yet).
    uint64_t began = 0, answered = 0;
  };

  ~MemoryBackend() override { release(); }

  // Puts the sealed blocks of `rows` back to back in one object; `content` gives their plaintext
  // (plain_of when not given).
  void put(const std::string& key, const std::vector<BlockRow>& rows,
           const std::function<Bytes(const BlockRow&)>& content = {}) {
    std::lock_guard lock(mu_);
    Bytes& object = objects_[key];
    for (const BlockRow& r : rows) {
      Bytes sealed = seal(content ? content(r) : plain_of(r), r.hash);
      locations_[r.hash] = Location{key, object.size(), static_cast<uint32_t>(sealed.size())};
      object.insert(object.end(), sealed.begin(), sealed.end());
    }
  }
  // Puts already sealed blocks back to back in one object.
  void put_sealed(const std::string& key, const std::vector<std::pair<Hash, Bytes>>& blocks) {
    std::lock_guard lock(mu_);
    Bytes& object = objects_[key];
    for (const auto& [hash, sealed] : blocks) {
      locations_[hash] = Location{key, object.size(), static_cast<uint32_t>(sealed.size())};
      object.insert(object.end(), sealed.begin(), sealed.end());
    }
  }
  void unlocate(const Hash& hash) {
    std::lock_guard lock(mu_);
    locations_.erase(hash);
  }
  // The behaviour of the n-th GET (counted from 1).
  void behave(std::function<Behaviour(uint64_t n, const Get&)> f) {
    std::lock_guard lock(mu_);
    behaviour_ = std::move(f);
  }
  void open_gate() {
    {
      std::lock_guard lock(mu_);
      gate_open_ = true;
    }
    cv_.notify_all();
  }
  // Ends every silent GET (with a failure) and every wait.
  void release() {
    {
      std::lock_guard lock(mu_);
      released_ = true;
    }
    cv_.notify_all();
  }

  std::vector<Get> gets() {
    std::lock_guard lock(mu_);
    return gets_;
  }
  uint64_t gets_of(const std::string& key, uint64_t offset, uint32_t len) {
    std::lock_guard lock(mu_);
    return static_cast<uint64_t>(std::count_if(gets_.begin(), gets_.end(), [&](const Get& g) {
      return g.key == key && g.offset == offset && g.len == len;
    }));
  }

  std::atomic<int> throw_in_locate{0}, throw_in_get{0};

  std::vector<Result<Location, std::string>> locate(const std::vector<opening::BlockRow>& rows) override {
    if (throw_in_locate.fetch_sub(1) > 0) throw std::runtime_error("locate blew up");
    std::lock_guard lock(mu_);
    std::vector<Result<Location, std::string>> out;
    for (const BlockRow& r : rows) {
      auto it = locations_.find(r.hash);
      if (it == locations_.end())
        out.emplace_back(Err(std::string("block not resident and no R2 credentials")));
      else
        out.emplace_back(it->second);
    }
    return out;
  }

  Result<Bytes, std::string> get(const std::string& key, uint64_t offset, uint32_t len) override {
    return get_timed(key, offset, len).bytes;
  }

  TimedGet get_timed(const std::string& key, uint64_t offset, uint32_t len) override {
    if (throw_in_get.fetch_sub(1) > 0) throw std::runtime_error("get blew up");
    size_t n;
    TimedGet out = answer(key, offset, len, n);
    std::lock_guard lock(mu_);
    gets_[n].answered = ++events_;
    return out;
  }

  std::chrono::nanoseconds silent_for() override {
    std::lock_guard lock(mu_);
    return now() - heard_at_;
  }

  // Hears from the store now (as a quiet drive does when a probe answers).
  void heard() {
    std::lock_guard lock(mu_);
    heard_at_ = now();
  }

  // Measures the store's silence on `clock` (empty: the steady clock) from now on, starting heard
  // from.
  void use_clock(platform::NanosClock clock) {
    std::lock_guard lock(mu_);
    clock_ = std::move(clock);
    heard_at_ = now();
  }

 private:
  // The GET as its behaviour says; `place` is its place in gets_.
  TimedGet answer(const std::string& key, uint64_t offset, uint32_t len, size_t& place) {
    const auto start = Clock::now();
    Behaviour b;
    {
      std::lock_guard lock(mu_);
      const bool repeat = std::any_of(gets_.begin(), gets_.end(), [&](const Get& g) {
        return g.key == key && g.offset == offset && g.len == len;
      });
      gets_.push_back(Get{key, offset, len, repeat, ++events_, 0});
      place = gets_.size() - 1;
      if (behaviour_) b = behaviour_(gets_.size(), gets_.back());
    }
    std::unique_lock lock(mu_);
    if (b.gated) cv_.wait(lock, [&] { return gate_open_ || released_; });
    if (b.silent) {
      cv_.wait(lock, [&] { return released_; });
      return TimedGet{Err(std::string("the connection was closed")), {}};
    }
    const auto flow_end = start + b.flowing;
    while (Clock::now() < flow_end && !released_) {
      heard_at_ = now();
      cv_.wait_for(lock, std::chrono::milliseconds(100));
    }
    cv_.wait_until(lock, Clock::now() + b.first_byte, [&] { return released_; });
    heard_at_ = now();
    if (b.fail) return TimedGet{Err(*b.fail), {}};
    auto it = objects_.find(key);
    if (it == objects_.end() || offset + len > it->second.size())
      return TimedGet{Err(std::string("404 NoSuchKey")), {}};
    const uint32_t n = len > b.short_by ? len - b.short_by : 0;
    Bytes out(it->second.begin() + static_cast<std::ptrdiff_t>(offset),
              it->second.begin() + static_cast<std::ptrdiff_t>(offset + n));
    GetTimes t;
    t.first_byte = Clock::now() - start;
    t.total = t.first_byte;
    return TimedGet{std::move(out), t};
  }

  // With mu_ held.
  Clock::time_point now() const {
    return clock_ ? Clock::time_point(std::chrono::nanoseconds(clock_())) : Clock::now();
  }

  std::mutex mu_;
  std::condition_variable cv_;
  platform::NanosClock clock_;  // empty: the steady clock
  std::map<std::string, Bytes> objects_;
  std::map<Hash, Location> locations_;
  std::function<Behaviour(uint64_t, const Get&)> behaviour_;
  std::vector<Get> gets_;
  uint64_t events_ = 0;
  Clock::time_point heard_at_ = Clock::now();
  bool released_ = false;
  bool gate_open_ = false;
};

// A drive cache in maps: the block map, blocks on disk and in the hot set, leases, and an index
// that can be made busy for admissions.
class MemoryCache : public DriveCache {
 public:
  opening::testing::FakeBlockMap index;  // guarded by mu

  // A file of `size` bytes cut into `block` bytes, none resident, all stored in object `key`;
  // `content` gives a block's plaintext (of the block's length) where plain_of would not do.
  void add_file(int64_t id, uint64_t size, uint32_t block, MemoryBackend& backend, const std::string& key,
                std::optional<double> movie_seconds = std::nullopt,
                const std::function<Bytes(const BlockRow&)>& content = {}) {
    std::lock_guard lock(mu);
    auto& f = index.add_file(id, size, block);
    f.movie_seconds = movie_seconds;
    if (content)
      for (const BlockRow& r : f.blocks) contents_[r.hash] = content(r);
    backend.put(key, f.blocks, content);
  }
  // The plaintext the block must open to.
  Bytes plain(const BlockRow& row) {
    std::lock_guard lock(mu);
    return plain_locked(row);
  }
  std::vector<BlockRow> rows(int64_t id) {
    std::lock_guard lock(mu);
    return index.files[id].blocks;
  }
  // Admissions without a waiting reader answer Busy while this is set.
  void set_busy(bool busy) {
    std::lock_guard lock(mu);
    busy_ = busy;
  }
  uint64_t writes_of(const Hash& h) {
    std::lock_guard lock(mu);
    return writes_[h];
  }
  bool on_disk(const Hash& h) {
    std::lock_guard lock(mu);
    return disk_.count(h) > 0;
  }
  std::vector<Hash> admitted_order() {
    std::lock_guard lock(mu);
    return order_;
  }
  size_t leases() {
    std::lock_guard lock(mu);
    return leases_.size();
  }
  std::atomic<int> throw_in_admit{0};
  // Prefetched bytes the next feed learns were trimmed unread.
  std::atomic<uint64_t> discarded{0};
  std::atomic<uint64_t> busy_answers{0};
  // Runs as an admission begins, with no lock held; set before the pool starts.
  std::function<void(const BlockRow&)> before_admit;
  // Runs as a landed block is opened, with no lock held; set before the pool starts.
  std::function<void(const Hash&)> on_open;

  std::string drive_folder() override { return "/drive"; }
  uint64_t readahead_reserve() override { return reserve; }
  std::optional<uint64_t> try_readahead_reserve() override { return reserve; }
  std::pair<uint64_t, uint64_t> take_discarded() override { return {discarded.exchange(0), reserve}; }
  IndexResult<void> with_index(const std::function<IndexResult<void>(opening::BlockMap&)>& plan) override {
    std::lock_guard lock(mu);
    return plan(index);
  }
  Result<std::unique_ptr<opening::BlockMap>, std::string> open_planner() override {
    return Err(std::string("held in memory"));
  }
  std::optional<Bytes> open_sealed(const Hash& hash, const Bytes& sealed) override {
    if (on_open) on_open(hash);
    return seal(sealed, hash);
  }

  Result<Mapped, std::string> map_range(int64_t file, uint64_t start, uint64_t end,
                                        std::optional<uint64_t> expected) override {
    std::lock_guard lock(mu);
    auto map = index.read_map(file, start, end);
    if (!map.ok()) return Err(map.error().display());
    Mapped out;
    out.map = std::move(map).value();
    if (!out.map) return out;
    out.map->generation = generation[file];
    if (expected && *expected != out.map->generation) {
      out.replaced = true;
      return out;
    }
    if (out.map->dir || out.map->blocks.empty()) return out;
    Bytes assembled;
    const uint64_t stop = std::min(out.map->size, end);
    bool all = true;
    for (const BlockRow& r : out.map->blocks) {
      auto it = hot_.find(r.hash);
      if (it == hot_.end() || it->second.size() != r.len) {
        all = false;
        break;
      }
      const uint64_t from = start > r.byte_offset ? start - r.byte_offset : 0;
      const uint64_t to = std::min<uint64_t>(r.len, stop - r.byte_offset);
      assembled.insert(assembled.end(), it->second.begin() + static_cast<std::ptrdiff_t>(from),
                       it->second.begin() + static_cast<std::ptrdiff_t>(to));
    }
    if (all) {
      out.hot = std::move(assembled);
    } else {
      for (const BlockRow& r : out.map->blocks) {
        out.leased.push_back(r.hash);
        leases_[r.hash] += 1;
      }
    }
    return out;
  }
  Result<uint64_t, std::string> end_pass(const std::vector<Hash>& leased, int64_t file) override {
    give_back(leased);
    std::lock_guard lock(mu);
    if (rewrites > 0) {
      --rewrites;
      generation[file] += 1;  // the file was saved again while the pass read it: new content
      for (const BlockRow& r : index.files[file].blocks) hot_.erase(r.hash);
    }
    return generation[file];
  }
  // Puts a copy in the hot set as it is, whatever its length.
  void put_hot(const Hash& hash, Bytes plain) {
    std::lock_guard lock(mu);
    hot_[hash] = std::move(plain);
  }
  int rewrites = 0;  // guarded by mu: passes that find their file rewritten
  void give_back(const std::vector<Hash>& leased) override {
    std::lock_guard lock(mu);
    for (const Hash& h : leased)
      if (--leases_[h] == 0) leases_.erase(h);
  }
  Result<std::optional<BlockRow>, std::string> block_at(int64_t file, uint64_t offset) override {
    std::lock_guard lock(mu);
    auto r = index.block_at(file, offset);
    if (!r.ok()) return Err(r.error().display());
    return std::move(r).value();
  }
  Result<Looked, std::string> look_up(const BlockRow& row) override {
    std::lock_guard lock(mu);
    Looked out;
    if (auto it = hot_.find(row.hash); it != hot_.end()) out.hot = std::make_shared<const Bytes>(it->second);
    out.have = disk_.count(row.hash) > 0;
    return out;
  }
  Result<std::optional<Bytes>, std::string> load(const BlockRow& row, bool have) override {
    if (!have) return std::optional<Bytes>{};
    std::lock_guard lock(mu);
    auto it = disk_.find(row.hash);
    if (it == disk_.end()) return std::optional<Bytes>{};
    return std::optional<Bytes>{it->second};
  }
  void loaded(const BlockRow& row, SharedPlain plain) override {
    std::lock_guard lock(mu);
    hot_[row.hash] = *plain;
  }
  bool kept_on_disk(const BlockRow& row) override { return on_disk(row.hash); }

  Result<SharedPlain, AdmitError> admit(const BlockRow& row, const Bytes& sealed, bool, bool reader_waits) override {
    if (throw_in_admit.fetch_sub(1) > 0) throw std::runtime_error("admit blew up");
    if (before_admit) before_admit(row);
    std::lock_guard lock(mu);
    Bytes plain = seal(sealed, row.hash);
    if (plain != plain_locked(row)) return Err(AdmitError{AdmitFault::Corrupt, "block " + pool::hex(row.hash) + " is corrupt"});
    hot_[row.hash] = plain;
    if (busy_) {
      if (reader_waits) return std::make_shared<const Bytes>(plain);  // served now, kept once the index lets go
      busy_answers += 1;
      return Err(AdmitError{AdmitFault::Busy, "database is locked"});
    }
    disk_[row.hash] = plain;
    writes_[row.hash] += 1;
    for (BlockRow& r : index.files[row.file_id].blocks)
      if (r.hash == row.hash) r.resident = true;
    order_.push_back(row.hash);
    return std::make_shared<const Bytes>(plain);
  }
  Result<SharedPlain, AdmitError> admit_warm(const BlockRow& row, const Bytes& sealed) override {
    return admit(row, sealed, true, false);
  }
  void let_go_folder() override {}
  void mark_wanted(const Hash&) override {}
  std::optional<std::string> begin_hold() override { return std::nullopt; }
  std::optional<std::string> end_hold() override { return std::nullopt; }

  std::mutex mu;
  std::map<int64_t, uint64_t> generation;  // guarded by mu
  uint64_t reserve = 1ull << 30;

 private:
  Bytes plain_locked(const BlockRow& row) {
    auto it = contents_.find(row.hash);
    return it == contents_.end() ? plain_of(row) : it->second;
  }

  std::map<Hash, Bytes> hot_, disk_, contents_;
  std::map<Hash, uint64_t> writes_;
  std::map<Hash, uint64_t> leases_;
  std::vector<Hash> order_;
  bool busy_ = false;
};

// Waits (bounded) for a pinned read's outcome: its bytes, or a failure naming the hang (the
// backend's gated GETs are let go then, so the read's threads can end).
inline Result<Bytes, std::string> read_outcome(std::future<Result<PinnedRead, std::string>>& f,
                                               MemoryBackend& backend, std::chrono::seconds bound) {
  if (f.wait_for(bound) != std::future_status::ready) {
    backend.release();
    return Err(std::string("the read did not finish"));
  }
  auto r = f.get();
  if (!r.ok()) return Err(r.error());
  if (auto* b = std::get_if<Bytes>(&r.value())) return *b;
  return Err(std::string("replaced"));
}

// Holds the clock of the pool's readers' waits still. A reader whose block has not begun to land
// gives up once the store has been silent for two seconds of that clock; a test whose store is
// gated until its readers have all come in would otherwise fail whenever the machine is too slow
// to bring them in within two real seconds.
inline void hold_waits(Pool& pool) {
  pool.core().wait_clock = [] { return int64_t{1'000'000'000}; };
}

// A pool over a drive held in memory, and the reads and looks the tests make of it.
struct Drive {
  std::shared_ptr<MemoryCache> cache = std::make_shared<MemoryCache>();
  std::shared_ptr<MemoryBackend> backend = std::make_shared<MemoryBackend>();
  std::shared_ptr<Pool> pool;
  std::shared_ptr<LockedPrefetcher> prefetcher = std::make_shared<LockedPrefetcher>(prefetch::PrefetchConfig{});

  ~Drive() { backend->release(); }

  void start(size_t workers = 32, size_t reserve = 2, const opening::OpeningConfig& config = {}) {
    auto made = Pool::with_config(cache, backend, workers, reserve, config);
    ASSERT_TRUE(made.ok());
    pool = std::move(made).value();
  }
  Bytes expected(int64_t file, uint64_t start, uint64_t end) {
    // Only the blocks the range touches are made: a reader walking a file a block at a time would
    // otherwise make the whole file's bytes for every read.
    Bytes out;
    for (const BlockRow& r : cache->rows(file)) {
      const uint64_t from = std::max(start, r.byte_offset), to = std::min(end, r.byte_offset + r.len);
      if (from >= to) continue;
      const Bytes p = cache->plain(r);
      out.insert(out.end(), p.begin() + static_cast<std::ptrdiff_t>(from - r.byte_offset),
                 p.begin() + static_cast<std::ptrdiff_t>(to - r.byte_offset));
    }
    return out;
  }
  Result<PinnedRead, std::string> read(int64_t file, uint64_t start, uint64_t end) {
    return pool->read_pinned(*prefetcher, file, start, end, false, 0);
  }
  // Starts a read on a thread of its own that keeps what it reads with alive, so that a read that
  // hangs fails the test instead of hanging it.
  std::future<Result<PinnedRead, std::string>> read_later(int64_t file, uint64_t start, uint64_t end) {
    auto done = std::make_shared<std::promise<Result<PinnedRead, std::string>>>();
    auto f = done->get_future();
    std::thread([done, pool = pool, prefetcher = prefetcher, file, start, end] {
      done->set_value(pool->read_pinned(*prefetcher, file, start, end, false, 0));
    }).detach();
    return f;
  }
  // Waits (bounded) for a read's outcome: its bytes, or a failure naming the hang.
  Result<Bytes, std::string> finished(std::future<Result<PinnedRead, std::string>>& f,
                                      std::chrono::seconds bound = std::chrono::seconds(120)) {
    return read_outcome(f, *backend, bound);
  }
  Result<Bytes, std::string> read_bounded(int64_t file, uint64_t start, uint64_t end,
                                          std::chrono::seconds bound = std::chrono::seconds(120)) {
    auto f = read_later(file, start, end);
    return finished(f, bound);
  }
  HedgeCount hedges(int64_t file) {
    std::lock_guard lock(pool->core().shared.mu);
    return pool->core().shared.state.hedge_counts[file];
  }

  // Runs `f` on the pool's shared state under its mutex.
  template <class F>
  auto with_shared(F f) {
    std::lock_guard lock(pool->core().shared.mu);
    return f(pool->core().shared.state);
  }
  // Waits (bounded) until `done` holds of the shared state; whether it did.
  template <class F>
  bool until_shared(F done, std::chrono::seconds bound = std::chrono::seconds(60)) {
    const auto stop = Clock::now() + bound;
    while (Clock::now() < stop) {
      if (with_shared(done)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
};

}  // namespace pelk::pool::testing
