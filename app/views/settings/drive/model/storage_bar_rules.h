// The storage bar's arithmetic: each segment's width in the strip, where the limit marker stands,
// the limit a pointer points at and an arrow's step, in whole GB (10^9 bytes) in steps of 10, and
// what a screen reader and the marker's tip say.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/views/settings/drive/model/storage_model.h"

namespace pelk::app::views {

// The least width of a segment that holds anything.
inline constexpr double kLeastSegment = 4;

// The bytes of a limit of `gb` decimal GB: a negative count as 0, one too large for 64 bits as the most.
uint64_t limitBytes(int64_t gb);
// The model's six figures in bar order.
std::vector<uint64_t> barFigures(const StorageModel& model);
// One width per figure, in proportion to the figures across `width`; a non-empty segment is at least
// `least` wide, the widest (the first of equals) giving up what the others were raised by, never
// below 0. All 0 without a total or without room.
std::vector<double> segmentWidths(const std::vector<uint64_t>& figures, double width, double least = kLeastSegment);
// Where the marker stands: at the end of the headroom, or inside the cache at limit / cache of its
// width when the cache is above the limit; none without a limit.
std::optional<double> limitPosition(const StorageModel& model, const std::vector<double>& widths);
// The marker's leading edge for a marker at `position` on a strip `width` wide: 2 before it, kept
// between 0 and width - 4 so the 4-wide marker stays on the strip.
double markerLeading(double position, double width);
// The limit for a pointer at `x`: the distance from the cache's start as a share of all the bytes,
// to the nearest 10 GB, between 10 and the maximum (which acts as at least 10); `gb` unchanged when
// the bar has no width.
int64_t gbAt(double x, const std::vector<double>& widths, const StorageModel& model, int64_t maxGB, int64_t gb);
// The limit moved by `delta` GB within the same bounds.
int64_t steppedGB(int64_t gb, int64_t delta, int64_t maxGB);
// "<kept> kept offline, <waiting> waiting to upload, <cache> cache", ", limit <gb>" with a limit,
// then ", <headroom + free> free".
std::string storageSummary(const StorageModel& model, int64_t gb);
// "Limit " and the edited limit; a negative one as zero bytes.
std::string limitTip(int64_t gb);

}  // namespace pelk::app::views
