// The aspect a mosaic tile is laid out at: the item's probed shape when one is known, else a guess
// from its kind, since the daemon sends no picture dimensions.
//
// Thread-safety: pure functions.
#pragma once

#include <cstdint>
#include <map>

#include "app/models/items/mw_item.h"
#include "app/models/items/mw_shape.h"

namespace pelk::app::views {

// A folder's shapes: item id to the shape probed for it; an item without an entry has none.
using MWShapes = std::map<uint64_t, MWShape>;

// The guesses: a square folder, 3:2 for stills, 16:9 for clips and everything else.
inline constexpr double kFolderAspect = 1;
inline constexpr double kStillAspect = 1.5;
inline constexpr double kWideAspect = 16.0 / 9.0;

// The entry's aspect whatever the item's kind; without one, the guess for its kind.
double tileAspect(const MWItem& item, const MWShapes& shapes);

}  // namespace pelk::app::views
