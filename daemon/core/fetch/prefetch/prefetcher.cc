/*
 * Sorts read requests into streams and turns those streams into a list of blocks to fetch next.
 * observe_request matches a request to a stream, moves that stream to the front and adjusts the
 * shared window and the request rate. fetch_done supplies the latency, set_cap and reserve_short
 * hold the window down, and plan combines all of these into a depth for each stream. The front of
 * streams_ is the latest reader, and several rules below depend on that order.
 */
#include "daemon/core/fetch/prefetch/prefetcher.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "platform/log.h"

namespace pelk::prefetch {
namespace {

constexpr uint64_t kNear = 4'194'304;        // a request this close to a stream's end continues it
constexpr uint64_t kStrideReach = 134'217'728;  // the furthest a second request may skip
constexpr size_t kStreams = 8;

uint64_t sat_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t sat_sub(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }
uint64_t sat_mul(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
// Bytes as a whole count, saturating.
uint64_t to_bytes(double v) {
  // Written this way round so that NaN also gives 0. The next test is needed because converting a
  // double too large for uint64_t is undefined.
  if (!(v > 0)) return 0;
  if (v >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<uint64_t>(v);
}

}  // namespace

PrefetchConfig PrefetchConfig::for_cache(uint64_t cache_limit) {
  PrefetchConfig c;
  // A 400 MiB cache gives a 100 MiB window; from 1 GiB upwards it stays at 256 MiB.
  c.max_window = std::min<uint64_t>(cache_limit / 4, 268'435'456);
  return c;
}

uint64_t PrefetchConfig::floor() const { return uint64_t{std::max<uint32_t>(min_blocks, 2)} * block_bytes; }

uint64_t PrefetchConfig::readahead_reserve() const { return 2 * std::max(max_window, floor()); }

// cap_ is built from floor_, which works because floor_ is declared before it. A max_window below
// the floor is raised to the floor, so the window always has a valid range.
Prefetcher::Prefetcher(const PrefetchConfig& config)
    : config_(config),
      floor_(config.floor()),
      cap_(std::max(config.max_window, floor_)),
      window_(static_cast<double>(floor_)),
      latency_avg_(seconds(config.latency)),
      rate_avg_(config.rate),
      size_avg_(config.block_bytes) {
  config_.min_blocks = std::max<uint32_t>(config_.min_blocks, 2);
}

void Prefetcher::set_cap(uint64_t link_cap) {
  // std::clamp needs its lower bound not to exceed the upper one, hence the max with floor_.
  cap_ = std::clamp(link_cap, floor_, std::max(config_.max_window, floor_));
  window_ = std::min(window_, static_cast<double>(cap_));
}

void Prefetcher::observe_request(int64_t file, uint64_t offset, uint32_t len, bool waited, Clock::time_point now) {
  // Idle readers leave, all but the most recent one.
  if (!streams_.empty()) {
    // The cast drops fractions, so a stream leaves after 5 whole seconds of silence, not just over
    // 4.
    auto idle = [&](const ReadStream& s) {
      return std::chrono::duration_cast<std::chrono::seconds>(now - s.last_at).count() > 4;
    };
    streams_.erase(std::remove_if(streams_.begin() + 1, streams_.end(), idle), streams_.end());
  }

  std::optional<size_t> match;
  bool sequential = false;
  uint64_t step = 0;
  for (size_t i = 0; i < streams_.size() && !match; ++i) {
    const ReadStream& s = streams_[i];
    // With a stream ending at 100 MiB, a request at 103 MiB continues it, and so does 1 MiB read
    // at 96 MiB; one at 105 MiB does not.
    if (s.file == file && offset <= sat_add(s.end, kNear) && sat_add(offset, len) > sat_sub(s.end, kNear)) {
      match = i;
      sequential = true;
    }
  }
  if (!match) {
    // The smallest (is a new candidate, step) wins; ties keep the more recent stream.
    std::optional<std::pair<bool, uint64_t>> best;
    for (size_t i = 0; i < streams_.size(); ++i) {
      const ReadStream& s = streams_[i];
      if (s.file != file || s.start >= offset) continue;
      const uint64_t delta = offset - s.start;
      std::optional<std::pair<bool, uint64_t>> key;
      if (s.kind == StreamKind::Strided) {
        // Up to three skipped steps are tolerated. With a stride of 10,000,000 and a delta of
        // 20,050,000, k is 2 and the error of 50,000 is within 156,250, so the stride becomes
        // 10,025,000. The lower clamp also keeps ki from being zero.
        double k = std::round(static_cast<double>(delta) / static_cast<double>(s.stride));
        k = std::clamp(k, 1.0, 4.0);
        const uint64_t ki = static_cast<uint64_t>(k);
        const uint64_t predicted = sat_mul(ki, s.stride);
        const uint64_t off_by = delta > predicted ? delta - predicted : predicted - delta;
        if (off_by <= s.stride / 64) key = std::pair{false, delta / ki};
      } else if (delta <= kStrideReach && s.hits == 1 && s.end < offset) {
        // Only a stream with a single request so far can turn strided, and any match with a known
        // stride sorts ahead of it.
        key = std::pair{true, delta};
      }
      if (key && (!best || *key < *best)) {
        best = key;
        match = i;
      }
    }
    if (best) step = best->second;
  }

  if (match) {
    ReadStream s = streams_[*match];
    const bool was_front = *match == 0;
    streams_.erase(streams_.begin() + static_cast<std::ptrdiff_t>(*match));
    if (sequential) {
      s.kind = StreamKind::Sequential;
    } else {
      s.kind = StreamKind::Strided;
      s.stride = step;
    }
    const double gap = seconds(now - s.last_at);
    s.interval = s.interval ? config_.smoothing * gap + (1.0 - config_.smoothing) * *s.interval : gap;
    s.last_at = now;
    // A request slightly behind the end must not pull the end back, or blocks already passed would
    // be planned again.
    s.end = std::max(s.end, sat_add(offset, len));
    s.start = offset;
    s.len = len;
    ++s.hits;
    s.confidence = std::min(s.confidence + config_.confidence_step, 1.0f);
    // Set once another stream's request has come in between, and never cleared. plan serves
    // streams behind the front only if they have this mark.
    s.interleaved = s.interleaved || !was_front;
    streams_.insert(streams_.begin(), s);
  } else {
    ReadStream s;
    s.last_at = now;
    s.file = file;
    s.end = sat_add(offset, len);
    s.start = offset;
    s.len = len;
    s.hits = 1;
    streams_.insert(streams_.begin(), s);
    if (streams_.size() > kStreams) streams_.pop_back();
  }

  if (sequential) {
    // Without waits the window halves every 2 s down to the floor: 8 MiB becomes 4 MiB after 2 s.
    // The time runs from the last request of any stream.
    const double decay = last_request_at_ ? std::exp2(-0.5 * seconds(now - *last_request_at_)) : 1.0;
    if (!waited) {
      window_ = std::max(window_ * decay, static_cast<double>(floor_));
    } else {
      window_ = std::min(window_ + (slow_start_ ? window_ : static_cast<double>(len)), static_cast<double>(cap_));
    }
  }
  last_request_at_ = now;

  if (!rate_window_start_) {
    rate_window_start_ = now;
  } else if (now - *rate_window_start_ >= std::chrono::milliseconds(250)) {
    const double elapsed = seconds(now - *rate_window_start_);
    rate_avg_ = config_.smoothing * (static_cast<double>(rate_bytes_) / elapsed) + (1.0 - config_.smoothing) * rate_avg_;
    rate_window_start_ = now;
    rate_bytes_ = 0;
  }
  // Added after the window check, so a request that closes one rate window is counted in the next.
  rate_bytes_ += len;
}

IndexResult<void> Prefetcher::plan_sequential(BlockMap& index, const ReadStream& s, bool front,
                                              std::vector<BlockRow>& out) {
  PELK_ASSIGN(auto first, index.block_at(s.file, s.end));
  if (!first) return {};
  const double l = latency_avg_, r = rate_avg_, m = config_.depth_factor;
  // With the default estimates, latency times rate is about 351,232 bytes and the window starts at
  // 702,464. A new stream has confidence 0 and still gets half a round trip, about 175,616 bytes;
  // at full confidence it gets all 702,464.
  const double depth = std::max(l * r * m, window_);
  const double depth_capped = std::min(depth, static_cast<double>(cap_));
  const double floor_capped = std::min(l * r * 0.5, depth_capped);
  const uint64_t ahead = to_bytes(std::max(depth_capped * s.confidence, floor_capped));
  const uint64_t goal = sat_add(s.end, ahead);
  PELK_ASSIGN(opening::Servable walk, index.servable_until(s.file, first->idx, goal, config_.min_blocks));
  for (BlockRow& row : walk.to_fetch) out.push_back(std::move(row));
  if (!front) return {};

  last_depth_ = ahead;
  front_plan_ = FrontPlan{s.file, first->byte_offset, walk.until, walk.until < goal};
  // Warns once per capped spell: the mark is cleared when the depth fits under the cap again.
  if (depth > static_cast<double>(cap_)) {
    ++capped_plans_;
    if (!capped_warned_) {
      capped_warned_ = true;
      char line[320];
      std::snprintf(line, sizeof line,
                    "pelkos-core: read-ahead capped at %llu MB while %.0f MB covers this reader's round trip (%.0f "
                    "MB/s over %.0f ms); playback continues with a shallower window",
                    static_cast<unsigned long long>(cap_ >> 20), depth / 1e6, r / 1e6, l * 1000);
      log_line(line);
    }
  } else {
    capped_warned_ = false;
  }
  return {};
}

IndexResult<std::vector<BlockRow>> Prefetcher::plan(BlockMap& index) {
  std::vector<BlockRow> all;
  if (streams_.empty()) return all;
  const double l = latency_avg_, m = config_.depth_factor;

  for (size_t i = 0; i < streams_.size(); ++i) {
    const ReadStream& s = streams_[i];
    if (s.kind != StreamKind::Strided || (i != 0 && !s.interleaved)) continue;
    const double interval = std::max(s.interval.value_or(l), 0.001);
    // Enough steps to cover the latency, plus one. At 40 ms, a factor of 1.5 and a request every
    // 25 ms, 2.4 rounds up to 3 and n is 4.
    const double ahead = std::ceil(l * m / interval) + 1;
    const uint64_t n = static_cast<uint64_t>(std::clamp(ahead, 2.0, 16.0));
    // The same tolerance that observe_request allows, applied on both sides of each predicted
    // range.
    const uint64_t slack = s.stride / 64;
    for (uint64_t k = 1; k <= n; ++k) {
      const uint64_t p = sat_add(s.start, sat_mul(k, s.stride));
      PELK_ASSIGN(auto block, index.block_at(s.file, sat_sub(p, slack)));
      if (!block) break;
      PELK_ASSIGN(opening::Servable walk,
                  index.servable_until(s.file, block->idx, sat_add(sat_add(p, s.len), slack), 1));
      for (BlockRow& row : walk.to_fetch) all.push_back(std::move(row));
    }
  }

  if (streams_.front().kind == StreamKind::Sequential) PELK_TRY(plan_sequential(index, streams_.front(), true, all));
  for (size_t i = 1; i < streams_.size(); ++i) {
    const ReadStream& s = streams_[i];
    if (s.kind == StreamKind::Sequential && s.interleaved) PELK_TRY(plan_sequential(index, s, false, all));
  }

  // Streams may ask for the same block; the first mention keeps its place, so strided blocks come
  // before sequential ones.
  std::set<opening::Hash> seen;
  std::vector<BlockRow> plan;
  for (BlockRow& row : all)
    if (seen.insert(row.hash).second) plan.push_back(std::move(row));
  return plan;
}

void Prefetcher::fetch_done(Clock::duration took, uint64_t bytes) {
  latency_avg_ = config_.smoothing * seconds(took) + (1.0 - config_.smoothing) * latency_avg_;
  size_avg_ = config_.smoothing * static_cast<double>(bytes) + (1.0 - config_.smoothing) * size_avg_;
}

void Prefetcher::reserve_short() {
  // Nothing sets this back to true, so from here on a waited read adds its own length to the
  // window instead of doubling it.
  slow_start_ = false;
  window_ = std::max(window_ / 2, static_cast<double>(floor_));
}

}  // namespace pelk::prefetch
