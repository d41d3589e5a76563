// The arrows in a folder's list and in a grid of cards: a row (or a card) at a time, entering at an
// end, stopping at the ends.
#include <gtest/gtest.h>

#include "app/models/items/key_moves.h"

namespace pelk::app::views {
namespace {

// Each row is one key press on a list of `count` rows with its expected target, nullopt where the
// key moves nothing. Home on the first row expects 0, while up on that row expects nullopt: the
// first names the row again, the second leaves the press to other handlers.
TEST(ListMove, OneRowAtATimeAndNoFurtherThanTheEnds) {
  const struct {
    const char* what;
    int count;
    // A current outside the list counts as nothing current and is not pulled to the nearer end: 7
    // in a list of 3 goes down to 0, and -1 goes up to 2.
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
      {"home from a row", 5, 3, MoveKey::first, 0},
      {"end from a row", 5, 1, MoveKey::last, 4},
      {"end with nothing current", 5, std::nullopt, MoveKey::last, 4},
      {"home on the first row brings it back", 5, 0, MoveKey::first, 0},
      {"end in an empty list", 0, std::nullopt, MoveKey::last, std::nullopt},
  };
  // The row's `what` is streamed so that a failure names its case, and EXPECT_EQ lets the rows
  // after it still run.
  for (const auto& c : cases) EXPECT_EQ(listMove(c.count, c.current, c.key), c.target) << c.what;
}

// Seven cards in rows of three: 0 1 2 / 3 4 5 / 6.
TEST(GridMove, AlongTheOrderAndByWholeRows) {
  // Down adds the 3 columns: 1 goes to 4 and 3 to 6, while 4 would reach 7, past the last card,
  // and lands on 6. Left with nothing current enters at card 6, where a list gives nothing for
  // left.
  const struct {
    const char* what;
    std::optional<int> current;
    MoveKey key;
    std::optional<int> target;
  } cases[] = {
      {"right within a row", 0, MoveKey::right, 1},
      {"right from a row's end runs on", 2, MoveKey::right, 3},
      {"left from a row's start runs back", 3, MoveKey::left, 2},
      {"down a row", 1, MoveKey::down, 4},
      {"up a row", 4, MoveKey::up, 1},
      {"down onto the shorter last row", 4, MoveKey::down, 6},
      {"down from above the last row's only card", 3, MoveKey::down, 6},
      {"down on the last row", 6, MoveKey::down, std::nullopt},
      {"up on the first row", 2, MoveKey::up, std::nullopt},
      {"right from the last card", 6, MoveKey::right, std::nullopt},
      {"left from the first card", 0, MoveKey::left, std::nullopt},
      {"down with nothing current", std::nullopt, MoveKey::down, 0},
      {"left with nothing current", std::nullopt, MoveKey::left, 6},
      {"home from the last card", 6, MoveKey::first, 0},
      {"end from the first card", 0, MoveKey::last, 6},
      {"end with nothing current", std::nullopt, MoveKey::last, 6},
  };
  for (const auto& c : cases) EXPECT_EQ(gridMove(7, 3, c.current, c.key), c.target) << c.what;
  EXPECT_EQ(gridMove(0, 3, std::nullopt, MoveKey::down), std::nullopt);
  // With zero columns there is no whole row to step by, so down from card 1 expects no move.
  EXPECT_EQ(gridMove(4, 0, 1, MoveKey::down), std::nullopt);
}

}  // namespace
}  // namespace pelk::app::views
