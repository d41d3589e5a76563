/*
 * Stores the request target and signals only when it actually changes.
 */
#include "app/views/main-window/chrome/window_moves_item.h"

namespace pelk::app::views {

void WindowMovesItem::setMoves(WindowMoves* moves) {
  if (moves_ == moves) return;
  moves_ = moves;
  emit movesChanged();
}

}  // namespace pelk::app::views
