// The main window shell's derived values: which item is selected, whether the inspector and the
// islands show, whether scrolling a mosaic may hide the islands, the content's leading and
// trailing insets, the drive's tint, the drives island's tallest size, how far the scroll
// position is steered as the islands go or come back, and where the pointer brings them back.
// Each is computed afresh from the shell's inputs; none keeps state.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>

#include "app/design/tokens/tokens.h"
#include "app/models/items/mw_item.h"
#include "app/models/items/mw_page.h"
#include "app/views/main-window/model/window_navigation.h"

namespace pelk::app::views {

// Points of the window's fixed geometry.
inline constexpr double kTopBand = 80;          // the title row's band
inline constexpr double kEdgeInset = 16;        // islands and panels from the window's edges
inline constexpr double kRailWidth = 104;       // the content's leading inset while the rail shows
inline constexpr double kInspectorWidth = 320;
inline constexpr double kInspectorTrailing = kInspectorWidth + 2 * kEdgeInset;  // 352
inline constexpr double kDrivesIslandFloor = 72;

// The shell's own view of the window's state behind its bindings.
struct ShellView {
  WindowNavigation nav;
  bool sheet = false;        // a sheet is shown over the window
  bool updateSheet = false;  // the update sheet is up (a surface other than none)
  bool wallHidden = false;   // the wall scroll asks the islands to hide
  std::optional<double> islands;  // an imposed shown-fraction; none lets the wall decide
  bool operator==(const ShellView&) const = default;
};

// The first of the page's items with the selected id; none without a selection or a match.
std::optional<MWItem> selectedItem(const MWPage& page, std::optional<uint64_t> selection);
// The person wants it, the selected item is on the page and the window browses.
bool inspectorShown(const MWPage& page, const ShellView& view);
// The imposed fraction when set; else 0 while the wall hides the islands, 1 otherwise.
double islandsShown(const ShellView& view);
// Browsing a loaded page drawn as a mosaic (plain or mixed): the only content whose scrolling may
// hide the islands.
bool wallActive(const MWPage& page, const ShellView& view);
// wallActive, with nothing over the content: no player, overlay, sheet or update sheet.
bool wallEnabled(const MWPage& page, const ShellView& view);
// The rail's width scaled by the islands' fraction while the wall is active; the full width else.
double contentLeading(const MWPage& page, const ShellView& view);
// Room for the inspector and its margins while it shows outside the player; the edge inset else.
double trailingInset(const MWPage& page, const ShellView& view);
// The page drive's palette colour; the neutral tint without a drive or for a name outside the
// palette.
const design::ColourToken& driveTint(const MWPage& page);
// max(72, H − 80 − 32 − utility height): the drives island stops above the utility island.
double drivesIslandMaxHeight(double windowHeight, double utilityHeight);
// The 320-wide inspector's tallest size, from 80 down to 16 above the bottom edge.
double inspectorMaxHeight(double windowHeight);
// The ratio by which a justified mosaic grows or shrinks as the islands hide (w ÷ r) or come back
// (r ÷ w), where w is the content's usable width with no leading inset and r the same less the
// rail; none when r is 0 or less.
std::optional<double> steeringRatio(bool hiding, double windowWidth, double trailing);
// A pointer in the window's leading or top margin brings hidden islands back.
bool revealsIslands(double x, double y);
// The window's own buttons go with the islands once they are more than half gone.
bool lightsHidden(double islandsShown);

}  // namespace pelk::app::views
