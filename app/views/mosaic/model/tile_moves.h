// Where an arrow key takes the keyboard in a justified mosaic. Left and right step through the
// tiles in layout order, so they run on from a row's end to the next row's start; up and down go
// to the row above or below, to the tile standing under the current tile's centre (the nearest
// one when the centre falls in a gap), so a column of the eye is kept as rows of different
// breaks are crossed. With nothing current yet, down and right enter at the first tile and up and
// left at the last. Every move stops at the mosaic's ends; Home and End go to the first and the last
// tile.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <vector>

#include "app/models/items/key_moves.h"
#include "app/views/mosaic/model/mosaic_layout.h"

namespace pelk::app::views {

// `current` outside the rows' items counts as none. None: the key moves nothing.
std::optional<int> tileMove(const std::vector<MosaicLayout::Row>& rows, std::optional<int> current, MoveKey key);

}  // namespace pelk::app::views
