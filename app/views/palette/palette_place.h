// Where the palette's window goes when it shows: on the screen under the pointer, horizontally
// centred in the part of that screen that panels leave free, its centre 22% of that area's height
// above the area's middle, and its top never above the area's top (the bottom is not limited, so a
// screen shorter than the palette keeps its search field in view). The pointer on no screen (in a
// gap between screens of different sizes) takes the primary screen.
//
// Thread-safety: plain values.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

namespace pelk::app::views {

struct PaletteScreen {
  QRect geometry;   // the whole screen, in the desktop's coordinates
  QRect available;  // the screen less the panels on it
};

// `screens` in the system's order, the primary first. The window's top-left point for a view of
// `size`, or none when there is no screen at all.
std::optional<QPoint> palettePlace(const std::vector<PaletteScreen>& screens, QPoint pointer, QSize size);

}  // namespace pelk::app::views
