/*
 * Places children left to right in one pass, keeping the next free x, the top of the current row
 * and its tallest child; sizeThatFits runs the same pass for the size.
 */
#include "app/services/settings/people/flow_arrange.h"

#include <algorithm>
#include <limits>

namespace pelk::app::views::flow {

Arrangement arrange(const std::vector<Size>& children, double availableWidth, double spacing) {
  Arrangement a;
  double x = 0, y = 0, rowHeight = 0;
  for (const Size& child : children) {
    // Without x > 0 an over-wide first child would leave an empty row above it.
    if (x > 0 && availableWidth < x + child.width) {
      y += rowHeight + spacing;
      rowHeight = 0;
      x = 0;
    }
    a.positions.push_back({x, y});
    x += child.width + spacing;
    rowHeight = std::max(rowHeight, child.height);
    a.width = std::max(a.width, x - spacing);
  }
  // y is the last row's top, so only that row's height is missing.
  a.height = y + rowHeight;
  return a;
}

Size sizeThatFits(const std::vector<Size>& children, std::optional<double> proposedWidth, double spacing) {
  const Arrangement a =
      arrange(children, proposedWidth ? *proposedWidth : std::numeric_limits<double>::infinity(), spacing);
  return {proposedWidth ? *proposedWidth : a.width, a.height};
}

}  // namespace pelk::app::views::flow
