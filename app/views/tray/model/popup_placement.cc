#include "app/views/tray/model/popup_placement.h"

#include <algorithm>

namespace pelk::app::views {

ScreenPoint trayPopupPlace(const std::optional<ScreenRect>& icon, ScreenPoint pointer, int width, int height,
                           const ScreenRect& available) {
  const bool known = icon && !icon->empty();
  const int right = known ? icon->x + icon->width : pointer.x;
  const int below = known ? icon->y + icon->height : pointer.y;
  ScreenPoint at{right - width, below + kTrayGapBelowIcon};
  // Right and bottom first, then left and top, so a window larger than the area keeps its
  // top-left corner on screen.
  at.x = std::max(std::min(at.x, available.x + available.width - width), available.x);
  at.y = std::max(std::min(at.y, available.y + available.height - height), available.y);
  return at;
}

}  // namespace pelk::app::views
