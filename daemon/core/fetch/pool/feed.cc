// Feeding the read-ahead planner, queuing its plans, and warming blocks on the warm lane.
#include <algorithm>

#include "daemon/core/fetch/opening/opening_range.h"
#include "daemon/core/fetch/pool/pool.h"
#include "platform/log.h"

namespace pelk::pool {
namespace {

constexpr uint64_t kWarnFloor = 16'777'216;
constexpr uint64_t kOpeningHead = 8'388'608;

// Saturates instead of wrapping, so a warning threshold cannot fall back to a small number.
uint64_t doubled(uint64_t v) { return v > UINT64_MAX / 2 ? UINT64_MAX : v * 2; }

}  // namespace

// Takes one read into account and plans what to fetch next. The read is recorded in every case,
// but planning is skipped while the reader stays inside a stretch found to need nothing. An index
// error returns before anything is queued.
IndexResult<void> Pool::feed(LockedPrefetcher& locked, int64_t file, uint64_t offset, uint32_t length,
                             Clock::duration waited, uint64_t version, bool opened_now) {
  const auto now = Clock::now();
  std::optional<std::string> starving;
  {
    std::lock_guard lock(starvation_mu_);
    starving = starvation_.observe(waited, now, core_->link->link_class());
  }
  if (starving) log_line("pelkos-core: " + *starving);
  const auto [discarded, reserve] = core_->cache->take_discarded();
  reserve_.store(reserve, std::memory_order_relaxed);

  // Held to the end of the function, so observing the read, planning and queuing for this
  // prefetcher are one step; a second read cannot queue an older plan over a newer one.
  std::lock_guard plan_lock(locked.mu);
  prefetch::Prefetcher& p = locked.prefetcher;
  const link::Budget budget = core_->link->budget();
  p.set_cap(budget.readahead);
  p.observe_request(file, offset, length, waited != Clock::duration{0}, now);
  for (const Fetched& f : take_fetches()) p.fetch_done(f.took, f.bytes);
  if (discarded > 0) {
    p.reserve_short();
    std::lock_guard lock(trimmed_mu_);
    trimmed_.total += discarded;
    // Warns at 16 MiB and then only once the total has doubled since the last warning: after one
    // at 20 MiB, the next comes at 40 MiB or more.
    if (trimmed_.total >= std::max(doubled(trimmed_.warned), kWarnFloor)) {
      trimmed_.warned = trimmed_.total;
      log_line("pelkos-core: read-ahead trim has discarded " + std::to_string(trimmed_.total >> 20) +
               " MB of prefetched blocks unread, against a read-ahead reserve of " + std::to_string(reserve >> 20) +
               " MB: the window is being planned deeper than the reserve holds, and every discarded block the "
               "reader does reach is fetched twice. Reads continue, at more network than they need");
    }
  }
  // The position to compare with the covered stretch: the front stream's end when it is on this
  // file, otherwise the end of this request, saturated so a huge offset cannot wrap.
  uint64_t end;
  if (!p.streams().empty() && p.streams().front().file == file)
    end = p.streams().front().end;
  else
    end = offset > UINT64_MAX - length ? UINT64_MAX : offset + length;
  {
    std::lock_guard lock(covered_mu_);
    // A wait or a discard forces a new plan even inside the stretch, as either shows that blocks
    // thought to be in hand may not be. The version check does the same for changed content.
    if (covered_.valid && covered_.file == file && covered_.version == version && covered_.from <= end &&
        end < covered_.until && discarded == 0 && waited == Clock::duration{0}) {
      plans_skipped_.fetch_add(1, std::memory_order_relaxed);
      return {};
    }
  }
  plans_.fetch_add(1, std::memory_order_relaxed);
  std::vector<BlockRow> rows;
  PELK_TRY(core_->with_planning([&](opening::BlockMap& index) -> IndexResult<void> {
    PELK_ASSIGN(rows, p.plan(index));
    if (opened_now) {
      PELK_ASSIGN(std::vector<BlockRow> opening, opening::opening_range(index, file, budget.opening_tail, 0, kOpeningHead));
      rows.insert(rows.end(), opening.begin(), opening.end());
    }
    std::lock_guard lock(covered_mu_);
    const auto& front = p.front_plan();
    // Only a plan with nothing to fetch, opening blocks included, proves a stretch covered.
    if (rows.empty() && front && front->file == file && front->until > front->from) {
      const uint64_t lo = front->from, hi = front->until;
      // Ends the stretch early so planning resumes before the reader reaches its edge. For 0 to 64
      // MiB with a last depth of 32 MiB, the margin is 16 MiB and reads ending below 48 MiB skip
      // planning. With `short_of_goal` there is no upper edge.
      uint64_t until = front->short_of_goal ? UINT64_MAX : hi - std::min((hi - lo) / 4, p.last_depth());
      uint64_t from = lo;
      if (covered_.valid && covered_.file == file && covered_.version == version) {
        // Coverage of the same file and version only widens; an earlier stretch is joined to the
        // new one.
        from = std::min(lo, covered_.from);
        until = std::max(until, covered_.until);
      }
      covered_ = Covered{true, file, version, from, until};
    } else {
      covered_ = Covered{};
    }
    return {};
  }));
  (void)speculate(rows);
  return {};
}

// Replaces the queued read-ahead with `rows`, as far as the reserve allows, and returns the rows
// it queued. Rows already in flight are left out of the result. An empty `rows` still clears what
// an earlier plan had queued.
std::vector<BlockRow> Pool::speculate(const std::vector<BlockRow>& rows) {
  if (auto now = core_->cache->try_readahead_reserve()) reserve_.store(*now, std::memory_order_relaxed);
  const uint64_t reserve = reserve_.load(std::memory_order_relaxed);
  // Takes a prefix, keeping plan order: with a reserve of 10 MiB and rows of 4, 4, 4 and 1 MiB,
  // the first two fit and the other 5 MiB are held back, though the last row alone would fit.
  size_t fit = 0;
  uint64_t sum = 0;
  while (fit < rows.size() && sum + rows[fit].len <= reserve) sum += rows[fit++].len;
  uint64_t held = 0;
  for (size_t i = fit; i < rows.size(); ++i) held += rows[i].len;
  if (held > 0) {
    std::lock_guard lock(held_back_mu_);
    held_back_.total += held;
    if (held_back_.total >= std::max(doubled(held_back_.warned), kWarnFloor)) {
      held_back_.warned = held_back_.total;
      log_line("pelkos-core: read-ahead held back " + std::to_string(held_back_.total >> 20) +
               " MB of planned blocks that a read-ahead reserve of " + std::to_string(reserve >> 10) +
               " KB cannot keep: fetched, they would be discarded as they landed and planned again on the next "
               "read. Reads continue with less read-ahead; a larger cache budget restores it");
    }
  }
  std::vector<BlockRow> queued;
  {
    std::lock_guard lock(core_->shared.mu);
    Shared& s = core_->shared.state;
    std::deque<Queued> old;
    // The lane is emptied first because entries may be pushed back onto it during the loop.
    // Demanded and pinned tickets move to their own lanes, opening entries stay, and the rest are
    // forgotten.
    old.swap(s.queue(Lane::Speculative));
    for (Queued& q : old) {
      auto t = s.tickets.find(q.ticket);
      if (t != s.tickets.end() && t->second.demanded)
        s.queue(Lane::Demand).push_back(std::move(q));
      else if (t != s.tickets.end() && t->second.pinned)
        s.queue(Lane::Pinned).push_back(std::move(q));
      else if (q.opening)
        s.queue(Lane::Speculative).push_back(std::move(q));
      else
        s.forget(q);
    }
    for (size_t i = 0; i < fit; ++i) {
      const BlockRow& r = rows[i];
      // Tried before the in-flight test, which would otherwise skip a block that can be lifted
      // from the warm lane.
      if (auto lifted = s.lift_warm(r)) {
        s.queue(Lane::Speculative).push_back(std::move(*lifted));
      } else if (s.inflight.count(r.hash)) {
        continue;
      } else {
        // Ticket, in-flight entry and queue entry are made under one hold, so no worker sees one
        // without the others.
        const uint64_t t = s.next_ticket++;
        s.tickets.emplace(t, Ticket{});
        s.inflight[r.hash] = t;
        s.queue(Lane::Speculative).push_back(Queued{t, r, false, false});
      }
      queued.push_back(r);
    }
  }
  if (!queued.empty()) core_->work_cv.notify_all();
  return queued;
}

// Queues every row that is not resident before waiting on the first, so blocks can be fetched side
// by side, then collects them in row order. Resident rows count neither as warmed nor as not
// warmed.
WarmOutcome Pool::warm(const std::vector<BlockRow>& rows, bool keep_first) {
  WarmOutcome out;
  const auto since = Clock::now();
  // Points into `rows`, which must stay unchanged until the call returns.
  std::vector<std::pair<uint64_t, const BlockRow*>> noted;
  {
    std::lock_guard lock(core_->shared.mu);
    Shared& s = core_->shared.state;
    s.warm_stopped = false;
    for (const BlockRow& r : rows) {
      if (r.resident) continue;
      const uint64_t t = s.join(r, Lane::Warm);
      s.tickets[t].waiters += 1;
      noted.emplace_back(t, &r);
    }
  }
  if (!noted.empty()) core_->work_cv.notify_all();
  for (size_t i = 0; i < noted.size(); ++i) {
    std::unique_lock lock(core_->shared.mu);
    auto got = wait(lock, noted[i].first, since);
    const BlockRow& row = *noted[i].second;
    if (got.ok()) {
      out.warmed_bytes += row.len;
      if (keep_first && row.byte_offset == 0) out.first_blocks.emplace_back(row, std::move(got->bytes));
      continue;
    }
    {
      std::lock_guard again(core_->shared.mu);
      for (size_t j = i + 1; j < noted.size(); ++j) core_->shared.state.abandon(noted[j].first);
      core_->shared.state.drop_warm();
    }
    out.failure = "block " + std::to_string(row.idx) + " of file " + std::to_string(row.file_id) + " at " +
                  std::to_string(row.byte_offset) + ": " + got.error();
    // Counts the failed block and all after it: a failure at index 2 of 5 gives 3, even if some
    // later ones had already landed.
    out.not_warmed = noted.size() - i;
    break;
  }
  return out;
}

}  // namespace pelk::pool
