// What the main window draws over its content: which view the overlay slot holds (the workspace
// list, the transfers tray, the transfers pill standing for transfers in flight, or nothing), where
// the pill and the overlays sit, and how wide the alerts column may grow.
//
// The drive menu, though an overlay, hangs from the window bar; the slot holds nothing for it, so
// while it is open neither the pill nor the tray shows.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <optional>

#include "app/views/main-window/model/mw_route.h"

namespace pelk::app::views {

enum class OverlaySlotView { nothing, workspaceList, transfersTray, transfersPill };

// Overlays hang from the top band just right of the rail; the tray and the pill stand 16 above the
// window's bottom edge, centred across the width right of the rail.
inline constexpr double kOverlayLeading = 104;
inline constexpr double kOverlayTop = 80;
inline constexpr double kOverlayBottom = 16;
inline constexpr double kAlertsMaxWidth = 880;
inline constexpr double kAlertsSpacing = 12;
// The scrim's opacity over the window behind a sheet.
inline constexpr double kScrimOpacity = 0.72;

// The open overlay's view; with none open, the pill while transfers are in flight, else nothing.
OverlaySlotView overlaySlotView(std::optional<MWOverlay> overlay, bool transfersEmpty);

// The pill's trailing inset: clear of the inspector while it shows (352), else the edge inset.
double transfersPillTrailing(bool inspectorShown);

// The alerts column's width: up to 880, aligned with the content column, so it ends where the
// content does (clear of the inspector while it shows), never negative. A column that ran to the
// window's edge lay under the inspector and hid its own alerts' keys.
double alertsWidth(double windowWidth, double contentTrailing);

}  // namespace pelk::app::views
