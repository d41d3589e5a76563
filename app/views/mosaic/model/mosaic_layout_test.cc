// The justified rows and their rescaling: the worked four-item folder, the inputs that give no rows
// or leave rows alone, the aspects that are cleaned, the tie, and over random folders the shape every
// result must have.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>

#include "app/views/mosaic/model/mosaic_layout.h"

namespace pelk::app::views {
namespace MosaicLayout {

// Failures name the frames rather than their bytes.
void PrintTo(const Frame& f, std::ostream* os) { *os << "(" << f.x << ", " << f.y << ", " << f.width << ", " << f.height << ")"; }
void PrintTo(const Row& r, std::ostream* os) {
  *os << "[" << r.range.begin << ", " << r.range.end << ") y " << r.y << " h " << r.height << (r.justified ? " justified" : "");
  for (const Frame& f : r.frames) {
    *os << " ";
    PrintTo(f, os);
  }
}

}  // namespace MosaicLayout
namespace {

using MosaicLayout::Frame;
using MosaicLayout::Row;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Four stills of 3:2 at width 1000, target 200, gap 4.
std::vector<Row> fourStills() { return MosaicLayout::rows({1.5, 1.5, 1.5, 1.5}, 1000, 200, 4); }

TEST(MosaicLayout, FourStillsBreakAfterThreeAndKeepTheirBreaksWhenWider) {
  const std::vector<Row> expected = {
      {{0, 3}, 0, 220, {{0, 0, 331, 220}, {335, 0, 330, 220}, {669, 0, 331, 220}}, true},
      {{3, 4}, 224, 200, {{0, 224, 300, 200}}, false},
  };
  EXPECT_EQ(fourStills(), expected);

  const std::vector<Row> wider = {
      {{0, 3}, 0, 264, {{0, 0, 398, 264}, {402, 0, 396, 264}, {802, 0, 398, 264}}, true},
      {{3, 4}, 268, 240, {{0, 268, 360, 240}}, false},
  };
  EXPECT_EQ(MosaicLayout::rejustify(fourStills(), 1000, 1200, 4), wider);
}

TEST(MosaicLayout, NoRowsWithoutRoomOrItems) {
  const struct {
    std::vector<double> aspects;
    double width;
    double target;
  } cases[] = {
      {{1.5}, 0, 200}, {{1.5}, -1, 200}, {{1.5}, kNaN, 200}, {{1.5}, 1000, 0},
      {{1.5}, 1000, -200}, {{1.5}, 1000, kNaN}, {{}, 1000, 200},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(MosaicLayout::rows(c.aspects, c.width, c.target, 4).empty()) << c.width << " " << c.target;
  }
}

TEST(MosaicLayout, RejustifyLeavesRowsAloneWithoutARealChangeOfWidth) {
  const struct {
    double from;
    double to;
  } cases[] = {{1000, 1000.4}, {1000, 999.6}, {0, 1200}, {-1, 1200}, {1000, 0}, {1000, -5}, {kNaN, 1200}, {1000, kNaN}};
  for (const auto& c : cases) EXPECT_EQ(MosaicLayout::rejustify(fourStills(), c.from, c.to, 4), fourStills()) << c.from << " " << c.to;
  // Half a point is a change.
  EXPECT_NE(MosaicLayout::rejustify(fourStills(), 1000, 1000.5, 4), fourStills());
}

TEST(MosaicLayout, AspectsOutsideTheirRangeAreLaidOutAsTheirStandIns) {
  const struct {
    std::vector<double> given;
    std::vector<double> as;
  } cases[] = {
      {{0, -1, kInf, kNaN, -kInf}, {1, 1, 1, 1, 1}},
      {{0.1, 1.5, 0.1}, {0.25, 1.5, 0.25}},
      {{9, 1.5, 9}, {5, 1.5, 5}},
      {{std::numeric_limits<double>::denorm_min(), 2}, {0.25, 2}},
  };
  for (const auto& c : cases) {
    for (double width : {300.0, 1000.0, 2400.0}) {
      EXPECT_EQ(MosaicLayout::rows(c.given, width, 200, 4), MosaicLayout::rows(c.as, width, 200, 4)) << width;
    }
  }
}

TEST(MosaicLayout, RowsOfTheirOwn) {
  const struct {
    const char* what;
    std::vector<double> aspects;
    double width;
    double target;
    double gap;
    std::vector<Row> expected;
  } cases[] = {
      {"one item too tall at full width stays at the target", {1.5}, 1000, 200, 4,
       {{{0, 1}, 0, 200, {{0, 0, 300, 200}}, false}}},
      {"one item that fits fills the width", {5}, 400, 200, 4, {{{0, 1}, 0, 80, {{0, 0, 400, 80}}, true}}},
      {"a very wide item in a narrow width stays alone, well below the target", {5, 1, 1}, 300, 200, 4,
       {{{0, 1}, 0, 60, {{0, 0, 300, 60}}, true}, {{1, 3}, 64, 148, {{0, 64, 148, 148}, {152, 64, 148, 148}}, true}}},
      // 250 and 1000 lie equally far from 500 in ratio: the row keeps its second item.
      {"a tie keeps the item", {1, 3}, 1000, 500, 0, {{{0, 2}, 0, 250, {{0, 0, 250, 250}, {250, 0, 750, 250}}, true}}},
      // Three at 333.33 each: the running edges round, so the middle one takes the spare point and
      // the last ends at the width.
      {"the last frame ends at the width", {1, 1, 1}, 1000, 400, 0,
       {{{0, 3}, 0, 333, {{0, 0, 333, 333}, {333, 0, 334, 333}, {667, 0, 333, 333}}, true}}},
  };
  for (const auto& c : cases) EXPECT_EQ(MosaicLayout::rows(c.aspects, c.width, c.target, c.gap), c.expected) << c.what;
}

TEST(MosaicLayout, ALastRowIsRescaledByTheRowAboveIt) {
  // A row of three squares at 26.67 with 10-point gaps, then a 3:2 left at the target 30.
  const std::vector<Row> laid = MosaicLayout::rows({1, 1, 1, 1.5}, 100, 30, 10);
  ASSERT_EQ(laid.size(), 2u);
  ASSERT_FALSE(laid[1].justified);
  EXPECT_EQ(laid[1].frames, (std::vector<Frame>{{0, 37, 45, 30}}));
  // The squares stretch by (200 - 20) ÷ (100 - 20) = 2.25, not 2; the last row follows them.
  const std::vector<Row> wider = MosaicLayout::rejustify(laid, 100, 200, 10);
  EXPECT_EQ(wider[0].height, 61);  // 27 × 2.25, then 10 below it
  EXPECT_EQ(wider[1], (Row{{3, 4}, 71, 68, {{0, 71, 101, 68}}, false}));
  // A last row with nothing above it scales by the widths' ratio.
  const std::vector<Row> alone = MosaicLayout::rejustify(MosaicLayout::rows({1.5}, 1000, 200, 4), 1000, 1500, 4);
  EXPECT_EQ(alone, (std::vector<Row>{{{0, 1}, 0, 300, {{0, 0, 450, 300}}, false}}));
}

// What every result holds: ranges that cover the items once in order, rows chained by the gap,
// frames on their row, only the last row unjustified, justified rows ending at the width, and
// (for a whole gap) neighbours exactly a gap apart.
void expectWellFormed(const std::vector<Row>& rows, size_t count, double width, double gap, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_FALSE(rows.empty());
  std::ptrdiff_t next = 0;
  double y = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    ASSERT_EQ(row.range.begin, next) << "row " << r;
    ASSERT_GT(row.range.size(), 0) << "row " << r;
    ASSERT_EQ(row.frames.size(), static_cast<size_t>(row.range.size())) << "row " << r;
    EXPECT_EQ(row.y, y) << "row " << r;
    EXPECT_EQ(row.height, std::round(row.height)) << "row " << r;
    if (row.justified) {
      EXPECT_EQ(row.frames.back().x + row.frames.back().width, width) << "row " << r;
    } else {
      EXPECT_EQ(r + 1, rows.size()) << "row " << r << " unjustified before the end";
    }
    EXPECT_EQ(row.frames.front().x, 0) << "row " << r;
    for (size_t i = 0; i < row.frames.size(); ++i) {
      EXPECT_EQ(row.frames[i].y, row.y);
      EXPECT_EQ(row.frames[i].height, row.height);
      if (i > 0 && gap == std::round(gap)) {
        EXPECT_EQ(row.frames[i].x - (row.frames[i - 1].x + row.frames[i - 1].width), gap) << "row " << r << " tile " << i;
      }
    }
    next = row.range.end;
    y += row.height + gap;
  }
  EXPECT_EQ(next, static_cast<std::ptrdiff_t>(count));
}

TEST(MosaicLayout, RandomFoldersAlwaysGiveWellFormedRows) {
  std::mt19937 random(98);
  std::uniform_real_distribution<double> aspect(0.1, 6), width(40, 3200), target(40, 420), unit(0, 1);
  const double odd[] = {0, -1, kInf, kNaN};
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<double> aspects(1 + random() % 120);
    for (double& a : aspects) a = unit(random) < 0.05 ? odd[random() % 4] : aspect(random);
    const double w = std::round(width(random));
    const double t = std::round(target(random));
    const double gap = trial % 5 == 0 ? 2.5 : static_cast<double>(random() % 9);
    const std::string what = "trial " + std::to_string(trial);
    const std::vector<Row> laid = MosaicLayout::rows(aspects, w, t, gap);
    expectWellFormed(laid, aspects.size(), w, gap, what);
    const double to = std::round(width(random));
    if (std::abs(to - w) < 0.5) continue;
    const std::vector<Row> rescaled = MosaicLayout::rejustify(laid, w, to, gap);
    expectWellFormed(rescaled, aspects.size(), to, gap, what + " rescaled to " + std::to_string(to));
    ASSERT_EQ(rescaled.size(), laid.size());
    for (size_t r = 0; r < laid.size(); ++r) EXPECT_EQ(rescaled[r].range, laid[r].range);
  }
}

}  // namespace
}  // namespace pelk::app::views
