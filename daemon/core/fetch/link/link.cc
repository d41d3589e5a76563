/*
 * Turns reports of completed reads into a smoothed byte rate, a link class and a set of caps.
 * landed gathers reports into a window, folds the rate of each accepted window into the estimate,
 * then lets reclassify decide whether the class moves. budget and announce read that state later:
 * both go through budget_for, one for the caps themselves and one to word them for the log. The
 * free functions hold no state, so hysteresis and caps can be checked without a Link.
 */
#include "daemon/core/fetch/link/link.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pelk::link {
namespace {

using std::chrono::nanoseconds;

constexpr auto kWindow = std::chrono::milliseconds(250);
constexpr double kMeteredBelow = 3'000'000.0;
constexpr double kSlowBelow = 30'000'000.0;
constexpr double kMediumBelow = 200'000'000.0;
constexpr uint64_t kMiB = 1'048'576;

// The estimate needed to leave `c` upwards: a fifth above the ceiling of `c`, so 3.6 MB/s for
// Metered. Only the bar of the current class is consulted, however many classes the move skips.
double upgrade_bar(LinkClass c) {
  switch (c) {
    case LinkClass::Metered: return 1.2 * kMeteredBelow;
    case LinkClass::Slow: return 1.2 * kSlowBelow;
    case LinkClass::Medium: return 1.2 * kMediumBelow;
    default: return 0.0;  // Unknown switches at once; nothing is faster than Fast
  }
}

}  // namespace

std::string_view class_name(LinkClass c) {
  switch (c) {
    case LinkClass::Unknown: return "Unknown";
    case LinkClass::Metered: return "Metered";
    case LinkClass::Slow: return "Slow";
    case LinkClass::Medium: return "Medium";
    case LinkClass::Fast: return "Fast";
  }
  return "Unknown";
}

LinkClass classify(double e) {
  if (e < kMeteredBelow) return LinkClass::Metered;
  if (e < kSlowBelow) return LinkClass::Slow;
  if (e < kMediumBelow) return LinkClass::Medium;
  return LinkClass::Fast;
}

std::optional<LinkClass> reclassify(LinkClass current, double e) {
  const LinkClass target = classify(e);
  if (target == current) return std::nullopt;
  // classify never answers Unknown, so the first estimate always leaves it and nothing returns to
  // it.
  if (current == LinkClass::Unknown) return target;
  if (target > current) {
    if (e >= upgrade_bar(current)) return target;
    return std::nullopt;
  }
  // Falling: stay while a fifth more would still classify as the current class.
  if (classify(1.2 * e) == current) return std::nullopt;
  // From Fast, 180 MB/s scales to 216 and stays, while 160 scales to 192, which is Medium, and
  // moves.
  return target;
}

Budget budget_for(LinkClass c, uint32_t samples) {
  Budget b;
  switch (c) {
    case LinkClass::Metered: b = {6'000'000, 6'000'000, kMiB}; break;
    case LinkClass::Slow: b = {60'000'000, 60'000'000, kMiB}; break;
    case LinkClass::Medium: b = {400'000'000, 400'000'000, kUncapped}; break;
    case LinkClass::Unknown:
    case LinkClass::Fast: break;
  }
  // This matters only for Metered and Slow; the other classes have no tail cap to lift.
  if (samples < 4) b.opening_tail = kUncapped;
  return b;
}

Link::Link(Clock::time_point now) {
  inner_.window_start = now;
  inner_.last_landing = now;
}

std::optional<LinkClass> Link::landed(uint64_t bytes, uint64_t in_flight, bool busy, Clock::time_point now) {
  std::lock_guard lock(mu_);
  Inner& in = inner_;
  // Threads can reach the lock out of time order, so a `now` before the last landing counts as no
  // gap.
  const auto gap = std::max(now - in.last_landing, Clock::duration::zero());
  // After a silence the old window is dropped, or the idle time would pull its rate down. This
  // read starts the new one and its bytes count in it.
  if (gap > kWindow) {
    in.window_start = now;
    in.window_bytes = bytes;
    in.window_peak = in_flight;
    in.window_busy = busy;
  } else {
    in.window_bytes += bytes;
    in.window_peak = std::max(in.window_peak, in_flight);
    in.window_busy = in.window_busy && busy;
  }
  in.last_landing = now;

  const auto length = now - in.window_start;
  if (length < kWindow) return std::nullopt;

  const uint64_t window_bytes = in.window_bytes;
  const uint64_t peak = in.window_peak;
  const bool was_busy = in.window_busy;
  // The reset comes before the checks below, so a rejected window leaves nothing behind. `true` is
  // the neutral start for the `&&` above.
  in.window_start = now;
  in.window_bytes = 0;
  in.window_peak = 0;
  in.window_busy = true;

  // One read in flight, or an idle queue, says nothing about what the link could carry.
  if (peak < 2 || !was_busy) return std::nullopt;

  // `length` is at least 250 ms here, so the division below cannot be by zero.
  const int64_t ns = std::chrono::duration_cast<nanoseconds>(length).count();
  const double seconds = static_cast<double>(ns / 1'000'000'000) + static_cast<double>(ns % 1'000'000'000) / 1e9;
  const double rate = static_cast<double>(window_bytes) / seconds;
  if (!in.estimate) {
    in.estimate = rate;
  } else {
    const double w = rate > *in.estimate ? 0.6 : 0.2;  // rise quickly, fall slowly
    // From 10 MB/s, a window at 20 gives 0.6 x 20 + 0.4 x 10 = 16 MB/s.
    in.estimate = w * rate + (1.0 - w) * *in.estimate;
  }
  if (in.samples != UINT32_MAX) ++in.samples;

  auto next = reclassify(in.link_class, *in.estimate);
  if (next) in.link_class = *next;
  return next;
}

LinkClass Link::link_class() const {
  std::lock_guard lock(mu_);
  return inner_.link_class;
}

std::optional<double> Link::goodput() const {
  std::lock_guard lock(mu_);
  return inner_.estimate;
}

Budget Link::budget() const {
  std::lock_guard lock(mu_);
  return budget_for(inner_.link_class, inner_.samples);
}

uint32_t Link::samples() const {
  std::lock_guard lock(mu_);
  return inner_.samples;
}

std::optional<std::string> Link::announce(LinkClass c) {
  std::optional<double> estimate;
  uint32_t samples = 0;
  {
    std::lock_guard lock(mu_);
    estimate = inner_.estimate;
    samples = inner_.samples;
  }
  if (!estimate) return std::nullopt;
  const double e = *estimate;
  {
    std::lock_guard lock(announce_mu_);
    if (announced_ && announced_->link_class == c) {
      const double hi = std::max(e, announced_->estimate);
      const double lo = std::min(e, announced_->estimate);
      if (hi < 1.5 * lo) return std::nullopt;
    }
    // The record changes only when a line goes out, so slow drift is measured from the last line
    // and not from the last call: after 10 MB/s, 14 is silent and 15 speaks.
    announced_ = Announced{c, e};
  }

  char mbs[64];
  std::snprintf(mbs, sizeof mbs, "%.0f", e / 1'000'000.0);
  const std::string name(class_name(c));
  if (c == LinkClass::Unknown || c == LinkClass::Fast) {
    return "the link measures " + std::string(mbs) + " MB/s and is classed " + name +
           "; read-ahead, in-flight bytes and the opening fetch run uncapped";
  }
  const Budget b = budget_for(c, samples);
  // One figure serves for both caps because budget_for sets them equal. The division truncates:
  // 60'000'000 bytes print as 57.
  const std::string k = std::to_string(b.readahead / kMiB);
  std::string suffix;
  if ((c == LinkClass::Metered || c == LinkClass::Slow) && b.opening_tail == kUncapped) {
    suffix = ", and a file's opening fetch stays its full head and tail until this reading has settled";
  } else if (b.opening_tail != kUncapped) {
    suffix = ", and a file's opening fetch to " + std::to_string(b.opening_tail / kMiB) +
             " MB of its tail, instead of the head and tail a fast link gets";
  } else {
    suffix = ", and a file's opening fetch is its full head and tail as usual";
  }
  return "the link measures " + std::string(mbs) + " MB/s and is classed " + name + "; read-ahead is capped at " + k +
         " MB, in-flight bytes at " + k + " MB" + suffix + ". Playback and saves continue, shallower";
}

}  // namespace pelk::link
