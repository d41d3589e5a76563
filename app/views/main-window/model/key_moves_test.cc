// The arrows in a folder's list: one row at a time, entering at an end, stopping at the ends.
#include <gtest/gtest.h>

#include "app/views/main-window/model/key_moves.h"

namespace pelk::app::views {
namespace {

// Indexes count from 0, so in a list of five, down from 4 and up from 0 have no target: the list
// does not wrap.
TEST(ListMove, OneRowAtATimeAndNoFurtherThanTheEnds) {
  const struct {
    const char* what;
    int count;
    // An index outside the list is valid input: 7 of 3 enters at 0 on down, and -1 enters at 2 on
    // up.
    std::optional<int> current;
    MoveKey key;
    std::optional<int> target;
  } cases[] = {
      {"down from a row", 5, 2, MoveKey::down, 3},
      {"up from a row", 5, 2, MoveKey::up, 1},
      {"down from the last row", 5, 4, MoveKey::down, std::nullopt},
      {"up from the first row", 5, 0, MoveKey::up, std::nullopt},
      {"down with nothing current", 5, std::nullopt, MoveKey::down, 0},
      {"up with nothing current", 5, std::nullopt, MoveKey::up, 4},
      {"a current row gone from a shorter list", 3, 7, MoveKey::down, 0},
      {"a current below zero", 3, -1, MoveKey::up, 2},
      {"an empty list", 0, std::nullopt, MoveKey::down, std::nullopt},
      {"one row, down on it", 1, 0, MoveKey::down, std::nullopt},
      {"left", 5, 2, MoveKey::left, std::nullopt},
      {"right", 5, 2, MoveKey::right, std::nullopt},
      {"right with nothing current", 5, std::nullopt, MoveKey::right, std::nullopt},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing case by its
  // text.
  for (const auto& c : cases) EXPECT_EQ(listMove(c.count, c.current, c.key), c.target) << c.what;
}

}  // namespace
}  // namespace pelk::app::views
