/*
 * Runs one table of cases through both sizeThatFits and arrange with a gap of 4, so the claimed
 * size and the positions are checked against the same children.
 */
#include "app/services/settings/people/flow_arrange.h"

#include <gtest/gtest.h>

namespace pelk::app::views::flow {
namespace {

TEST(FlowArrange, ChildrenWrapLikeWords) {
  // Three children of 40 with two gaps of 4 need 128, so 128 is the exact fit and 127 the first
  // width that wraps.
  const std::vector<Size> three40 = {{40, 20}, {40, 20}, {40, 20}};
  const struct {
    const char* what;
    std::vector<Size> children;
    std::optional<double> width;
    std::vector<Point> positions;
    Size size;
  } rows[] = {
      {"an exact fit stays on the row", three40, 128, {{0, 0}, {44, 0}, {88, 0}}, {128, 20}},
      {"one point less and the third wraps", three40, 127, {{0, 0}, {44, 0}, {0, 24}}, {127, 44}},
      {"no width: one row as wide as its children", three40, std::nullopt, {{0, 0}, {44, 0}, {88, 0}}, {128, 20}},
      {"width 0: a row each", three40, 0, {{0, 0}, {0, 24}, {0, 48}}, {0, 68}},
      {"an over-wide child sits alone at 0", {{30, 10}, {200, 10}, {30, 10}}, 100, {{0, 0}, {0, 14}, {0, 28}},
       {100, 38}},
      {"rows take their tallest child", {{40, 20}, {40, 30}, {40, 20}}, 90, {{0, 0}, {44, 0}, {0, 34}}, {90, 54}},
      {"no children, a width", {}, 80, {}, {80, 0}},
      {"no children, no width", {}, std::nullopt, {}, {0, 0}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(sizeThatFits(r.children, r.width, 4), r.size);
    const Arrangement a = arrange(r.children, r.width.value_or(std::numeric_limits<double>::infinity()), 4);
    EXPECT_EQ(a.positions, r.positions);
    // Only the height is compared: a.width is the widest row, while the claimed width is the
    // proposed one.
    EXPECT_EQ(a.height, r.size.height);
  }
  // The row is 200 wide although 100 was available; sizeThatFits would claim 100.
  EXPECT_EQ(arrange({{30, 10}, {200, 10}}, 100, 4).width, 200) << "the widest row counts an overflowing child";
}

}  // namespace
}  // namespace pelk::app::views::flow
