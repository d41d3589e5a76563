// The fetch workers and the admitter.
#include <algorithm>
#include <exception>
#include <map>

#include "daemon/core/fetch/opening/opening_range.h"
#include "daemon/core/fetch/pool/pool.h"
#include "daemon/core/fetch/pool/runs.h"
#include "platform/log.h"

namespace pelk::pool {
namespace {

constexpr uint64_t kHeadFloor = 8'388'608;
constexpr auto kBusyRetry = std::chrono::milliseconds(20);
constexpr auto kBusyLimit = std::chrono::seconds(300);
constexpr auto kBusySay = std::chrono::seconds(2);
constexpr auto kHoldRun = std::chrono::milliseconds(20);

// Subtraction that stops at zero. The counters here are unsigned, so 3 - 5 would otherwise wrap to
// a huge number and look like free slots or room.
uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

uint64_t run_bytes(const std::vector<Queued>& run) {
  uint64_t sum = 0;
  for (const Queued& q : run) sum += q.row.len;
  return sum;
}

// Workers and the admitter both sleep on work_cv, so all of them are woken: a single notify could
// reach a thread that has no use for the change.
void wake_all(Core& c) {
  c.work_cv.notify_all();
  c.landing_cv.notify_all();
}

// Takes a run for this worker when one may start; none otherwise. Called with the mutex held.
std::optional<Slot> take(Core& c, Shared& s, const WorkerLimits& limits, Clock::time_point now) {
  // A demand run starts whatever is in flight: it skips the ahead limit and the byte caps below,
  // though its own bytes still count against them for the other lanes. Its length is bounded by
  // the workers not yet running.
  if (!s.queue(Lane::Demand).empty()) {
    Slot slot;
    slot.lane = Lane::Demand;
    slot.run = take_run(s.queue(Lane::Demand), minus(c.workers, s.running), kUncapped);
    s.last_dispatch = now;
    s.running += 1;
    s.inflight_bytes += run_bytes(slot.run);
    return slot;
  }
  // From here on a run is ahead of demand, and a new one starts only while fewer than c.ahead of
  // them are going.
  if (s.running_ahead >= c.ahead) return std::nullopt;
  const uint64_t cap = std::min(s.link_cap, s.inflight_cap);
  uint64_t room = minus(cap, s.inflight_bytes);
  auto& spec = s.queue(Lane::Speculative);
  // Tells whether the front speculative block must let an opening go first: its file is held, or a
  // ticket for that file's opening is neither fetching nor finished. It reads spec.front(), so the
  // queue must not be empty.
  auto front_waits = [&] {
    if (!s.config.readahead_waits_for_opening || spec.front().opening) return false;
    const int64_t file = spec.front().row.file_id;
    if (s.held.count(file)) return true;
    return std::any_of(s.tickets.begin(), s.tickets.end(), [&](const auto& kv) {
      const Ticket& t = kv.second;
      return t.opening == file && !t.fetching && !t.finished;
    });
  };
  Lane lane;
  uint64_t slots;
  if (!spec.empty() && !front_waits()) {
    lane = Lane::Speculative;
    slots = c.ahead - s.running_ahead;
  } else if (!spec.empty() || !s.queue(Lane::Pinned).empty()) {
    // Speculative blocks that are only waiting pass the turn to the pinned lane, never to warm,
    // even when nothing is pinned; the empty queue is then caught below. The zero is a placeholder
    // that the pinned branch replaces.
    lane = Lane::Pinned;
    slots = 0;
  } else {
    // Warm runs start only while nothing but warm runs is going, so they never compete with a
    // reader's or a pin's run already under way.
    if (s.running != s.running_warm || s.warm_stopped) return std::nullopt;
    lane = Lane::Warm;
    slots = minus(limits.warm_slots, s.running);
  }
  if (lane == Lane::Pinned) {
    // Pins yield to reading. Within demand_window of the last demand or speculative dispatch they
    // get the busy slot count and at most half the cap, otherwise up to three quarters. With a 64
    // MiB cap and no goodput figure, g is 32 MiB and sets the limit either way; a goodput of 40
    // MiB allows 40 MiB when idle and 32 MiB when busy.
    const bool recent = s.last_dispatch && now - *s.last_dispatch < s.demand_window;
    slots = minus(recent ? limits.pin_slots_busy : limits.pin_slots_idle, s.running_pinned);
    uint64_t g;
    if (auto goodput = c.link->goodput())
      g = std::max<uint64_t>(static_cast<uint64_t>(*goodput), 16'777'216);
    else
      g = cap / 2;
    const uint64_t r = recent ? cap / 2 : cap - cap / 4;
    room = std::min(room, minus(std::min(g, r), s.pinned_bytes));
  }
  auto& queue = s.queue(lane);
  if (queue.empty() || slots == 0) return std::nullopt;
  const uint64_t front = queue.front().row.len;
  // A front block larger than the room left goes out only when nothing is in flight. Without that
  // exception a block bigger than the cap would never be fetched. The max(room, front) below then
  // gives the run a budget that covers it.
  if (room < front && s.inflight_bytes != 0) return std::nullopt;
  Slot slot;
  slot.lane = lane;
  slot.run = take_run(queue, slots, std::max(room, front));
  const uint64_t bytes = run_bytes(slot.run);
  s.running += 1;
  s.running_ahead += 1;
  s.inflight_bytes += bytes;
  if (lane == Lane::Warm) s.running_warm += 1;
  if (lane == Lane::Pinned) {
    s.running_pinned += 1;
    s.pinned_bytes += bytes;
  }
  // Pinned and warm runs leave last_dispatch alone; otherwise a pin would count itself as recent
  // reading and hold itself to the busy limits.
  if (lane == Lane::Speculative) s.last_dispatch = now;
  return slot;
}

// The end of a run; `panicked` when the worker is failing with an unexpected error.
void end_run(Core& c, Slot& slot, bool panicked) {
  {
    // Takes back the run counts that take added, lane by lane. The byte counts are not lowered
    // here, because finish gives them back block by block.
    std::lock_guard lock(c.shared.mu);
    Shared& s = c.shared.state;
    s.running = minus(s.running, 1);
    if (slot.lane != Lane::Demand) s.running_ahead = minus(s.running_ahead, 1);
    if (slot.lane == Lane::Pinned) s.running_pinned = minus(s.running_pinned, 1);
    if (slot.lane == Lane::Warm) s.running_warm = minus(s.running_warm, 1);
    if (panicked) {
      size_t failed = 0;
      for (const Queued& q : slot.run)
        if (s.fail(q, slot.lane, "the fetch worker carrying it panicked")) ++failed;
      log_line("pelkos-core: a fetch worker panicked carrying " + std::to_string(slot.blocks) + " blocks; " +
               std::to_string(failed) +
               " failed to whoever waited on them, and the pool goes on with one worker fewer");
    }
  }
  wake_all(c);
}

}  // namespace

IndexResult<void> Core::with_planning(const std::function<IndexResult<void>(opening::BlockMap&)>& plan) {
  {
    std::unique_lock lock(landing.mu);
    // A landing's index, when there is one, is planned against with landing.mu held throughout.
    // Otherwise the scope ends first, so the cache's index is entered without that mutex.
    if (landing.index) return plan(*landing.index);
  }
  return cache->with_index(plan);
}

void worker(std::shared_ptr<Core> core) {
  Core& c = *core;
  const WorkerLimits limits = worker_limits(c.ahead);
  for (;;) {
    Slot slot;
    try {
      std::unique_lock lock(c.shared.mu);
      std::optional<Slot> taken;
      for (;;) {
        // The flag is read only between runs, so a worker that has taken a run serves it before it
        // leaves.
        if (c.abandoned) return;
        if ((taken = take(c, c.shared.state, limits, Clock::now()))) break;
        c.work_cv.wait(lock);
      }
      slot = std::move(*taken);
      // Counted before serve gets the slot by reference, so that the panic line can tell the run's
      // original size.
      slot.blocks = slot.run.size();
    } catch (const std::exception& e) {
      log_line(std::string("pelkos-core: a fetch worker could not take a run: ") + e.what());
      continue;
    }
    try {
      serve(c, slot);
    } catch (...) {
      // The thread ends here: the run's open blocks fail, the pool goes on with one worker fewer.
      end_run(c, slot, true);
      return;
    }
    end_run(c, slot, false);
  }
}

Finished finish(Core& c, const Queued& request, Lane lane, const Outcome& result, bool may_defer) {
  bool kept, demanded;
  {
    // The flags are sampled under the lock, but the admission that depends on them runs without
    // it. A reader or a pin can still join the ticket meanwhile; the warm retry further down
    // covers that case.
    std::lock_guard lock(c.shared.mu);
    const auto it = c.shared.state.tickets.find(request.ticket);
    const bool t_demanded = it != c.shared.state.tickets.end() && it->second.demanded;
    const bool t_pinned = it != c.shared.state.tickets.end() && it->second.pinned;
    kept = lane == Lane::Demand || lane == Lane::Pinned || t_demanded || t_pinned;
    demanded = lane == Lane::Demand || t_demanded;
  }
  Outcome outcome = Err(std::string());
  SharedPlain plain;  // the admitted bytes, until they are copied for the ticket's waiters
  if (!result.ok()) {
    outcome = Err(result.error());
  } else {
    auto admitted = lane == Lane::Warm && !kept && !demanded
                        ? c.cache->admit_warm(request.row, result.value())
                        : c.cache->admit(request.row, result.value(), !kept, demanded);
    if (admitted.ok()) {
      plain = std::move(admitted).value();
    } else {
      AdmitError e = std::move(admitted).error();
      // Nothing is settled yet at this point: the ticket stays open and its bytes stay in
      // inflight_bytes, so the caller can queue the same block again. Once may_defer is false,
      // Busy falls through and becomes the ticket's error.
      if (e.fault == AdmitFault::Busy && may_defer) {
        c.cache->let_go_folder();
        return Finished::Busy;
      }
      // A first corrupt landing ends without completing the ticket. Its bytes leave the in-flight
      // counts, since take adds them again at the next dispatch, and the request goes to the front
      // of its queue. The retried mark makes a second failure final.
      if (e.fault == AdmitFault::Corrupt && !request.retried) {
        log_line("pelkos-core: block " + hex(request.row.hash) + " of file " + std::to_string(request.row.file_id) +
                 " at " + std::to_string(request.row.byte_offset) + " failed verification as it landed; fetching it once more");
        {
          std::lock_guard lock(c.shared.mu);
          Shared& s = c.shared.state;
          Lane to;
          if (auto it = s.tickets.find(request.ticket); it != s.tickets.end()) it->second.fetching = false;
          s.inflight_bytes = minus(s.inflight_bytes, request.row.len);
          if (lane == Lane::Pinned) {
            s.pinned_bytes = minus(s.pinned_bytes, request.row.len);
            auto it = s.tickets.find(request.ticket);
            to = it != s.tickets.end() && it->second.demanded ? Lane::Demand : Lane::Pinned;
          } else {
            to = s.lane(request.ticket, lane);
          }
          Queued again = request;
          again.retried = true;
          s.queue(to).push_front(std::move(again));
        }
        c.work_cv.notify_all();
        return Finished::Done;
      }
      if (e.fault == AdmitFault::Corrupt)
        log_line("pelkos-core: block " + hex(request.row.hash) + " of file " + std::to_string(request.row.file_id) +
                 " at " + std::to_string(request.row.byte_offset) + " failed verification on a retry; " + e.text +
                 ". A reader waiting on it gets the error, and a later read fetches it again");
      outcome = Err(e.text);
    }
  }
  bool wanted;
  {
    std::unique_lock lock(c.shared.mu);
    Shared& s = c.shared.state;
    // Read-ahead that no reader has joined yet needs no copy of its bytes: the ticket ends with
    // nobody to take them. A reader joins only under this lock, so the copy is made, without the
    // lock, whenever one has joined by the time the ticket completes.
    while (plain) {
      const auto it = s.tickets.find(request.ticket);
      if (it == s.tickets.end() || it->second.waiters == 0) {
        outcome = Bytes{};
        break;
      }
      lock.unlock();
      outcome = Bytes(*plain);
      plain.reset();
      lock.lock();
    }
    // A warm block can fail while a reader or a pin joins its ticket. The step is then run again:
    // the flags now make kept true, so a good result goes through admit instead of admit_warm, and
    // this branch is passed over. The lock is dropped first because finish takes it itself.
    if (!outcome.ok() && lane == Lane::Warm && !kept) {
      auto it = s.tickets.find(request.ticket);
      if (it != s.tickets.end() && (it->second.demanded || it->second.pinned)) {
        lock.unlock();
        return finish(c, request, Lane::Warm, result, may_defer);
      }
    }
    s.inflight_bytes = minus(s.inflight_bytes, request.row.len);
    if (lane == Lane::Pinned) s.pinned_bytes = minus(s.pinned_bytes, request.row.len);
    if (!outcome.ok() && lane == Lane::Warm) {
      // One failed block sets warm_stopped, which keeps take from starting further warm runs.
      // Blocks already on their way may fail too, but only the first is logged.
      if (!s.warm_stopped)
        log_line("pelkos-core: warming a browsed folder stopped at block " + hex(request.row.hash) + " of file " +
                 std::to_string(request.row.file_id) + ": " + outcome.error() +
                 "; its other heads are not fetched ahead, and the next browse tries again");
      s.warm_stopped = true;
    }
    wanted = s.complete(request.ticket, request.row.hash, std::move(outcome), kept);
    (void)s.release_head();
  }
  wake_all(c);
  if (wanted) c.cache->mark_wanted(request.row.hash);
  return Finished::Done;
}

namespace {

// The landed block to admit next: the lowest rank, first queued among equals, skipping blocks
// whose busy retry is not due. Called with the mutex held.
std::optional<Landed> pick(Shared& s, Clock::time_point now, std::optional<Clock::time_point>& next_due) {
  // The whole queue is scanned, so when no block is ready next_due holds the earliest retry time,
  // and the admitter knows how long it may sleep.
  next_due.reset();
  size_t best = s.landed.size();
  int best_rank = 3;
  for (size_t i = 0; i < s.landed.size(); ++i) {
    const Landed& l = s.landed[i];
    if (l.retry_at && *l.retry_at > now) {
      if (!next_due || *l.retry_at < *next_due) next_due = *l.retry_at;
      continue;
    }
    const int rank = s.admit_rank(l);
    if (rank < best_rank) {
      best_rank = rank;
      best = i;
    }
  }
  if (best == s.landed.size()) return std::nullopt;
  Landed out = std::move(s.landed[best]);
  // Erased in place rather than swapped with the last element, because the queue's order decides
  // between blocks of equal rank.
  s.landed.erase(s.landed.begin() + static_cast<std::ptrdiff_t>(best));
  return out;
}

// Admits one landed block; a block the index keeps busy goes back to the queue to be tried again
// in 20 ms, so the blocks behind it are not kept waiting.
void admit_one(Core& c, Landed landed) {
  const auto now = Clock::now();
  // The 300 s count from the first attempt; the deadline travels with the block through every
  // requeue.
  if (!landed.deadline) landed.deadline = now + kBusyLimit;
  const bool may_defer = now < *landed.deadline;
  Finished f;
  try {
    // The Outcome is built from sealed without moving it out, so the block is still whole if it
    // has to go back to the queue.
    f = finish(c, landed.request, landed.lane, Outcome(landed.sealed), may_defer);
  } catch (...) {
    {
      std::lock_guard lock(c.shared.mu);
      (void)c.shared.state.fail(landed.request, landed.lane, "writing it to the cache panicked");
    }
    wake_all(c);
    return;
  }
  if (f == Finished::Done) return;
  // The deadline is the first attempt plus 300 s, so this expression is the time since that
  // attempt: first tried at 0 s and tried again at 2 s, it gives 2 + 300 - 300 = 2 s, and the line
  // is written, once per block.
  if (!landed.said_waiting && now + kBusyLimit - *landed.deadline >= kBusySay) {
    landed.said_waiting = true;
    log_line("pelkos-core: block " + hex(landed.request.row.hash) + " of file " +
             std::to_string(landed.request.row.file_id) +
             " waits to be kept: another write holds the index (a landing's install); it is kept once that lets go");
  }
  landed.retry_at = now + kBusyRetry;
  {
    // No notify is needed: the admitter that called this picks again before it sleeps, and pick
    // then reports this retry time.
    std::lock_guard lock(c.shared.mu);
    c.shared.state.landed.push_back(std::move(landed));
  }
}

// What the admitter says about its holds of the block folder.
struct HoldReport {
  std::optional<std::string> last;
  bool degraded_said = false;
  uint64_t in_a_row = 0;
  uint64_t held_back = 0;
  std::map<std::string, Clock::time_point> said_at;

  void say(const std::string& line) {
    if (held_back > 0)
      log_line(line + " (" + std::to_string(held_back) + " changes of state held back since the last line)");
    else
      log_line(line);
    held_back = 0;
  }

  // Logs changes of state, not every run, and holds back a reason already told in the last 10 s.
  // Say a reason is told at 0 s and the recovery at 1 s. The same reason at 2 s and its end at 3 s
  // are only counted; if it returns at 11 s it is told again, with 2 changes held back.
  void report(const std::optional<std::string>& reason, Clock::time_point now) {
    if (!reason) {
      if (last) {
        if (degraded_said) {
          say("pelkos-core: the pin keeps the block folder for a run of admissions again, after " +
              std::to_string(in_a_row) + " runs without");
          degraded_said = false;
        } else {
          ++held_back;
        }
      }
      last.reset();
      in_a_row = 0;
      return;
    }
    if (last == reason) {
      ++in_a_row;
      return;
    }
    last = reason;
    in_a_row = 1;
    // Dropping reasons told 10 s ago or more lets them be told again and keeps the map from
    // growing.
    for (auto it = said_at.begin(); it != said_at.end();)
      it = now - it->second >= std::chrono::seconds(10) ? said_at.erase(it) : std::next(it);
    if (said_at.count(*reason)) {
      ++held_back;
      return;
    }
    say("pelkos-core: the pin is admitting one block per hold of the block folder, not a run of them: " + *reason +
        "; a pin beside a clear slows to a block a hold until that stops");
    said_at[*reason] = now;
    degraded_said = true;
  }
};

}  // namespace

void admitter(std::shared_ptr<Core> core) {
  Core& c = *core;
  HoldReport report;
  for (;;) {
    try {
      std::optional<Landed> first;
      {
        std::unique_lock lock(c.shared.mu);
        for (;;) {
          if (c.abandoned) return;
          std::optional<Clock::time_point> next_due;
          first = pick(c.shared.state, Clock::now(), next_due);
          if (first) break;
          if (next_due)
            c.work_cv.wait_until(lock, *next_due);
          else
            c.work_cv.wait(lock);
        }
      }
      const auto began = Clock::now();
      // With a reason, one block is admitted and end_hold is not called. Without one, more landed
      // blocks are admitted under the same hold until 20 ms have passed or none is ready. The
      // clock is read between blocks, so the last may run past the limit.
      std::optional<std::string> reason = c.cache->begin_hold();
      admit_one(c, std::move(*first));
      if (!reason) {
        while (Clock::now() - began < kHoldRun) {
          std::optional<Landed> next;
          {
            std::lock_guard lock(c.shared.mu);
            std::optional<Clock::time_point> next_due;
            next = pick(c.shared.state, Clock::now(), next_due);
          }
          if (!next) break;
          admit_one(c, std::move(*next));
        }
        if (auto lost = c.cache->end_hold()) reason = lost;
      }
      report.report(reason, Clock::now());
    } catch (const std::exception& e) {
      // Unlike a worker whose serve throws, the admitter carries on with its loop after an
      // exception, so blocks that land later are still admitted.
      log_line(std::string("pelkos-core: the admitter recovered from an unexpected failure: ") + e.what());
    } catch (...) {
      log_line("pelkos-core: the admitter recovered from an unexpected failure");
    }
  }
}

std::vector<BlockRow> head_rows(opening::BlockMap& index, int64_t file, uint64_t tail_cap, uint64_t size,
                                std::string_view via, double seconds, double head_seconds) {
  const uint64_t head = opening::head_to(file, size, seconds, head_seconds, via);
  // An empty list means that the head fits in the first 8,388,608 bytes or that planning failed. A
  // failure is logged and not passed on, so the caller simply goes without the extra rows. With a
  // head of 20,000,000, the range asked for starts at 8,388,608 and ends at 20,000,000.
  if (head <= kHeadFloor) return {};
  auto rows = opening::opening_range(index, file, tail_cap, kHeadFloor, head);
  if (!rows.ok()) {
    log_line("pelkos-core: file " + std::to_string(file) + "'s opening stays at 8 MB: its head past that could not be planned (" +
             rows.error().display() + ")");
    return {};
  }
  return std::move(rows).value();
}

}  // namespace pelk::pool
