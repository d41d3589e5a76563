/*
 * Picks the overlay slot's view and works out the pill's inset and the alerts column's width from
 * plain values.
 */
#include "app/views/main-window/model/overlay_rules.h"

#include <algorithm>

#include "app/views/main-window/model/shell_geometry.h"

namespace pelk::app::views {

OverlaySlotView overlaySlotView(std::optional<MWOverlay> overlay, bool transfersEmpty) {
  // Transfers count only here; an open overlay decides alone.
  if (!overlay) return transfersEmpty ? OverlaySlotView::nothing : OverlaySlotView::transfersPill;
  switch (*overlay) {
    case MWOverlay::workspaces: return OverlaySlotView::workspaceList;
    case MWOverlay::transfers: return OverlaySlotView::transfersTray;
    case MWOverlay::driveMenu: return OverlaySlotView::nothing;
  }
  return OverlaySlotView::nothing;
}

double transfersPillTrailing(bool inspectorShown) { return inspectorShown ? kInspectorTrailing : kEdgeInset; }

double alertsWidth(double windowWidth, double contentTrailing) {
  // At 960 wide with 352 trailing, 960 - 104 - 352 leaves 504.
  return std::clamp(windowWidth - kOverlayLeading - contentTrailing, 0.0, kAlertsMaxWidth);
}

}  // namespace pelk::app::views
