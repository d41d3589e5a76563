/*
 * Finds the row an up or down key moves to, as an index or none.
 */
#include "app/views/main-window/model/key_moves.h"

namespace pelk::app::views {

std::optional<int> listMove(int count, std::optional<int> current, MoveKey key) {
  if (count <= 0 || (key != MoveKey::up && key != MoveKey::down)) return std::nullopt;
  // Row 7 of 3 counts as none: down gives 0, up 2.
  if (!current || *current < 0 || *current >= count) return key == MoveKey::down ? 0 : count - 1;
  const int target = key == MoveKey::down ? *current + 1 : *current - 1;
  if (target < 0 || target >= count) return std::nullopt;
  return target;
}

}  // namespace pelk::app::views
