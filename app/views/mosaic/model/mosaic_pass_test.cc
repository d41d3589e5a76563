// A pass of the justified mosaic: which width it lives at and breaks at, and the rows it hands on.
#include <gtest/gtest.h>

#include "app/views/mosaic/model/mosaic_pass.h"

namespace pelk::app::views {
namespace {

const std::vector<double> kStills(24, 1.5);

TEST(MosaicPass, WidthsAndTarget) {
  const struct {
    double width, measured;
    std::optional<double> target, rest;
    double live, layout, aimed;
  } cases[] = {
      {1000, 0, {}, {}, 1000, 1000, 160},           // nothing measured yet: the expected width
      {1000, -3, {}, {}, 1000, 1000, 160},          // nor a measure below 0
      {1000, 1503.125, {}, {}, 1503.125, 1503.125, 241},
      {1000, 1200, {}, 1000.0, 1200, 1000, 160},    // wider than settled: broken at the settled width
      {1000, 900, {}, 1000.0, 900, 900, 160},       // narrower: broken where it is
      {1000, 2400, {}, 1500.0, 2400, 1500, 240},
      {1000, 2400, 200.0, 1500.0, 2400, 1500, 200},  // a target given is kept
      {0, 0, {}, {}, 0, 0, 160},
  };
  for (const auto& c : cases) {
    const MosaicPass pass = mosaicPass(kStills, c.width, c.measured, c.target, c.rest);
    EXPECT_EQ(pass.liveWidth, c.live) << c.measured;
    EXPECT_EQ(pass.layoutWidth, c.layout) << c.measured;
    EXPECT_EQ(pass.target, c.aimed) << c.measured;
  }
}

TEST(MosaicPass, RowsAreBrokenAtTheLayoutWidthAndFillTheLiveWidth) {
  const MosaicPass settled = mosaicPass(kStills, 1000, 1200, {}, 1000.0);
  const std::vector<MosaicLayout::Row> atRest = MosaicLayout::rows(kStills, 1000, 160, kMosaicGap);
  EXPECT_EQ(settled.rows, MosaicLayout::rejustify(atRest, 1000, 1200, kMosaicGap));
  ASSERT_EQ(settled.rows.size(), atRest.size());
  EXPECT_EQ(settled.rows[0].frames.back().x + settled.rows[0].frames.back().width, 1200);

  // Within half a point of the layout width the rows are not rescaled.
  EXPECT_EQ(mosaicPass(kStills, 1000, 1000.4, {}, 1000.0).rows, atRest);
  EXPECT_TRUE(mosaicPass({}, 1000, 1200, {}, 1000.0).rows.empty());
}

}  // namespace
}  // namespace pelk::app::views
