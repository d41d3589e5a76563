// Serving one run: locate its blocks, read the leading back-to-back stretch with one ranged GET
// (hedged when slow), account for it, scan opening blocks for a movie duration, land the blocks.
#include <algorithm>
#include <cstdio>

#include "daemon/core/fetch/opening/movie.h"
#include "daemon/core/fetch/opening/read_trace.h"
#include "daemon/core/fetch/pool/hedged_get.h"
#include "daemon/core/fetch/pool/pool.h"
#include "platform/log.h"

namespace pelk::pool {
namespace {

constexpr uint64_t kMiB = 1'048'576;
constexpr size_t kLatencies = 64;
constexpr size_t kFetches = 256;

uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string fixed1(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// Puts requests back at the front of their lanes, the last first, so the lanes keep their order.
void requeue(Core& c, std::vector<Queued> requests, Lane lane, bool retried) {
  {
    std::lock_guard lock(c.shared.mu);
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
      if (retried) it->retried = true;
      c.shared.state.requeue_front(std::move(*it), lane);
    }
  }
  c.work_cv.notify_all();
}

std::string timing_text(Clock::duration took, const std::optional<GetTimes>& times) {
  std::string out = "ms=" + fixed1(ms(took));
  if (!times) return out;
  out += " ttfb_ms=" + fixed1(ms(times->first_byte)) + " total_ms=" + fixed1(ms(times->total)) +
         " resolve_ms=" + fixed1(ms(times->resolve));
  if (times->connect)
    out += " conn=new connect_ms=" + fixed1(ms(*times->connect));
  else
    out += " conn=pooled";
  return out;
}

// Looks for a movie duration in landed opening blocks of files planned without one.
void scan_durations(Core& c, const std::vector<Queued>& stretch, const std::vector<Bytes>& sealed) {
  for (size_t i = 0; i < stretch.size(); ++i) {
    const Queued& q = stretch[i];
    std::optional<Shared::Unsized> noted;
    {
      std::lock_guard lock(c.shared.mu);
      auto it = c.shared.state.unsized_heads.find(q.row.file_id);
      if (it != c.shared.state.unsized_heads.end() &&
          (q.row.byte_offset == 0 || (q.opening && q.row.end() > minus(it->second.size, kMiB))))
        noted = it->second;
    }
    if (!noted) continue;
    auto plain = c.cache->open_sealed(q.row.hash, sealed[i]);
    if (!plain) continue;
    auto seconds = opening::movie_seconds(*plain);
    if (!seconds) continue;
    {
      std::lock_guard lock(c.shared.mu);
      auto it = c.shared.state.unsized_heads.find(q.row.file_id);
      if (it == c.shared.state.unsized_heads.end() || it->second.version != noted->version) continue;
      c.shared.state.unsized_heads.erase(it);
    }
    const uint64_t tail_cap = c.link->budget().opening_tail;
    std::vector<BlockRow> rows;
    (void)c.with_planning([&](opening::BlockMap& index) -> IndexResult<void> {
      rows = head_rows(index, q.row.file_id, tail_cap, noted->size, "landing", *seconds, c.landing.head_seconds);
      return {};
    });
    bool queued;
    {
      std::lock_guard lock(c.shared.mu);
      queued = c.shared.state.queue_opening(rows, false);
    }
    if (queued) c.work_cv.notify_all();
  }
}

}  // namespace

void serve(Core& c, Slot& slot) {
  const Lane lane = slot.lane;
  std::vector<opening::BlockRow> rows;
  for (const Queued& q : slot.run) rows.push_back(q.row);
  auto located = c.backend->locate(rows);
  auto location = [&](size_t i) -> const Result<Location, std::string>* {
    return i < located.size() ? &located[i] : nullptr;
  };
  const std::string too_few = "the backend located fewer blocks than it was asked for";

  // Leading requests that could not be located end now.
  size_t first = 0;
  while (first < slot.run.size() && (!location(first) || !location(first)->ok())) {
    const std::string text = location(first) ? location(first)->error() : too_few;
    (void)finish(c, slot.run[first], lane, Outcome(Err(text)), false);
    ++first;
  }
  if (first == slot.run.size()) {
    slot.run.clear();
    return;
  }
  size_t end = first + 1;
  while (end < slot.run.size() && location(end) && location(end)->ok()) {
    const Location& prev = location(end - 1)->value();
    const Location& here = location(end)->value();
    if (here.key != prev.key || here.offset != prev.offset + prev.sealed_len) break;
    ++end;
  }
  std::vector<Queued> stretch(slot.run.begin() + static_cast<std::ptrdiff_t>(first),
                              slot.run.begin() + static_cast<std::ptrdiff_t>(end));
  std::vector<Location> places;
  for (size_t i = first; i < end; ++i) places.push_back(location(i)->value());
  if (end < slot.run.size())
    requeue(c, std::vector<Queued>(slot.run.begin() + static_cast<std::ptrdiff_t>(end), slot.run.end()), lane, false);
  slot.run = stretch;

  const std::string& key = places.front().key;
  const uint64_t offset = places.front().offset;
  uint64_t sealed_sum = 0;
  uint32_t plain_sum = 0;
  for (size_t i = 0; i < stretch.size(); ++i) {
    sealed_sum += places[i].sealed_len;
    plain_sum += stretch[i].row.len;
  }
  const int64_t file = stretch.front().row.file_id;
  const uint32_t idx = stretch.front().row.idx;
  const auto start = Clock::now();
  auto channel = std::make_shared<GetChannel>();
  if (!hedged_get(c.backend, channel, key, offset, static_cast<uint32_t>(sealed_sum), false))
    throw std::runtime_error("spawn a GET thread");
  int outstanding = 1;
  bool hedged = false;
  std::optional<TimedGet> answer;
  bool from_hedge = false;
  while (!answer) {
    bool closed = false;
    std::optional<GetAnswer> got;
    if (!hedged) {
      Clock::duration delay;
      {
        std::lock_guard lock(c.shared.mu);
        delay = c.shared.state.hedge_after_for(stretch);
      }
      const auto left = delay - (Clock::now() - start);
      got = channel->receive_for(std::max<Clock::duration>(left, std::chrono::milliseconds(20)), closed);
    } else {
      got = channel->receive(closed);
    }
    if (got) {
      if (got->got.bytes.ok() || --outstanding == 0) {
        from_hedge = got->is_hedge;
        answer = std::move(got->got);
      }
      continue;
    }
    if (closed) {
      answer = TimedGet{Err(std::string("fetch thread vanished")), {}};
      break;
    }
    if (hedged) continue;
    HedgeVerdict v;
    const auto now = Clock::now();
    {
      std::lock_guard lock(c.shared.mu);
      v = c.shared.state.decide_hedge(stretch, lane, start, now);
    }
    if (v.fire) {
      opening::trace_line("hedge fired file=" + std::to_string(file) + " idx=" + std::to_string(idx) +
                          " blocks=" + std::to_string(stretch.size()) + " after_ms=" + fixed1(ms(now - start)) +
                          " n=" + std::to_string(v.outstanding) + "/" + std::to_string(v.cap) +
                          " opening=" + (v.opening ? "true" : "false"));
      if (!hedged_get(c.backend, channel, key, offset, static_cast<uint32_t>(sealed_sum), true))
        throw std::runtime_error("spawn a GET thread");
      hedged = true;
      ++outstanding;
    } else if (v.spent_now) {
      opening::trace_line("hedge spent file=" + std::to_string(file) + " idx=" + std::to_string(idx) +
                          " fired=" + std::to_string(v.outstanding) + " cap=" + std::to_string(v.cap));
      log_line("pelkos-core: file " + std::to_string(file) + " has " + std::to_string(v.outstanding) + " of its " +
               std::to_string(v.cap) + " hedges outstanding; a slow GET a reader waits on (block " +
               std::to_string(idx) + ") goes unduplicated until one is earned back (one per 1s)");
    }
  }
  const auto took = Clock::now() - start;
  const bool ok = answer->bytes.ok();
  if (ok && from_hedge) {
    HedgeCount counts;
    {
      std::lock_guard lock(c.shared.mu);
      c.shared.state.hedges_won += 1;
      counts = c.shared.state.hedge_counts[file];
      counts.won += 1;
      c.shared.state.hedge_counts[file] = counts;
    }
    opening::trace_line("hedge won file=" + std::to_string(file) + " idx=" + std::to_string(idx) +
                        " ms=" + fixed1(ms(took)) + " won=" + std::to_string(counts.won) + "/" +
                        std::to_string(counts.fired));
  }
  opening::trace_line(std::string("get class=") + lane_name(lane) + " file=" + std::to_string(file) +
                      " idx=" + std::to_string(idx) + " blocks=" + std::to_string(stretch.size()) +
                      " bytes=" + std::to_string(plain_sum) + " key=" + key + " at=" + std::to_string(offset) + " " +
                      timing_text(took, answer->times));
  std::optional<link::LinkClass> changed;
  {
    std::lock_guard lock(c.shared.mu);
    Shared& s = c.shared.state;
    s.latencies.push_back(took);
    while (s.latencies.size() > kLatencies) s.latencies.pop_front();
    s.fetches.push_back(Fetched{took, plain_sum, lane});
    while (s.fetches.size() > kFetches) s.fetches.pop_front();
    if (ok) {
      const bool busy = !s.queue(Lane::Demand).empty() || !s.queue(Lane::Pinned).empty() ||
                        !s.queue(Lane::Speculative).empty();
      changed = c.link->landed(plain_sum, s.running, busy, Clock::now());
      if (changed) s.link_cap = c.link->budget().in_flight;
    }
  }
  if (ok) {
    if (auto line = c.link->announce(changed ? *changed : c.link->link_class())) log_line("pelkos-core: " + *line);
  }

  std::string failure;
  if (!ok) {
    failure = answer->bytes.error();
  } else if (answer->bytes.value().size() != sealed_sum) {
    failure = std::to_string(answer->bytes.value().size()) + " bytes where " + std::to_string(sealed_sum) +
              " were asked for";
  }
  if (!failure.empty()) {
    if (stretch.size() == 1) {
      (void)finish(c, stretch.front(), lane, Outcome(Err(failure)), false);
    } else {
      log_line("pelkos-core: a ranged GET of " + std::to_string(stretch.size()) + " blocks at " + key + "+" +
               std::to_string(offset) + " failed (" + failure + "); retrying each block alone");
      requeue(c, stretch, lane, true);
    }
    slot.run.clear();
    return;
  }
  const Bytes& all = answer->bytes.value();
  std::vector<Bytes> sealed;
  uint64_t at = 0;
  for (const Location& p : places) {
    sealed.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                        all.begin() + static_cast<std::ptrdiff_t>(at + p.sealed_len));
    at += p.sealed_len;
  }
  scan_durations(c, stretch, sealed);
  {
    std::lock_guard lock(c.shared.mu);
    Shared& s = c.shared.state;
    for (size_t i = 0; i < stretch.size(); ++i) {
      if (auto it = s.tickets.find(stretch[i].ticket); it != s.tickets.end()) it->second.fetching = true;
      s.landed.push_back(Landed{std::move(sealed[i]), stretch[i], lane, {}, {}, false});
    }
    (void)s.release_head();
  }
  slot.run.clear();
  c.work_cv.notify_all();
}

}  // namespace pelk::pool
