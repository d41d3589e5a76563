/*
 * Turns probe round trips into an upload pace by comparing them with the lowest ones kept in
 * floor_. observe and begin both run expire first, so stale state is gone before anything is
 * decided, and both normally end by starting a pause if one is due. Between the two, observe
 * passes an answered probe to step, which may call cut or increase. No pace is set until a pause
 * has put a first sample in floor_. Time comes in only as an argument, so callers must pass values
 * that do not go backwards.
 */
#include "daemon/core/durability/yielding/yield.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pelk::yielding {
namespace {

constexpr Nanos kMillis = 1'000'000;
constexpr Nanos kSecond = 1'000'000'000;
// Must stay equal to the initial target_ in yield.h, because a path change sets target_ back to
// this value.
constexpr Nanos kTarget = 25 * kMillis;
constexpr Nanos kPauseLength = 400 * kMillis;
// Round trips earlier in a pause than this may still carry the queues the uploads left behind.
constexpr Nanos kPauseSettled = 200 * kMillis;
constexpr Nanos kHoldAfterCut = 600 * kMillis;
constexpr Nanos kFloorBucket = 10 * kSecond;
constexpr Nanos kFloorKept = 180 * kSecond;
constexpr Nanos kShortIdle = 3 * kSecond;
constexpr Nanos kLongIdle = 180 * kSecond;
constexpr Nanos kMessageSpacing = 10 * kSecond;
constexpr Nanos kPauseSpacingLearning = 10 * kSecond;
constexpr Nanos kPauseSpacing = 90 * kSecond;
constexpr uint32_t kLearningPauses = 3;
constexpr uint32_t kLostBeforeGivingUp = 5;
constexpr Nanos kRampLength = 2 * kSecond;
constexpr uint32_t kRampStart = 2;
// Doubling from 2 gives 4, 8, 16, 32; reaching 32 passes this limit and ends the ramp.
constexpr uint32_t kRampMost = 31;
constexpr size_t kRecentKept = 3;
constexpr double kLargestCut = 0.75;
constexpr double kFirstStep = 0.004;
constexpr double kLargestStep = 0.08;

// A rate in megabits per second with one decimal.
std::string mbps(double rate) {
  // Rates are held in bytes per second: 8.5e6 prints as 68.0.
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", rate * 8 / 1e6);
  return text;
}

long long whole_millis(Nanos t) { return static_cast<long long>(t / kMillis); }

}  // namespace

std::optional<Nanos> Yield::pause_end() const {
  if (!pause_) return std::nullopt;
  return pause_->end;
}

void Yield::release_ramp(std::string message) {
  ramp_.deadline.reset();
  ramp_released_ = true;
  pending_ = std::move(message);
}

std::optional<std::string> Yield::expire(Nanos now) {
  const Nanos idle = last_seen_ ? now - *last_seen_ : 0;
  last_seen_ = now;
  // A moved-from optional still counts as holding a value, so without the reset the next call
  // would report an empty message.
  std::optional<std::string> message = std::move(pending_);
  pending_.reset();

  // Samples on either side of a pause must not be mixed: the rate measured across it would include
  // the time when uploads were held.
  if (pause_ && now > pause_->end) {
    pause_.reset();
    recent_.clear();
    throughput_.clear();
  }
  if (idle >= kShortIdle) {
    recent_.clear();
    throughput_.clear();
    hold_until_.reset();
    at_floor_since_.reset();
    pause_.reset();
  }
  if (idle >= kLongIdle) {
    floor_.clear();
    last_pause_start_.reset();
    pauses_floorless_ = 0;
    ramp_.deadline.reset();
    ramp_released_ = false;
    last_max_ = 0;
    if (pace_) {
      message = "upload pace " + mbps(*pace_) + " Mbps dropped: nothing measured for " +
                std::to_string(idle / kSecond) + " s";
    }
    pace_.reset();
  }

  // The pace must keep a floor to measure against: the newest sample outlives its age then.
  while (!floor_.empty() && now - floor_.front().at >= kFloorKept) {
    // Without this a paced link could lose its last floor sample, and step would then neither cut
    // nor grow the pace.
    if (floor_.size() == 1 && pace_) break;
    floor_.pop_front();
  }
  return message;
}

std::optional<std::string> Yield::begin(Nanos now) {
  std::optional<std::string> message = expire(now);
  // A ramp that is running or released is left alone, so further passes do not push its deadline
  // back.
  if (!ramp_released_ && !ramp_.deadline) ramp_ = Ramp{kRampStart, now + kRampLength};
  start_pause_if_due(now);
  return message;
}

std::optional<std::string> Yield::observe(Nanos now, const Probed& probed, uint64_t total_read) {
  std::optional<std::string> aged = expire(now);
  // Neither adds to a run of lost probes nor ends it.
  if (probed.trip == Probed::Trip::NotMeasured) return aged;

  if (probed.trip == Probed::Trip::Lost) {
    ++lost_in_a_row_;
    // Testing for exactly the fifth loss makes the drop and its message happen once per run; the
    // sixth changes nothing.
    if (lost_in_a_row_ != kLostBeforeGivingUp) return aged;
    recent_.clear();
    throughput_.clear();
    hold_until_.reset();
    pause_.reset();
    std::string dropped;
    if (pace_) dropped = ", pace " + mbps(*pace_) + " Mbps dropped";
    pace_.reset();
    return "upload delay probe lost " + std::to_string(kLostBeforeGivingUp) + " in a row" + dropped +
           "; not yielding until it answers";
  }

  lost_in_a_row_ = 0;
  if (probed.path) {
    // A probe without an address keeps the known path, and the first address learnt resets
    // nothing.
    if (path_ && *path_ != *probed.path) {
      const std::string old = *path_;
      reset_for_new_path(now);
      path_ = probed.path;
      last_seen_ = now;
      start_pause_if_due(now);
      return "upload path changed (" + old + " -> " + *probed.path + "): relearning the latency floor";
    }
    path_ = probed.path;
  }

  const Nanos round_trip = probed.round_trip.count();
  // step goes first: if a pause started now, step would take this reading as too early in it and
  // ignore it.
  std::optional<std::string> paced = step(now, round_trip, total_read);
  start_pause_if_due(now);
  if (aged) return aged;
  return paced;
}

std::optional<std::string> Yield::step(Nanos now, Nanos round_trip, uint64_t total_read) {
  if (pause_) {
    if (now - pause_->start >= kPauseSettled) {
      record_floor(now, round_trip);
      pauses_floorless_ = 0;
    }
    return std::nullopt;
  }
  if (floor_.empty()) return std::nullopt;
  auto smallest = [](const Sample& a, const Sample& b) { return a.value < b.value; };
  // A faster round trip outside a pause also proves a lower floor, so the floor is read again
  // below.
  if (round_trip < std::min_element(floor_.begin(), floor_.end(), smallest)->value) {
    record_floor(now, round_trip);
    pauses_floorless_ = 0;
  }
  const Nanos floor = std::min_element(floor_.begin(), floor_.end(), smallest)->value;

  recent_.push_back(round_trip);
  while (recent_.size() > kRecentKept) recent_.pop_front();
  // Trimming looks at the second sample, so the oldest one kept stays at least 1 s back once there
  // is that much history.
  throughput_.push_back(Throughput{now, total_read});
  while (throughput_.size() > 2 && now - throughput_[1].at >= kSecond) throughput_.pop_front();

  if (recent_.size() < kRecentKept) return std::nullopt;
  // Samples are still gathered during the hold, so a new cut can follow as soon as it ends.
  if (hold_until_ && now < *hold_until_) return std::nullopt;

  // The smallest of three is used, so a single slow round trip cannot cause a cut.
  const Nanos added = std::max<Nanos>(0, *std::min_element(recent_.begin(), recent_.end()) - floor);
  // With a 25 ms target, more than 25 ms cuts, 12.5 to 25 ms keeps the pace, and less than 12.5 ms
  // lets it grow.
  if (added > target_) return cut(now, added, floor);
  if (added * 2 >= target_) {
    at_floor_since_.reset();
    return std::nullopt;
  }
  if (pace_) return increase(now, floor);

  // Widening is stricter and uses the largest of the three, so one reading 15 ms over the floor
  // blocks it.
  const Nanos spread = std::max<Nanos>(0, *std::max_element(recent_.begin(), recent_.end()) - floor);
  if (ramp_.deadline && spread * 2 < target_) {
    ramp_.count *= 2;
    if (ramp_.count > kRampMost) {
      ramp_.deadline.reset();
      ramp_released_ = true;
    }
  }
  return std::nullopt;
}

std::optional<std::string> Yield::cut(Nanos now, Nanos added, Nanos floor) {
  const Throughput& oldest = throughput_.front();
  const Throughput& newest = throughput_.back();
  const Nanos span = newest.at - oldest.at;
  const double measured =
      span > 0 ? static_cast<double>(newest.total - oldest.total) / (static_cast<double>(span) / 1e9) : 0.0;
  // Uploads running below their pace are cut from the rate they really reach; cutting an unused
  // allowance would not slow them.
  const double base = pace_ ? std::min(*pace_, measured) : measured;
  // 30 ms over a 25 ms target gives 30 / 200 = 0.15, so 10e6 becomes 8.5e6; from 150 ms on the cut
  // stays at 75%.
  const double factor = std::min(static_cast<double>(added) / (8.0 * static_cast<double>(target_)), kLargestCut);
  const std::optional<double> old = pace_;
  pace_ = std::max(base * (1 - factor), kMinPace);
  last_max_ = base;
  hold_until_ = now + kHoldAfterCut;
  at_floor_since_.reset();
  ramp_.deadline.reset();
  ramp_released_ = true;

  // Only the message is held back; the new pace is already set.
  if (last_message_ && now - *last_message_ < kMessageSpacing) return std::nullopt;
  last_message_ = now;
  return "upload pace " + (old ? mbps(*old) + " Mbps" : std::string("unpaced")) + " -> " + mbps(*pace_) +
         " Mbps: added delay " + std::to_string(whole_millis(added)) + " ms over floor " +
         std::to_string(whole_millis(floor)) + " ms";
}

std::optional<std::string> Yield::increase(Nanos now, Nanos floor) {
  double step = 0;
  double seconds = 0;
  // At or above the rate of the last cut, growth speeds up with time at the floor: 0.4% at first,
  // 0.8% after 1 s, 8% from about 4.3 s.
  if (*pace_ >= last_max_) {
    if (!at_floor_since_) at_floor_since_ = now;
    seconds = static_cast<double>(now - *at_floor_since_) / 1e9;
    step = std::min(std::pow(2.0, seconds) * kFirstStep, kLargestStep);
  } else {
    at_floor_since_.reset();
    // last_max_ is above a positive pace here, so the division is sound. At 8.5e6 of 10e6 the step
    // is 0.15 * 8% = 1.2%.
    step = std::max((1 - *pace_ / last_max_) * kLargestStep, kFirstStep);
  }
  const double grown = *pace_ * (1 + step);
  if (grown < kLiftPace) {
    pace_ = grown;
    return std::nullopt;
  }
  pace_.reset();
  last_message_ = now;
  char text[128];
  std::snprintf(text, sizeof text, "upload pace lifted: delay at floor %lld ms for %.0f s", whole_millis(floor),
                seconds);
  return std::string(text);
}

// Leaves pace_ in force while the new floor is learnt. Clearing last_pause_start_ is what lets the
// caller's start_pause_if_due pause at once.
void Yield::reset_for_new_path(Nanos now) {
  floor_.clear();
  recent_.clear();
  throughput_.clear();
  target_ = kTarget;
  hold_until_.reset();
  at_floor_since_.reset();
  pause_.reset();
  last_pause_start_.reset();
  pauses_floorless_ = 0;
  last_max_ = 0;
  lost_in_a_row_ = 0;
  ramp_released_ = false;
  ramp_ = Ramp{kRampStart, now + kRampLength};
}

void Yield::start_pause_if_due(Nanos now) {
  if (pause_ || lost_in_a_row_ >= kLostBeforeGivingUp) return;
  // With no floor found, pauses start at 0, 10 and 20 s, then at 110 s.
  const Nanos spacing =
      floor_.empty() && pauses_floorless_ < kLearningPauses ? kPauseSpacingLearning : kPauseSpacing;
  if (last_pause_start_ && now - *last_pause_start_ < spacing) return;
  pause_ = Pause{now, now + kPauseLength};
  last_pause_start_ = now;
  if (floor_.empty()) ++pauses_floorless_;
}

void Yield::record_floor(Nanos now, Nanos round_trip) {
  // A bucket keeps the time of its first sample, so later ones lower its value without prolonging
  // its life.
  if (!floor_.empty() && now - floor_.back().at < kFloorBucket) {
    floor_.back().value = std::min(floor_.back().value, round_trip);
    return;
  }
  floor_.push_back(Sample{now, round_trip});
}

}  // namespace pelk::yielding
