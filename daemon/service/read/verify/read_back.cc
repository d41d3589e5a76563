// The hourly read-back pass: every pinned block read back and checked, one batch per round. Blocks
// are given back only while the pass has shown that this store set answers for the drive (some
// block read back intact); otherwise settling declines and the pass is marked unverified.
#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "daemon/core/cache/cache.h"
#include "daemon/core/index/index.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "daemon/service/read/readiness/sweep.h"
#include "daemon/service/read/verify/verify.h"
#include "platform/text.h"

namespace pelk::verify {
namespace {

// Sorts a verdict by what it proves: Failed lets settle give the block back, Uncertain is handed
// to settle as such, and Unverified never reaches settle, because the caller leaves those blocks
// out.
cache::VerifyKind kind_of(cache::Verdict verdict) {
  switch (verdict) {
    case cache::Verdict::Intact: return cache::VerifyKind::Intact;
    case cache::Verdict::Missing:
    case cache::Verdict::WrongKey: return cache::VerifyKind::Failed;
    case cache::Verdict::Unreadable: return cache::VerifyKind::Uncertain;
    case cache::Verdict::DiskAway: return cache::VerifyKind::Unverified;
  }
  return cache::VerifyKind::Unverified;
}

// Must be called without sweep.lock, which it takes itself. The line is built under the lock and
// logged after it; a pass with no failed block, no damaged file and nothing unverified ends
// silently.
void finish_pass(service::Daemon& drive, readiness::Sweep& sweep, Clock::time_point now) {
  std::string line;
  {
    std::lock_guard<std::mutex> held(sweep.lock);
    const Clock::duration took = sweep.pass_started ? now - *sweep.pass_started : Clock::duration::zero();
    sweep.pass_started.reset();
    ++sweep.passes;
    sweep.last_pass_ended = now;
    sweep.published_unverified = sweep.pass_unverified;
    if (sweep.pass_failed != 0 || !sweep.damaged.empty() || sweep.pass_unverified) {
      line = "pelkos-daemon: " + drive.label + ": readiness pass " + std::to_string(sweep.passes) + ": " +
             std::to_string(sweep.pass_bytes >> 20) + " MB read back in " + platform::duration_text(took) + "; " +
             std::to_string(sweep.pass_failed) + " block(s) failed and were given back to the fetch path, " +
             std::to_string(sweep.damaged.size()) + " file(s) hold a failed block nothing can fetch again" +
             (sweep.pass_unverified ? "; some blocks could not be verified at all, so nothing was changed for them"
                                    : "");
    }
  }
  if (!line.empty()) service::say(line);
}

}  // namespace

bool read_back_step(service::Daemon& drive, Clock::time_point now) {
  readiness::Sweep& sweep = readiness::sweep_of(drive);
  bool start = false;
  {
    std::lock_guard<std::mutex> held(sweep.lock);
    // The hour runs from the end of the last pass, not from its start, so a long pass is not
    // followed at once by another.
    start = !sweep.pass_started && (!sweep.last_pass_ended || now - *sweep.last_pass_ended >= kPassEvery);
  }
  auto fail = [&](const std::string& error) {
    service::say("pelkos-daemon: " + drive.label + ": readiness sweep: " + error);
    return false;
  };
  if (start) {
    std::deque<int64_t> queue;
    {
      std::lock_guard<std::mutex> held(*drive.index_lock);
      auto pinned = drive.index->pinned_items();
      // An error here returns before the sweep is touched, so the next call tries the start again.
      if (!pinned.ok()) return fail(pinned.error().display());
      for (const index::PinnedItem& item : *pinned) {
        if (!item.dir) queue.push_back(item.id);
      }
    }
    std::lock_guard<std::mutex> held(sweep.lock);
    const std::set<int64_t> kept(queue.begin(), queue.end());
    // Files that are no longer pinned leave the damaged set, since no later batch would read them
    // and clear them.
    std::erase_if(sweep.damaged, [&](int64_t id) { return kept.count(id) == 0; });
    sweep.queue = std::move(queue);
    sweep.pass_bytes = 0;
    sweep.pass_failed = 0;
    sweep.pass_block = 0;
    sweep.intact = sweep.front_lost = sweep.front_unverified = sweep.pass_unverified = false;
    sweep.pass_started = now;
  }
  int64_t file = 0;
  uint32_t block = 0;
  bool intact = false;
  {
    std::unique_lock<std::mutex> held(sweep.lock);
    if (sweep.queue.empty()) {
      if (!sweep.pass_started) return true;
      // Reached when nothing is pinned. The lock must go first, because finish_pass locks the same
      // non-recursive mutex.
      held.unlock();
      finish_pass(drive, sweep, now);
      return true;
    }
    file = sweep.queue.front();
    block = sweep.pass_block;
    intact = sweep.intact;
  }
  std::vector<index::BlockRow> window;
  {
    std::lock_guard<std::mutex> held(*drive.index_lock);
    auto read = drive.index->blocks_from(file, block, kReadBackWindow);
    if (!read.ok()) return fail(read.error().display());
    window = std::move(read).value();
  }
  size_t taken = 0;
  uint64_t sum = 0;
  while (taken < window.size()) {
    if (window[taken].resident) sum += window[taken].len;
    ++taken;
    // Tested after adding, so one block is taken however large it is: lengths of 3 MiB give 3, 6,
    // 9 and stop after the third. Rows that are not resident add nothing but are still passed
    // over.
    if (sum >= kReadBackBytes) break;
  }
  // A file of 300 blocks ends in the window of 44 rows, once all are taken. One of exactly 256
  // ends with an empty window, which is why that counts as done.
  const bool file_done = window.empty() || (window.size() < kReadBackWindow && taken == window.size());
  cache::Loader loader = [&] {
    std::lock_guard<std::mutex> held(drive.cache->mu);
    return drive.cache->loader();
  }();
  std::vector<cache::Verification> checks;
  bool unverifiable = false;
  for (size_t i = 0; i < taken; ++i) {
    const index::BlockRow& row = window[i];
    if (!row.resident) continue;
    auto [verdict, warning] = loader.check(row);
    const cache::VerifyKind kind = kind_of(verdict);
    if (kind == cache::VerifyKind::Unverified) {
      unverifiable = true;
      continue;
    }
    checks.push_back({row.hash, row.len, kind, warning});
  }
  std::optional<cache::SettleReport> report;
  bool declined = false;
  if (!checks.empty()) {
    std::lock_guard<std::mutex> held(drive.cache->mu);
    auto settled = drive.cache->settle(checks, intact);
    // The queue and pass_block are still unchanged here, so the next round reads the same batch
    // again.
    if (!settled.ok()) return fail(settled.error().text());
    report = std::move(settled).value();
    declined = !report;
  }
  std::unique_lock<std::mutex> held(sweep.lock);
  if (unverifiable) sweep.front_unverified = true;
  sweep.pass_bytes += sum;
  // A declined batch changes no block, yet the pass moves on past it; the flag reaches
  // published_unverified when the pass ends.
  if (declined) {
    sweep.front_unverified = true;
    sweep.pass_unverified = true;
  } else if (report) {
    for (const auto& [hash, decision] : report->decisions) {
      if (decision == 0) sweep.intact = true;
      if (decision == 2) sweep.front_lost = true;
    }
    sweep.pass_failed += report->blocks_unclaimed;
  }
  if (!file_done) {
    // Not being done means that the window had rows, so taken is at least 1.
    sweep.pass_block = window[taken - 1].idx + 1;
    return true;
  }
  // The damaged set changes only when no block of the file was left unverified in any of its
  // batches. A file with one unverified block keeps its earlier standing, whether listed or not.
  if (!sweep.front_unverified) {
    if (sweep.front_lost) {
      sweep.damaged.insert(file);
    } else {
      sweep.damaged.erase(file);
    }
  }
  // The lock was released while the blocks were read, so the queue is tested again before the pop.
  if (!sweep.queue.empty()) sweep.queue.pop_front();
  sweep.pass_block = 0;
  sweep.front_lost = sweep.front_unverified = false;
  if (!sweep.queue.empty()) return true;
  held.unlock();
  finish_pass(drive, sweep, now);
  return true;
}

}  // namespace pelk::verify
