/*
 * Turns block reads into last-used stamps in the index. Hits in the hot set append hashes to the
 * cache's own list, which moves in batches to a shared outbox that a detached thread writes
 * through its own index connection. Callers that need the stamps written now take both lists and
 * write them directly, putting them back if the write fails. Lists run oldest first, because later
 * hashes in a write get newer stamps. The outbox is guarded by its own mutex, the cache's list by
 * the cache lock.
 */
#include "daemon/core/cache/touches.h"

#include <thread>

#include "daemon/core/cache/busy.h"
#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/carried_index.h"
#include "daemon/core/index/index.h"
#include "daemon/core/index/turns.h"
#include "platform/log.h"

namespace pelk::cache {

namespace {

// Drops the oldest hashes of a list past its cap; answers how many went.
size_t cut_back(std::vector<Hash>& list) {
  if (list.size() <= kTouchesMax) return 0;
  // Cutting below the cap leaves room for 16,384 more touches before the next cut: a list of
  // 65,537 loses 16,385 and keeps 49,152.
  size_t n = list.size() - kTouchesKept;
  list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(n));
  return n;
}

}  // namespace

// A batch the drain thread has already taken is not counted, so 0 does not mean everything is
// written.
size_t TouchOutbox::waiting() {
  std::lock_guard<std::mutex> hold(mu);
  return list.size();
}

void TouchOutbox::drain(std::shared_ptr<TouchOutbox> outbox, std::string index_path) {
  auto idx = index::Index::open(index_path);
  if (!idx) {
    log_line("pelkos-core: cache: recency touches could not be written (" + idx.error().display() +
             "); they wait for the next flush");
    // The list is left untouched; with the flag cleared, the next hand-off can start a new writer.
    outbox->draining.store(false);
    return;
  }
  while (true) {
    std::vector<Hash> batch;
    {
      // The lock covers just the swap, so hand-offs can append while the batch is being written.
      std::lock_guard<std::mutex> hold(outbox->mu);
      batch.swap(outbox->list);
    }
    if (!batch.empty()) {
      // A batch that fails here is not put back.
      if (auto written = idx->touch(batch); !written) {
        log_line("pelkos-core: cache: " + std::to_string(batch.size()) + " recency touches could not be written (" +
                 written.error().display() + "); eviction order is blurrier for those blocks, nothing else");
      }
      continue;
    }
    // The flag must be cleared before the list is looked at again. A hand-off appends first and
    // then tests the flag, so one that still found it set has its hashes seen by the look below.
    outbox->draining.store(false);
    {
      std::lock_guard<std::mutex> hold(outbox->mu);
      if (outbox->list.empty()) break;
    }
    // Hashes arrived between the last look and clearing the flag: drain them unless another
    // thread has already taken the flag.
    if (outbox->draining.exchange(true)) break;
  }
}

Plain Cache::hot_get(const Hash& hash) {
  if (hot.empty()) return nullptr;
  Plain p = hot.get(hash);
  if (!p) return nullptr;
  // Repeated hits on one block add a single touch while it is last in the list: reads of a, a, b,
  // a record a, b, a.
  if (touches.empty() || touches.back() != hash) touch(hash);
  return p;
}

void Cache::set_hot_bytes(uint64_t new_limit) { hot.set_limit(new_limit); }

std::vector<Plain> Cache::idle_hot_blocks(std::chrono::steady_clock::time_point now) {
  if (hot.loose_bytes() == 0 || now - hot.last_used() < kHotIdle) return {};
  return hot.let_loose_go();
}

void Cache::touch(const Hash& hash) {
  touches.push_back(hash);
  retry_held(false);
  if (touches.size() >= kTouchHandOff) hand_off_touches();
}

void Cache::hand_off_touches() {
  {
    std::lock_guard<std::mutex> hold(outbox->mu);
    // Nothing to hand over and nothing waiting: no writer to start.
    if (touches.empty() && outbox->list.empty()) return;
    std::vector<Hash>& list = outbox->list;
    if (list.empty()) {
      list.swap(touches);
    } else {
      // Touches already waiting are older, so the new ones go behind them.
      list.insert(list.end(), touches.begin(), touches.end());
      touches.clear();
    }
    if (size_t n = cut_back(list)) {
      uint64_t total = outbox->dropped.fetch_add(n) + n;
      log_line("pelkos-core: cache: recency touches waited on their writer, so " + std::to_string(n) +
               " of the oldest were dropped (" + std::to_string(total) +
               " in all); eviction order is blurrier for those blocks, nothing else");
    }
  }
  if (outbox->draining.exchange(true)) return;
  try {
    // The thread gets its own share of the outbox and a copy of the path, so it never needs the
    // cache itself.
    std::thread(TouchOutbox::drain, outbox, index_path()).detach();
  } catch (const std::system_error& e) {
    // Without a thread the touches stay in the outbox for the next flush.
    outbox->draining.store(false);
    if (first_time("touch drain thread")) {
      log_line(std::string("pelkos-core: cache: the recency-touch writer could not be started (") + e.what() +
               "); touches wait for the next flush");
    }
  }
}

std::vector<Hash> Cache::take_touches() {
  std::vector<Hash> out;
  {
    std::lock_guard<std::mutex> hold(outbox->mu);
    // The outbox goes first because its touches were handed off before those still in the cache's
    // list.
    out.swap(outbox->list);
  }
  out.insert(out.end(), touches.begin(), touches.end());
  touches.clear();
  return out;
}

CacheResult<void> Cache::flush_touches() {
  std::vector<Hash> all = take_touches();
  if (all.empty()) return {};
  if (auto written = index.touch(all); !written) {
    // Taking the touches emptied the list, so this assignment overwrites nothing as long as the
    // caller holds the cache lock throughout.
    touches = std::move(all);
    return Err(carry_index(std::move(written).error()));
  }
  return {};
}

// The caller must not hold the cache lock, which is taken here briefly on either side of the
// write.
CacheResult<void> write_touches_unlocked(Cache& cache, index::Index& idx) {
  std::vector<Hash> all;
  {
    std::lock_guard<std::mutex> hold(cache.mu);
    all = cache.take_touches();
  }
  if (all.empty()) return {};
  auto written = index::with_write_wait(index::kDefaultWriteBudget, [&] { return idx.touch(all); });
  if (!written) {
    std::lock_guard<std::mutex> hold(cache.mu);
    // Readers may have recorded touches during the write, so these are added to the list instead
    // of replacing it.
    cache.touches.insert(cache.touches.end(), all.begin(), all.end());
    return Err(carry_index(std::move(written).error()));
  }
  return {};
}

CacheResult<int64_t> Cache::newest_use() {
  if (!touches.empty()) {
    auto flushed = index::with_write_wait(index::kShortWriteBudget, [&] { return flush_touches(); });
    if (flushed) {
      // The hold is over. Draining held admissions ends an episode too, but with none held
      // nothing else would, and the next hold would go unsaid.
      if (held.empty()) hold_said = false;
    } else {
      // A busy index is not a failure here: the answer then leaves out the touches still waiting.
      if (!index_busy(flushed.error())) return std::move(flushed).failure();
      say_hold_once(hold_said);
      if (size_t n = cut_back(touches)) {
        touches_dropped += n;
        log_line("pelkos-core: cache: the index's write lock has been held for a long time, so " + std::to_string(n) +
                 " of the oldest recency touches were dropped (" + std::to_string(touches_dropped) +
                 " in all); eviction order is blurrier for those blocks, nothing else");
      }
    }
  }
  auto newest = index.newest_use();
  if (!newest) return Err(carry_index(std::move(newest).error()));
  return *newest;
}

}  // namespace pelk::cache
