// The arrangement of a flow row: children one after another from the row's start, a new row
// whenever the next child would pass the available width, like words in a paragraph. A child is
// never asked to shrink: the first of a row stays there however wide it is, and overflows.
//
// Thread-safety: pure.
#pragma once

#include <optional>
#include <vector>

namespace pelk::app::views::flow {

struct Size {
  double width = 0, height = 0;
  bool operator==(const Size&) const = default;
};
struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Arrangement {
  std::vector<Point> positions;  // each child's top-leading corner, from the flow's origin
  double width = 0;              // the widest row, its trailing gap left out
  double height = 0;
  bool operator==(const Arrangement&) const = default;
};

// `spacing` is the gap between neighbours in a row and between rows; a child that fits exactly
// stays on its row. An infinite width keeps every child on one row.
Arrangement arrange(const std::vector<Size>& children, double availableWidth, double spacing);

// The size a flow claims for a proposal: the width proposed, or the widest row without one; the
// height of its rows.
Size sizeThatFits(const std::vector<Size>& children, std::optional<double> proposedWidth, double spacing);

}  // namespace pelk::app::views::flow
