// The arrow, Home or End key of a QML key press as a move, none for any other.
//
// Thread-safety: pure function.
#pragma once

#include <Qt>
#include <optional>

#include "app/models/items/key_moves.h"

namespace pelk::app::views {

inline std::optional<MoveKey> moveKeyOf(int key) {
  switch (key) {
    case Qt::Key_Up: return MoveKey::up;
    case Qt::Key_Down: return MoveKey::down;
    case Qt::Key_Left: return MoveKey::left;
    case Qt::Key_Right: return MoveKey::right;
    case Qt::Key_Home: return MoveKey::first;
    case Qt::Key_End: return MoveKey::last;
    default: return std::nullopt;
  }
}

}  // namespace pelk::app::views
