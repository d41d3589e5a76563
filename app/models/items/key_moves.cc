/*
 * Maps a key press to the next selected index in a list or a grid, where no value means the key
 * moves nothing. Both functions first deal with an empty view, the first and last keys and a
 * missing selection, so the arithmetic after that starts from a valid index.
 */
#include "app/models/items/key_moves.h"

namespace pelk::app::views {

std::optional<int> listMove(int count, std::optional<int> current, MoveKey key) {
  if (count <= 0) return std::nullopt;
  if (key == MoveKey::first || key == MoveKey::last) return key == MoveKey::first ? 0 : count - 1;
  if (key != MoveKey::up && key != MoveKey::down) return std::nullopt;
  // An index left over from a longer list counts as no selection: down enters at the top, up at
  // the bottom.
  if (!current || *current < 0 || *current >= count) return key == MoveKey::down ? 0 : count - 1;
  const int target = key == MoveKey::down ? *current + 1 : *current - 1;
  if (target < 0 || target >= count) return std::nullopt;
  return target;
}

std::optional<int> gridMove(int count, int columns, std::optional<int> current, MoveKey key) {
  if (count <= 0 || columns <= 0) return std::nullopt;
  if (key == MoveKey::first || key == MoveKey::last) return key == MoveKey::first ? 0 : count - 1;
  if (!current || *current < 0 || *current >= count)
    return key == MoveKey::down || key == MoveKey::right ? 0 : count - 1;
  const int at = *current;
  switch (key) {
    // Left and right run on across rows: with 3 columns, left from 3 goes to 2.
    case MoveKey::left: return at > 0 ? std::optional<int>(at - 1) : std::nullopt;
    case MoveKey::right: return at + 1 < count ? std::optional<int>(at + 1) : std::nullopt;
    case MoveKey::up: return at >= columns ? std::optional<int>(at - columns) : std::nullopt;
    case MoveKey::down:
      // With 7 items in 3 columns, down from 4 finds nothing at 7 and lands on 6, the last item,
      // while 6 is already in the last row and stays put.
      if (at / columns == (count - 1) / columns) return std::nullopt;
      return at + columns < count ? at + columns : count - 1;
    case MoveKey::first:
    case MoveKey::last: break;
  }
  return std::nullopt;
}

}  // namespace pelk::app::views
