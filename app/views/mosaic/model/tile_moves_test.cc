// The arrows in a justified mosaic over rows of different breaks: along the layout order left and
// right, to the tile under the centre up and down, entering at an end and stopping at the ends.
#include <gtest/gtest.h>

#include "app/views/mosaic/model/tile_moves.h"

namespace pelk::app::views {
namespace {

using MosaicLayout::Frame;
using MosaicLayout::Row;

Row rowOf(std::ptrdiff_t begin, double y, std::vector<std::pair<double, double>> spans) {
  Row row;
  row.range = {begin, begin + static_cast<std::ptrdiff_t>(spans.size())};
  row.y = y;
  row.height = 100;
  for (const auto& [x, width] : spans) row.frames.push_back(Frame{x, y, width, 100});
  return row;
}

// 0..2 | 3..4 | 5..8, 1000 wide with gaps of 8: the middle row's tiles are wide, the last row's narrower.
const std::vector<Row> kRows = {
    rowOf(0, 0, {{0, 300}, {308, 384}, {700, 300}}),
    rowOf(3, 108, {{0, 596}, {604, 396}}),
    rowOf(5, 216, {{0, 244}, {252, 245}, {505, 192}, {705, 295}}),
};

TEST(TileMove, AlongTheOrderAndAcrossTheRows) {
  const struct {
    const char* what;
    std::optional<int> current;
    MoveKey key;
    std::optional<int> target;
  } cases[] = {
      {"right within a row", 0, MoveKey::right, 1},
      {"right from a row's end runs on to the next row", 2, MoveKey::right, 3},
      {"left from a row's start runs back to the row above", 3, MoveKey::left, 2},
      {"right from the last tile", 8, MoveKey::right, std::nullopt},
      {"left from the first tile", 0, MoveKey::left, std::nullopt},
      {"down to the tile under the centre", 1, MoveKey::down, 3},       // centre 500 in [0, 596)
      {"down from the trailing tile", 2, MoveKey::down, 4},             // centre 850 in [604, 1000)
      {"down into narrower tiles", 4, MoveKey::down, 8},                // centre 802 in [705, 1000)
      {"up into wider tiles", 6, MoveKey::up, 3},                       // centre 374 in [0, 596)
      {"up from a tile whose centre falls in a gap", 7, MoveKey::up, 4},  // centre 601: 604 is nearer than 596
      {"down from the last row", 6, MoveKey::down, std::nullopt},
      {"up from the first row", 1, MoveKey::up, std::nullopt},
      {"down with nothing current", std::nullopt, MoveKey::down, 0},
      {"right with nothing current", std::nullopt, MoveKey::right, 0},
      {"up with nothing current", std::nullopt, MoveKey::up, 8},
      {"left with nothing current", std::nullopt, MoveKey::left, 8},
      {"a current gone from a shorter mosaic", 12, MoveKey::down, 0},
      {"home from the middle", 4, MoveKey::first, 0},
      {"end from the first row", 1, MoveKey::last, 8},
      {"end with nothing current", std::nullopt, MoveKey::last, 8},
      {"home with nothing current", std::nullopt, MoveKey::first, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(tileMove(kRows, c.current, c.key), c.target) << c.what;
}

TEST(TileMove, NothingMovesInAnEmptyMosaic) {
  for (MoveKey key : {MoveKey::up, MoveKey::down, MoveKey::left, MoveKey::right, MoveKey::first, MoveKey::last})
    EXPECT_EQ(tileMove({}, std::nullopt, key), std::nullopt);
}

}  // namespace
}  // namespace pelk::app::views
