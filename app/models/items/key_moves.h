// Where an arrow key takes the keyboard in a folder's list: the rows in display order, one step at
// a time, stopping at both ends. With nothing current yet, down enters at the first row and up at
// the last, as a person expects of a list they have not touched. Left and right move nothing in a
// list (its rows stand in one column). And in a grid of cards, where they do. Home and End go to
// the first and the last item wherever the keyboard is, in every shape.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>

namespace pelk::app::views {

enum class MoveKey { up, down, left, right, first, last };

// `current` outside [0, count) counts as none. None: the key moves nothing (the press goes on to
// other handlers).
std::optional<int> listMove(int count, std::optional<int> current, MoveKey key);

// The same in a grid of `columns` filled row by row: left and right step along the order (running
// on from a row's end to the next row's start), up and down by a whole row; down from the row
// above a shorter last row reaches that row's last item.
std::optional<int> gridMove(int count, int columns, std::optional<int> current, MoveKey key);

}  // namespace pelk::app::views
