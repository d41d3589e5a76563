#include "app/views/main-window/model/poster_frame.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

TEST(PosterFrame, OnlyPicturesClearlyNarrowerThanTheWideFrameAreLetterboxed) {
  struct Case {
    double width, height;
    bool letterboxed;
  };
  const Case cases[] = {
      {3000, 2000, true},    // 1.5: a still of a camera
      {1600, 900, false},    // 16:9 fills
      {1599, 1000, true},    // just below the line
      {1600, 1000, false},   // exactly on it: 1.6 is not below 16/9 × 0.9
      {1080, 1920, true},    // upright
      {2, 0, false},         // height 0 counts as 1: ratio 2
      {1, 0, true},          // ratio 1
      {2, 0.5, false},       // a height below 1 counts as 1 too
  };
  for (const Case& c : cases) {
    EXPECT_EQ(posterLetterboxes(c.width, c.height), c.letterboxed) << c.width << " × " << c.height;
  }
}

}  // namespace
}  // namespace pelk::app::views
