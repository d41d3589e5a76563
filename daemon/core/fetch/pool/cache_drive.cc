/*
 * Carries out the fetch pool's cache operations on the real Cache, holding its mutex for the
 * bookkeeping and releasing it before slow work such as disk reads, decryption of landed bytes in
 * open_sealed and the copying of hot blocks. A read goes through map_range, which either answers
 * from memory or takes leases that end_pass or give_back must return. Landed blocks come in
 * through admit or admit_warm, blocks read from disk through loaded. Errors from the cache and
 * index leave here as text, or as an AdmitError for admissions.
 */
#include "daemon/core/fetch/pool/cache_drive.h"

#include <cstring>

#include "daemon/core/cache/busy.h"
#include "daemon/core/cache/dropped_in_flight.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/fetch/pool/index_block_map.h"
#include "platform/buffer_shelf.h"

namespace pelk::pool {
namespace {

constexpr size_t kTouchHandOff = 256;

// A successful admission may carry a null pointer; it becomes an empty buffer here, which keeps
// the promise that SharedPlain is never null in an answer. Busy is tested before Corrupt, and
// whatever matches neither is Other, with the described text kept in every case.
Result<SharedPlain, AdmitError> admitted(cache::CacheResult<cache::Plain> r) {
  if (r.ok()) return r.value() ? SharedPlain(std::move(r).value()) : std::make_shared<const Bytes>();
  const cache::CacheError& e = r.error();
  if (cache::index_busy(e)) return Err(AdmitError{AdmitFault::Busy, e.described()});
  if (e.as<cache::CacheError::Corrupt>()) return Err(AdmitError{AdmitFault::Corrupt, e.described()});
  return Err(AdmitError{AdmitFault::Other, e.described()});
}

}  // namespace

// Root and key are copied once under the lock, which lets drive_folder, open_planner, open_sealed
// and begin_hold use them later without taking it.
CacheDrive::CacheDrive(std::shared_ptr<cache::Cache> cache) : cache_(std::move(cache)) {
  std::lock_guard lock(cache_->mu);
  root_ = cache_->root;
  key_ = cache_->key;
}

std::string CacheDrive::drive_folder() { return root_; }

uint64_t CacheDrive::readahead_reserve() {
  std::lock_guard lock(cache_->mu);
  return cache_->readahead_reserve;
}

std::optional<uint64_t> CacheDrive::try_readahead_reserve() {
  // Returns none rather than waiting, so a caller needs an earlier value to fall back on;
  // Pool::speculate uses the last reserve it stored.
  std::unique_lock lock(cache_->mu, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  return cache_->readahead_reserve;
}

std::pair<uint64_t, uint64_t> CacheDrive::take_discarded() {
  std::lock_guard lock(cache_->mu);
  const uint64_t discarded = cache_->speculative_dropped;
  // Read and reset under one hold, so bytes discarded by another thread are neither lost nor
  // reported twice.
  cache_->speculative_dropped = 0;
  return {discarded, cache_->readahead_reserve};
}

// The map handed to `plan` is valid only during the call. The cache lock is held throughout, so a
// slow plan holds up every operation here that needs it.
IndexResult<void> CacheDrive::with_index(const std::function<IndexResult<void>(opening::BlockMap&)>& plan) {
  std::lock_guard lock(cache_->mu);
  IndexBlockMap map(cache_->index);
  return plan(map);
}

Result<std::unique_ptr<opening::BlockMap>, std::string> CacheDrive::open_planner() {
  auto opened = index::Index::open(platform::join(root_, "index.sqlite"));
  if (!opened.ok()) return Err(opened.error().display());
  // The opened index moves into the map, so this second connection lives exactly as long as the
  // returned planner.
  return std::unique_ptr<opening::BlockMap>(std::make_unique<IndexBlockMap>(std::move(opened).value()));
}

std::optional<Bytes> CacheDrive::open_sealed(const Hash& hash, const Bytes& sealed) {
  auto plain = cipher::Cipher(key_).open(hash, sealed);
  if (!plain.ok()) return std::nullopt;
  return std::move(plain).value();
}

// Answers in one of four ways: no map for an unknown item, `replaced` for another version, a map
// alone for a folder or a range without blocks, or a map with either `hot` or `leased` filled.
// Leases are taken under the same hold as the map, leaving no gap in which a mapped block could go
// before it is leased.
Result<Mapped, std::string> CacheDrive::map_range(int64_t file, uint64_t start, uint64_t end,
                                                  std::optional<uint64_t> expected) {
  Mapped out;
  // The hot copies are taken under the lock, so they match the map; their bytes, which never
  // change once in the hot set, are copied out after it is released.
  std::vector<cache::Plain> hots;
  {
    std::lock_guard lock(cache_->mu);
    IndexBlockMap map(cache_->index);
    auto read = map.read_map(file, start, end);
    if (!read.ok()) return Err(read.error().display());
    out.map = std::move(read).value();
    if (!out.map) return out;
    if (expected && out.map->generation != *expected) {
      out.replaced = true;
      return out;
    }
    if (out.map->dir || out.map->blocks.empty()) return out;
    for (const BlockRow& r : out.map->blocks) {
      cache::Plain hot = cache_->hot_get(r.hash);
      // All or nothing: one block that is absent, or whose length differs from its row, ends the
      // hot path, since the offsets below rely on the row's length.
      if (!hot || hot->size() != r.len) break;
      hots.push_back(std::move(hot));
    }
    if (hots.size() != out.map->blocks.size()) {
      hots.clear();
      // Every block of the range is leased, including those found hot, and the caller owes one
      // release for each.
      for (const BlockRow& r : out.map->blocks) out.leased.push_back(r.hash);
      cache_->lease(out.leased);
      return out;
    }
  }
  const uint64_t stop = std::min(out.map->size, end);
  // The blocks cover the range without a gap, so every byte of the buffer is written.
  Bytes assembled = platform::take_buffer(stop > start ? stop - start : 0);
  size_t at = 0;
  for (size_t i = 0; i < hots.size(); ++i) {
    const BlockRow& r = out.map->blocks[i];
    const Bytes& hot = *hots[i];
    // Cuts the block to the requested range. With 100-byte blocks and a read from 150 to 230, the
    // block at 100 gives its bytes 50 to 100 and the block at 200 its bytes 0 to 30, 80 bytes in
    // all.
    const uint64_t from = start > r.byte_offset ? start - r.byte_offset : 0;
    const uint64_t to = std::min<uint64_t>(hot.size(), stop > r.byte_offset ? stop - r.byte_offset : 0);
    const size_t n = from < to ? std::min<size_t>(to - from, assembled.size() - at) : 0;
    if (n > 0) std::memcpy(assembled.data() + at, hot.data() + from, n);
    at += n;
  }
  assembled.resize(at);
  out.hot = std::move(assembled);
  return out;
}

Result<uint64_t, std::string> CacheDrive::end_pass(const std::vector<Hash>& leased, int64_t file) {
  std::lock_guard lock(cache_->mu);
  // Released before the version is read, so the leases are returned even when that read fails.
  cache_->unlease(leased);
  auto version = cache_->index.content_version(file);
  if (!version.ok()) return Err(version.error().display());
  return static_cast<uint64_t>(version.value());
}

void CacheDrive::give_back(const std::vector<Hash>& leased) {
  if (leased.empty()) return;
  std::lock_guard lock(cache_->mu);
  cache_->unlease(leased);
}

Result<std::optional<BlockRow>, std::string> CacheDrive::block_at(int64_t file, uint64_t offset) {
  std::lock_guard lock(cache_->mu);
  auto found = cache_->index.block_at(file, offset);
  if (!found.ok()) return Err(found.error().display());
  if (!found.value()) return std::optional<BlockRow>{};
  return std::optional<BlockRow>{*found.value()};
}

Result<Looked, std::string> CacheDrive::look_up(const BlockRow& row) {
  Looked out;
  std::lock_guard lock(cache_->mu);
  out.hot = cache_->hot_get(row.hash);  // shared, not copied: a hot copy never changes
  // On a hot hit `have` stays false because the index is not asked; callers must look at `hot`
  // first.
  if (out.hot) return out;
  auto have = cache_->index.have(row.hash);
  if (!have.ok()) return Err(have.error().display());
  out.have = have.value();
  return out;
}

Result<std::optional<Bytes>, std::string> CacheDrive::load(const BlockRow& row, bool have) {
  if (!have) return std::optional<Bytes>{};
  // The lambda limits the lock to building the loader; the disk read after it runs unlocked.
  cache::Loader loader = [&] {
    std::lock_guard lock(cache_->mu);
    return cache_->loader();
  }();
  auto loaded = loader.load(row, have);
  if (!loaded.ok()) return Err(loaded.error().described());
  return std::move(loaded).value();
}

void CacheDrive::loaded(const BlockRow& row, SharedPlain plain) {
  std::lock_guard lock(cache_->mu);
  cache_->touch(row.hash);
  cache_->retry_held(false);
  if (cache_->touches.size() >= kTouchHandOff) cache_->hand_off_touches();
  // Read from a disk, where it stays: loose in the hot set, which lets it go once reads stop.
  cache_->hot.put(row.hash, std::move(plain), true);
}

bool CacheDrive::kept_on_disk(const BlockRow& row) {
  std::lock_guard lock(cache_->mu);
  return cache_->stores.here(row.hash);
}

Result<SharedPlain, AdmitError> CacheDrive::admit(const BlockRow& row, const Bytes& sealed, bool speculative,
                                                  bool reader_waits) {
  // Noted under the lock and acted on after it is released, whether or not the admission
  // succeeded.
  bool owed = false;
  auto answer = [&] {
    std::lock_guard lock(cache_->mu);
    auto a = admitted(cache_->admit(row, sealed, speculative, reader_waits));
    owed = !cache_->dropped_in_flight.empty();
    return a;
  }();
  if (owed) cache::remove_dropped_in_flight(*cache_);
  return answer;
}

Result<SharedPlain, AdmitError> CacheDrive::admit_warm(const BlockRow& row, const Bytes& sealed) {
  bool owed = false;
  auto answer = [&] {
    std::lock_guard lock(cache_->mu);
    auto a = admitted(cache_->admit_warm(row, sealed));
    owed = !cache_->dropped_in_flight.empty();
    return a;
  }();
  if (owed) cache::remove_dropped_in_flight(*cache_);
  return answer;
}

void CacheDrive::let_go_folder() { cache_->let_go_folder(); }

void CacheDrive::mark_wanted(const Hash& hash) {
  std::lock_guard lock(cache_->mu);
  cache_->touches.push_back(hash);
  cache_->retry_held(false);
  if (cache_->touches.size() >= kTouchHandOff) cache_->hand_off_touches();
}

// None means the hold began. The folder lock is taken first and the cache mutex only tried, so a
// busy cache yields a reason instead of a wait with the folder locked.
std::optional<std::string> CacheDrive::begin_hold() {
  auto lock = cache::in_turn(root_, false);
  if (!lock.ok()) return "its lock could not be held (" + lock.error().text + ")";
  std::unique_lock cache_lock(cache_->mu, std::try_to_lock);
  if (!cache_lock.owns_lock()) return std::string("the cache was busy when the run began");
  cache_->keep_folder(std::move(lock).value());
  return std::nullopt;
}

std::optional<std::string> CacheDrive::end_hold() {
  std::optional<std::string> reason;
  {
    std::lock_guard lock(cache_->mu);
    // Must be asked before let_go_folder below, after which the answer would say nothing about the
    // run.
    if (!cache_->folder_kept()) reason = "the cache let it go mid-run, to evict, clear or wait out an install";
  }
  cache_->let_go_folder();
  return reason;
}

}  // namespace pelk::pool
