// The automatic cache limit's slider: its value is an index into the limit's stops (whole GB,
// ascending), so every position it can rest on is an allowed limit.
//
// Thread-safety: pure functions, any thread.
#pragma once

#include <cstdint>
#include <span>

namespace pelk::app::views {

// The index the slider shows for a limit: the highest one whose stop is at most `limitGB`; 0 when
// none is, or when there are no stops. A limit between two stops sits on the lower one.
int64_t stopIndex(std::span<const int64_t> stops, int64_t limitGB);
// The limit a slider value stands for: the value rounded to the nearest index (halves away from
// zero) and held within the stops, that index's stop; with no stops, `limitGB` unchanged.
int64_t snap(std::span<const int64_t> stops, double value, int64_t limitGB);
// The slider's last value: one less than the number of stops, at least 1, so that a slider of one
// stop or none still has a range.
int64_t sliderTop(std::span<const int64_t> stops);

}  // namespace pelk::app::views
