/*
 * A probed shape wins over the kind, which is looked up only when the map has no entry for the
 * item's id.
 */
#include "app/views/mosaic/model/tile_aspect.h"

#include "app/models/items/mw_kind.h"

namespace pelk::app::views {

double tileAspect(const MWItem& item, const MWShapes& shapes) {
  if (auto found = shapes.find(item.id); found != shapes.end()) return found->second.aspect;
  switch (kindOf(item)) {
    case MWKind::folder: return kFolderAspect;
    case MWKind::still: return kStillAspect;
    default: return kWideAspect;
  }
}

}  // namespace pelk::app::views
