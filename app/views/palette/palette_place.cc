/*
 * Chooses a screen, then computes the window's corner within its free area, in doubles until the
 * final rounding.
 */
#include "app/views/palette/palette_place.h"

#include <algorithm>
#include <cmath>

namespace pelk::app::views {

std::optional<QPoint> palettePlace(const std::vector<PaletteScreen>& screens, QPoint pointer, QSize size) {
  if (screens.empty()) return std::nullopt;
  const auto under = std::find_if(screens.begin(), screens.end(),
                                  [&](const PaletteScreen& s) { return s.geometry.contains(pointer); });
  const QRect& area = (under != screens.end() ? *under : screens.front()).available;
  const double middleY = area.top() + area.height() / 2.0;
  // For a free area 376 high from 24 and a 538 high window, 212 - 82.72 - 269 is negative, so the
  // top stays at 24.
  const double top = std::max<double>(area.top(), middleY - 0.22 * area.height() - 0.5 * size.height());
  const double left = area.left() + area.width() / 2.0 - 0.5 * size.width();
  return QPoint(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
}

}  // namespace pelk::app::views
