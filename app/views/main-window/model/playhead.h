#pragma once
// The player's clock and scrubber in figures: where the playhead stands as a share of the clip,
// where a share of the scrubber seeks to, and what the clock and the playhead's spoken value read.
// Times are seconds as the player reports them; a duration that is not yet known (0, or not a
// finite number) gives a playhead at 0, a clock reading 00:00 for it, and no seek. A current time
// that is not a finite number counts as 0.
//
// Thread-safety: pure functions.

#include <cstdint>
#include <optional>
#include <string>

namespace pelk::app::views {

// t ÷ d within 0…1, or 0 without a known duration.
double playheadFraction(double seconds, double duration);

// The position in milliseconds a share of the scrubber (clamped to 0…1) of a clip of `duration`
// seconds seeks to, rounded to the nearest millisecond; none without a known duration.
std::optional<int64_t> seekPosition(double share, double duration);

// "01:05 / 1:02:03": the elapsed time and the duration through durationText.
std::string clockText(double seconds, double duration);

// "75 percent": the fraction in whole percent, cut toward zero.
std::string playheadValueText(double fraction);

}  // namespace pelk::app::views
