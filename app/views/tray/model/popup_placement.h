// Where the tray's window goes on the screen: its right edge under the right edge of the tray
// icon and its top 4 below the icon; where the desktop's tray tells no icon geometry (a
// StatusNotifierItem host never does) the pointer at the activation stands for the icon. The
// window is then kept inside the screen's available area, its top-left corner winning when it
// does not fit.
//
// Thread-safety: pure functions.
#pragma once

#include <optional>

namespace pelk::app::views {

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const ScreenRect&) const = default;
};

struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

inline constexpr int kTrayGapBelowIcon = 4;

// The window's top-left corner for a window of `width` by `height`.
ScreenPoint trayPopupPlace(const std::optional<ScreenRect>& icon, ScreenPoint pointer, int width, int height,
                           const ScreenRect& available);

}  // namespace pelk::app::views
