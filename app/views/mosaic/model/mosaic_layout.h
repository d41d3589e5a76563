// MosaicLayout: the justified rows of the picture mosaic. Given every item's aspect ratio (width ÷
// height), the width to fill, a target row height and the gap between tiles, `rows` breaks the
// items into rows in item order whose heights come as close to the target as the items allow and
// whose tiles fill the width exactly; only a last row that cannot reach the target is left at the
// target height, unstretched. `rejustify` rescales rows laid out at one width to another without
// moving a break, so a window being resized keeps its rows while the tiles grow and shrink.
//
// Positions are rounded half away from zero, rounding the running edges rather than the widths, so
// rounding errors never add up along a row and a justified row's last tile ends exactly at the width.
//
// Thread-safety: pure functions of their arguments; any thread.
#pragma once

#include <cstddef>
#include <vector>

namespace pelk::app::views::MosaicLayout {

struct Frame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Frame&) const = default;
};

// The item indexes [begin, end) a row holds.
struct Range {
  std::ptrdiff_t begin = 0;
  std::ptrdiff_t end = 0;
  std::ptrdiff_t size() const { return end - begin; }
  bool operator==(const Range&) const = default;
};

struct Row {
  Range range;
  // The row's top edge, from the top of the first row.
  double y = 0;
  // Always a whole number; every frame has this height and the row's y.
  double height = 0;
  // One per index of `range`, in the same order.
  std::vector<Frame> frames;
  // Stretched to end exactly at the width; false only for a last row left at the target height.
  bool justified = false;
  bool operator==(const Row&) const = default;
};

// No rows when the width or the target is not above 0 (NaN included) or there are no items. An
// aspect that is not positive and finite counts as 1; the others are held within [0.25, 5].
std::vector<Row> rows(const std::vector<double>& aspects, double width, double target, double gap);

// The rows laid out at `from` (with `gap`) rescaled to `to`: each justified row by the factor that
// stretches its tiles (its gaps keep their width), an unjustified last row by the factor of the row
// above it. Unchanged when either width is not above 0 or they differ by less than half a point.
std::vector<Row> rejustify(const std::vector<Row>& rows, double from, double to, double gap);

}  // namespace pelk::app::views::MosaicLayout
