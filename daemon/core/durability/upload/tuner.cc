/*
 * Tunes the number of parallel uploads from measured throughput. Outcomes gather in a window, and
 * close judges it once it has lasted long enough and seen enough packs; until then it keeps
 * filling. Many failures cut the count, while good readings raise it until the gain is too small,
 * after which it settles on a count already measured. Nothing here locks, so callers must
 * serialise their calls.
 */
#include "daemon/core/durability/upload/tuner.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/log.h"

namespace pelk::upload {
namespace {

constexpr Tuner::Nanos kSecond = 1'000'000'000;
constexpr Tuner::Nanos kShortestWindow = 10 * kSecond;
constexpr Tuner::Nanos kRefusedHold = 30 * kSecond;
constexpr Tuner::Nanos kSettledHold = 60 * kSecond;

std::string fixed_point(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

}  // namespace

Tuner::Tuner(StreamCount start) : count_(std::clamp<uint64_t>(start.count, 1, kMostStreams)), fixed_(start.fixed) {}

void Tuner::open_window(Nanos at) {
  if (fixed_ || window_.start) return;
  window_.start = at;
}

void Tuner::finished(uint64_t bytes, Nanos took) {
  if (fixed_) return;
  window_.finished++;
  window_.bytes += bytes;
  window_.took.push_back(took);
}

void Tuner::failed() {
  if (!fixed_) window_.failed++;
}

void Tuner::disturb() {
  if (!fixed_) window_.disturbed = true;
}

void Tuner::close(Nanos now) {
  if (fixed_ || !window_.start) return;
  std::vector<Nanos> took = window_.took;
  std::sort(took.begin(), took.end());
  const Nanos median = took.empty() ? 0 : took[took.size() / 2];
  const Nanos open_for = now - *window_.start;
  const uint64_t ended = window_.finished + window_.failed;
  // With 8 streams and a median of 7 s, a window needs 14 s and 16 ended PUTs.
  if (open_for < std::max(kShortestWindow, 2 * median) || ended < 2 * count_) return;

  const Window w = std::exchange(window_, Window{});
  const double seconds = static_cast<double>(open_for) / 1e9;
  const double rate = static_cast<double>(w.bytes) / seconds / 1048576.0;
  const uint64_t old = count_;

  // More than 5% and at least three: 3 of 59 cuts the count, 3 of 60 does not.
  if (w.failed >= 3 && w.failed * 20 > ended) {
    // 8 drops to 6 and 2 to 1; the max keeps 1 from reaching 0.
    count_ = std::max<uint64_t>(1, std::min(count_ - 1, 3 * count_ / 4));
    climbing_from_.reset();
    doubling_ = false;
    hold_until_ = now + kRefusedHold;
    changed_ = true;
    log_line("pelkos: upload streams " + std::to_string(old) + " -> " + std::to_string(count_) + ": " +
             std::to_string(w.failed) + " of " + std::to_string(ended) + " PUTs refused in " +
             fixed_point(seconds, 0) + " s");
    return;
  }

  // The first window after a change may hold packs begun under the old count, so it gives no
  // reading. Refusals were handled above and cut the count even during a hold.
  const bool was_changed = std::exchange(changed_, false);
  if (was_changed || w.disturbed || (hold_until_ && now < *hold_until_)) return;

  readings_[count_] = rate;
  // After 40 MB/s the next step must reach 44 to go on climbing.
  if ((climbing_from_ && rate < 1.1 * *climbing_from_) || count_ >= kMostStreams) {
    double best = 0;
    for (const auto& [n, r] : readings_) best = std::max(best, r);
    for (const auto& [n, r] : readings_) {
      // With a best of 100, the first count listed at 95 or more is taken.
      if (r >= 0.95 * best) {
        count_ = n;
        break;
      }
    }
    doubling_ = false;
    climbing_from_.reset();
    hold_until_ = now + kSettledHold;
  } else {
    climbing_from_ = rate;
    count_ = std::min(doubling_ ? count_ * 2 : count_ + 2, kMostStreams);
  }
  if (count_ != old) {
    changed_ = true;
    log_line("pelkos: upload streams " + std::to_string(old) + " -> " + std::to_string(count_) + ": " +
             fixed_point(rate, 1) + " MB/s at " + std::to_string(old));
  }
}

}  // namespace pelk::upload
