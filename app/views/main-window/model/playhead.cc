/*
 * Turns times and shares into player figures, first replacing unknown durations and non-finite
 * numbers that would spoil the arithmetic.
 */
#include "app/views/main-window/model/playhead.h"

#include <algorithm>
#include <cmath>

#include "app/models/items/item_texts.h"

namespace pelk::app::views {

namespace {

bool known(double duration) { return std::isfinite(duration) && duration > 0; }
// An infinite share gives 0, not 1, as clamping is for finite ones.
double clampShare(double share) { return std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0; }

}  // namespace

double playheadFraction(double seconds, double duration) {
  if (!known(duration) || !std::isfinite(seconds)) return 0;
  return clampShare(seconds / duration);
}

std::optional<int64_t> seekPosition(double share, double duration) {
  if (!known(duration)) return std::nullopt;
  // Half of 90 seconds gives 0.5 * 90 * 1000 = 45000.
  return static_cast<int64_t>(std::llround(clampShare(share) * duration * 1000));
}

std::string clockText(double seconds, double duration) {
  return durationText(std::isfinite(seconds) ? seconds : 0) + " / " + durationText(known(duration) ? duration : 0);
}

std::string playheadValueText(double fraction) {
  // 0.999 reads 99; only a full 1 reads 100.
  return std::to_string(static_cast<int>(clampShare(fraction) * 100)) + " percent";
}

}  // namespace pelk::app::views
