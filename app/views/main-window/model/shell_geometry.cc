/*
 * Derives what the shell shows, its insets and its steering ratio from a page and a ShellView. The
 * predicates build on each other: wallEnabled and contentLeading rest on wallActive, and
 * trailingInset on inspectorShown, so changing either base also moves the content's insets.
 */
#include "app/views/main-window/model/shell_geometry.h"

#include <algorithm>

#include "app/design/labels/drive_colour.h"

namespace pelk::app::views {

std::optional<MWItem> selectedItem(const MWPage& page, std::optional<uint64_t> selection) {
  if (!selection) return std::nullopt;
  for (const MWItem& item : page.items) {
    if (item.id == *selection) return item;
  }
  return std::nullopt;
}

bool inspectorShown(const MWPage& page, const ShellView& view) {
  return view.nav.inspector && !view.nav.route.place && selectedItem(page, view.nav.selection).has_value();
}

double islandsShown(const ShellView& view) {
  if (view.islands) return *view.islands;
  return view.wallHidden ? 0 : 1;
}

bool wallActive(const MWPage& page, const ShellView& view) {
  // Loading and failed pages stop here, before their items are asked for a layout.
  if (view.nav.route.place || !std::holds_alternative<MWPhase::Loaded>(page.phase.state)) return false;
  const MWLayout shown = layout(page);
  return shown == MWLayout::mosaic || shown == MWLayout::mixed;
}

bool wallEnabled(const MWPage& page, const ShellView& view) {
  return wallActive(page, view) && !view.nav.cinema && !view.nav.overlay && !view.sheet && !view.updateSheet;
}

double contentLeading(const MWPage& page, const ShellView& view) {
  return wallActive(page, view) ? islandsShown(view) * kRailWidth : kRailWidth;
}

double trailingInset(const MWPage& page, const ShellView& view) {
  return inspectorShown(page, view) && !view.nav.cinema ? kInspectorTrailing : kEdgeInset;
}

const design::ColourToken& driveTint(const MWPage& page) {
  if (page.drive) {
    if (const design::ColourToken* colour = design::driveColour(page.drive->colour)) return *colour;
  }
  // The palette must hold drivePitch, since the lookup's result is dereferenced directly.
  return *design::findColour("drivePitch");
}

double drivesIslandMaxHeight(double windowHeight, double utilityHeight) {
  return std::max(kDrivesIslandFloor, windowHeight - kTopBand - 2 * kEdgeInset - utilityHeight);
}

double inspectorMaxHeight(double windowHeight) { return windowHeight - kTopBand - kEdgeInset; }

std::optional<double> steeringRatio(bool hiding, double windowWidth, double trailing) {
  // The plain edge inset is not subtracted, only what trailing adds to it: 1280 wide with 352
  // trailing gives w = 1280 − 336 = 944 and r = 840.
  const double w = windowWidth - (trailing - kEdgeInset);
  const double r = w - kRailWidth;
  if (r <= 0) return std::nullopt;
  return hiding ? w / r : r / w;
}

bool revealsIslands(double x, double y) { return x <= kEdgeInset || y <= kEdgeInset; }

// Exactly half shown keeps the buttons.
bool lightsHidden(double islandsShown) { return islandsShown < 0.5; }

}  // namespace pelk::app::views
