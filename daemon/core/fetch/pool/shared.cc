/*
 * Does the bookkeeping for block fetches: a wanted block gets one ticket, found by its hash while
 * the fetch is in flight, and a request that waits in a lane. join and queue_opening make both,
 * and complete or fail ends the fetch and leaves the result in the ticket for its waiters to take.
 * A request that changes lanes keeps its ticket, so readers already waiting are not lost. The
 * inflight entry goes when the fetch ends, while a ticket with waiters stays until the last of
 * them has taken the result.
 */
#include "daemon/core/fetch/pool/shared.h"

#include <algorithm>
#include <stdexcept>

#include "platform/crypto.h"
#include "platform/log.h"

namespace pelk::pool {
namespace {

constexpr uint64_t kMiB = 1'048'576;

// Stops at zero instead of wrapping, so minus(3, 5) is 0. A byte or waiter count taken down too
// far therefore never turns into a huge number.
uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

void log_warm_stop(const Queued& r, const std::string& text) {
  log_line("pelkos-core: warming a browsed folder stopped at block " + hex(r.row.hash) + " of file " +
           std::to_string(r.row.file_id) + ": " + text +
           "; its other heads are not fetched ahead, and the next browse tries again");
}

}  // namespace

const char* lane_name(Lane lane) {
  switch (lane) {
    case Lane::Demand: return "Demand";
    case Lane::Pinned: return "Pinned";
    case Lane::Speculative: return "Speculative";
    case Lane::Warm: return "Warm";
  }
  return "Demand";
}

std::string hex(const Hash& hash) { return platform::to_hex(hash); }

Ticket* Shared::find(uint64_t ticket) {
  auto it = tickets.find(ticket);
  return it == tickets.end() ? nullptr : &it->second;
}

const Ticket* Shared::find(uint64_t ticket) const {
  auto it = tickets.find(ticket);
  return it == tickets.end() ? nullptr : &it->second;
}

// Overwrites any inflight entry for the hash, so callers first check that there is none. Numbers
// only go up, which lets complete and forget tell an old ticket from a newer one for the same
// block. Queueing the request is left to the caller.
uint64_t Shared::new_ticket(const BlockRow& row) {
  const uint64_t t = next_ticket++;
  tickets.emplace(t, Ticket{});
  inflight[row.hash] = t;
  return t;
}

// Searches the lane from the front. An empty result means the request is not in this lane; its
// ticket may still be live, for instance while the block is being fetched.
std::optional<Queued> Shared::unqueue(Lane l, uint64_t ticket) {
  auto& q = queue(l);
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (it->ticket == ticket) {
      Queued out = std::move(*it);
      q.erase(it);
      return out;
    }
  }
  return std::nullopt;
}

uint64_t Shared::join(const BlockRow& row, Lane l) {
  uint64_t t;
  if (auto it = inflight.find(row.hash); it != inflight.end()) {
    t = it->second;
  } else {
    t = new_ticket(row);
    queue(l).push_back(Queued{t, row, false, false});
  }
  Ticket* ticket = find(t);
  if (l == Lane::Demand) {
    // The flag is set even when no request is queued any more, so a fetch already running counts
    // as Demand in lane, admit_rank and requeue_front.
    if (ticket) ticket->demanded = true;
    for (Lane from : {Lane::Pinned, Lane::Speculative, Lane::Warm})
      while (auto q = unqueue(from, t)) queue(Lane::Demand).push_back(std::move(*q));
  } else if (l == Lane::Pinned) {
    // A request in the Speculative lane stays there on a Pinned join; the flag alone makes lane
    // answer Pinned for it.
    if (ticket) ticket->pinned = true;
    while (auto q = unqueue(Lane::Warm, t)) queue(Lane::Pinned).push_back(std::move(*q));
  }
  return t;
}

Lane Shared::lane(uint64_t ticket, Lane asked) const {
  const Ticket* t = find(ticket);
  if (!t) return asked;
  if (asked == Lane::Demand || t->demanded) return Lane::Demand;
  if (asked == Lane::Pinned || t->pinned) return Lane::Pinned;
  return asked;
}

// Each waiter calls this once, after the ticket has finished. An unfinished ticket yields an error
// and still loses a waiter.
Outcome Shared::take(uint64_t ticket) {
  auto it = tickets.find(ticket);
  if (it == tickets.end()) throw std::logic_error("a waiter holds its ticket");
  Ticket& t = it->second;
  t.waiters = minus(t.waiters, 1);
  auto to_outcome = [](auto&& state) -> Outcome {
    if (auto* b = std::get_if<Bytes>(&state)) return std::move(*b);
    if (auto* s = std::get_if<std::string>(&state)) return Err(std::move(*s));
    return Err(std::string("a waiter took a ticket that had not finished"));
  };
  // The last waiter moves the bytes out, and does so before the erase because t refers into the
  // map entry. Earlier waiters get a full copy, since the state must survive for the others.
  if (t.waiters == 0) {
    Outcome out = to_outcome(std::move(t.state));
    tickets.erase(it);
    return out;
  }
  auto copy = t.state;
  return to_outcome(std::move(copy));
}

// A finished ticket goes through take so that the last waiter to leave also removes it. An
// unfinished one stays even with no waiters, and complete erases it when the fetch ends.
void Shared::abandon(uint64_t ticket) {
  Ticket* t = find(ticket);
  if (!t) return;
  if (t->finished) {
    (void)take(ticket);
    return;
  }
  t->waiters = minus(t->waiters, 1);
}

bool Shared::complete(uint64_t ticket, const Hash& hash, Outcome result, bool kept) {
  // The block may have been asked for again under a newer ticket, whose entry must survive the end
  // of this one.
  if (auto it = inflight.find(hash); it != inflight.end() && it->second == ticket) inflight.erase(it);
  Ticket* t = find(ticket);
  if (!t) return false;
  // Worked out before the result is moved into the ticket or the ticket is erased, as both would
  // destroy what it reads.
  const bool wanted = result.ok() && !kept && (t->demanded || t->pinned);
  if (t->waiters > 0) {
    if (result.ok())
      t->state = std::move(result).value();
    else
      t->state = std::move(result).error();
    t->finished = true;
  } else {
    tickets.erase(ticket);
  }
  return wanted;
}

bool Shared::fail(const Queued& request, Lane l, const std::string& text) {
  const Ticket* t = find(request.ticket);
  // A second failure of the same request stops here, so its bytes come off the counts once.
  if (!t || t->finished) return false;
  inflight_bytes = minus(inflight_bytes, request.row.len);
  if (l == Lane::Pinned) pinned_bytes = minus(pinned_bytes, request.row.len);
  // The first Warm failure is logged and sets the flag; later ones stay silent while it is set.
  // Ending the ticket then comes before release_head, because a held head may be waiting for this
  // very block.
  if (l == Lane::Warm) {
    if (!warm_stopped) log_warm_stop(request, text);
    warm_stopped = true;
  }
  (void)complete(request.ticket, request.row.hash, Err(text), false);
  (void)release_head();
  return true;
}

// Expects a request already taken out of its lane. With waiters it goes to the back of Warm as a
// plain request under the same ticket, and without them the ticket and its inflight entry go.
void Shared::forget(const Queued& request) {
  Ticket* t = find(request.ticket);
  if (t && t->waiters > 0) {
    t->opening.reset();
    Queued again = request;
    again.opening = false;
    queue(Lane::Warm).push_back(std::move(again));
    return;
  }
  tickets.erase(request.ticket);
  if (auto it = inflight.find(request.row.hash); it != inflight.end() && it->second == request.ticket)
    inflight.erase(it);
}

std::optional<Queued> Shared::lift_warm(const BlockRow& row) {
  if (queue(Lane::Warm).empty()) return std::nullopt;
  auto it = inflight.find(row.hash);
  if (it == inflight.end()) return std::nullopt;
  return unqueue(Lane::Warm, it->second);
}

void Shared::drop_warm() {
  std::deque<Queued> old;
  // The lane is emptied first because the loop appends the surviving requests to the same lane, in
  // their old order.
  old.swap(queue(Lane::Warm));
  for (Queued& q : old) {
    const Ticket* t = find(q.ticket);
    if (t && (t->waiters > 0 || t->demanded || t->pinned))
      queue(Lane::Warm).push_back(std::move(q));
    else
      forget(q);
  }
}

// With replace, the Speculative lane is cleared out before the new rows go in, and the rows keep
// the caller's order. Without it, the rows join behind the openings already queued.
bool Shared::queue_opening(const std::vector<BlockRow>& rows, bool replace) {
  if (replace) {
    held.clear();
    std::deque<Queued> old;
    old.swap(queue(Lane::Speculative));
    for (Queued& q : old) {
      const Ticket* t = find(q.ticket);
      if (t && t->demanded)
        queue(Lane::Demand).push_back(std::move(q));
      else if (t && t->pinned)
        queue(Lane::Pinned).push_back(std::move(q));
      else
        forget(q);
    }
  }
  // A row passes if its block is not in flight or its request still waits in Warm. Blocks being
  // fetched or queued in another lane are left where they are.
  std::vector<BlockRow> kept;
  for (const BlockRow& r : rows) {
    auto it = inflight.find(r.hash);
    if (it == inflight.end()) {
      kept.push_back(r);
      continue;
    }
    const auto& warm = queue(Lane::Warm);
    if (std::any_of(warm.begin(), warm.end(), [&](const Queued& q) { return q.ticket == it->second; }))
      kept.push_back(r);
  }
  if (!replace)
    std::stable_sort(kept.begin(), kept.end(), [](const BlockRow& a, const BlockRow& b) {
      return a.file_id != b.file_id ? a.file_id < b.file_id : a.byte_offset < b.byte_offset;
    });
  auto& spec = queue(Lane::Speculative);
  // New rows go in after the opening requests at the head of the lane and before plain read-ahead.
  // With two opening requests followed by one plain one, p is 2.
  size_t p = 0;
  while (p < spec.size() && spec[p].opening) ++p;
  for (const BlockRow& r : kept) {
    uint64_t t;
    if (auto lifted = lift_warm(r)) {
      t = lifted->ticket;
    } else if (inflight.count(r.hash)) {
      // Reached when rows names the same block twice: the first copy has just made the ticket.
      continue;
    } else {
      t = new_ticket(r);
    }
    if (Ticket* ticket = find(t)) ticket->opening = r.file_id;
    spec.insert(spec.begin() + static_cast<std::ptrdiff_t>(p), Queued{t, r, true, false});
    ++p;
  }
  return !kept.empty();
}

// A first frame holds its head back while its hash is in flight under a ticket that is not yet
// fetching. Ready heads are gathered first and queued after the loop, so the rows of one cannot
// affect the check of another.
bool Shared::release_head() {
  std::vector<std::vector<BlockRow>> ready;
  for (auto it = held.begin(); it != held.end();) {
    bool landed_all = std::all_of(it->second.first_frames.begin(), it->second.first_frames.end(), [&](const Hash& h) {
      auto in = inflight.find(h);
      if (in == inflight.end()) return true;
      const Ticket* t = find(in->second);
      return t == nullptr || t->fetching;
    });
    if (landed_all) {
      ready.push_back(std::move(it->second.rows));
      it = held.erase(it);
    } else {
      ++it;
    }
  }
  bool queued = false;
  // queue_opening stands on the left of the || so that it runs for every ready head, even once
  // queued is true.
  for (const auto& rows : ready) queued = queue_opening(rows, false) || queued;
  return queued;
}

Clock::duration Shared::hedge_after_for(const std::vector<Queued>& run) const {
  if (config.hedge_opening_ms &&
      std::any_of(run.begin(), run.end(), [](const Queued& q) { return q.opening; }))
    return std::chrono::milliseconds(*config.hedge_opening_ms);
  std::vector<Clock::duration> sorted(latencies.begin(), latencies.end());
  std::sort(sorted.begin(), sorted.end());
  Clock::duration p75{0};
  // The index stays below the size: 4 samples give index 3, 2 give 1 and 1 gives 0. With no
  // samples the floor decides.
  if (!sorted.empty()) p75 = sorted[3 * sorted.size() / 4];
  return std::max(p75, hedge_floor);
}

int Shared::admit_rank(const Landed& l) const {
  bool urgent = l.lane == Lane::Demand;
  if (const Ticket* t = find(l.request.ticket)) urgent = urgent || t->demanded || t->urgent;
  // For a head in unsized_heads, a block that ends in the last MiB is needed at once. With a size
  // of 10 MiB, a block ending at 10 MiB ranks 0 and one ending at 4 MiB ranks 1.
  if (l.request.opening) {
    if (auto it = unsized_heads.find(l.request.row.file_id); it != unsized_heads.end())
      urgent = urgent || l.request.row.end() > minus(it->second.size, kMiB);
  }
  if (urgent) return 0;
  return l.request.opening ? 1 : 2;
}

void Shared::requeue_front(Queued request, Lane run_lane) {
  Lane to;
  inflight_bytes = minus(inflight_bytes, request.row.len);
  if (run_lane == Lane::Pinned) {
    pinned_bytes = minus(pinned_bytes, request.row.len);
    const Ticket* t = find(request.ticket);
    to = t && t->demanded ? Lane::Demand : Lane::Pinned;
  } else {
    to = lane(request.ticket, run_lane);
  }
  // Since each request goes to the very front, a run put back one by one keeps its order if the
  // caller starts with its last request.
  queue(to).push_front(std::move(request));
}

HedgeVerdict Shared::decide_hedge(const std::vector<Queued>& stretch, Lane l, Clock::time_point start,
                                  Clock::time_point now) {
  HedgeVerdict v;
  if (stretch.empty()) return v;
  const bool due = now - start >= hedge_after_for(stretch);
  bool eligible = false;
  if (config.hedge_opening_ms &&
      std::any_of(stretch.begin(), stretch.end(), [](const Queued& q) { return q.opening; })) {
    eligible = true;
    v.cap = 64;
    v.opening = true;
  } else if (l == Lane::Demand) {
    eligible = true;
    v.cap = 16;
  } else if (std::any_of(stretch.begin(), stretch.end(), [&](const Queued& q) {
               const Ticket* t = find(q.ticket);
               return t && (t->demanded || t->urgent);
             })) {
    eligible = true;
    v.cap = 16;
  }
  const int64_t file = stretch.front().row.file_id;
  auto [it, made] = allowance.try_emplace(file, Allowance{0, now});
  Allowance& a = it->second;
  // With nothing outstanding the clock restarts, so quiet time earns no credit in advance.
  if (a.outstanding == 0) {
    a.since = now;
  } else if (now > a.since) {
    // Whole periods are paid back and the remainder carries over: with a period of 1 s, 1.7 s
    // earns one hedge and leaves 0.7 s towards the next. The check above keeps a negative span
    // from becoming a huge unsigned number.
    const auto earned = static_cast<uint64_t>((now - a.since) / earn_period);
    a.outstanding -= static_cast<uint32_t>(std::min<uint64_t>(earned, a.outstanding));
    if (a.outstanding == 0)
      a.since = now;
    else
      a.since += earn_period * static_cast<int64_t>(earned);
  }
  v.outstanding = a.outstanding;
  if (!due || !eligible) return v;
  // Both caps measure the same per-file count, so after 20 opening hedges a Demand stretch of that
  // file is refused until the count falls below 16.
  if (a.outstanding < v.cap) {
    hedge_counts[file].fired += 1;
    a.outstanding += 1;
    v.outstanding = a.outstanding;
    hedges_fired += 1;
    // A hedge that fires ends the spell, so the next refusal for this file is reported again.
    spent.erase(file);
    v.fire = true;
    return v;
  }
  if (spent.insert(file).second) {
    spent_reports += 1;
    v.spent_now = true;
  }
  return v;
}

}  // namespace pelk::pool
