/*
 * Derives what the folder area draws from the page and the shell's geometry, keeping no state
 * between calls. folderState picks one state by testing the page in a fixed order, and the inset
 * functions turn the shell's insets into margins for it. presentationWidths starts from
 * usableWidth, so every width but the bleed shrinks together when the trailing inset grows. The
 * texts come from the page's title, or from the drive's name at its root.
 */
#include "app/views/main-window/model/folder_state.h"

#include <variant>

#include "app/models/items/item_order.h"

namespace pelk::app::views {

namespace {

constexpr double kStateLeading = 112;
constexpr double kStateTrailingExtra = 8;
constexpr double kPillRoom = 72;
constexpr double kColumnTrailing = 24;
constexpr double kColumnLeadingExtra = 8;
constexpr double kMosaicTop = 80;
constexpr double kFolderTop = 96;
constexpr double kFolderBottom = 88;
constexpr double kEdge = 16;
constexpr double kRail = 104;
constexpr double kSectionGutter = 32;
// A scroll bar here stays on the page rather than fading over it: what runs to the page's trailing
// edge keeps this clear of it, the margin the title row keeps from the window's edge.
constexpr double kScrollerRoom = 18;

}  // namespace

FolderState folderState(const MWPage& page) {
  if (std::holds_alternative<MWPhase::NoDrive>(page.phase.state)) return FolderState::noDrive;
  // Tested before failure and loading, so picked columns stay up through both.
  if (layout(page) == MWLayout::columns) return FolderState::columns;
  if (std::holds_alternative<MWPhase::Failed>(page.phase.state)) return FolderState::failed;
  // Loading over items already present falls through to the folder, which keeps them on screen.
  if (std::holds_alternative<MWPhase::Loading>(page.phase.state) && page.items.empty()) return FolderState::listing;
  return FolderState::folder;
}

bool showsUnmountedBar(const MWPage& page) {
  return !std::holds_alternative<MWPhase::NoDrive>(page.phase.state) && page.drive && !page.drive->mounted;
}

FolderInsets stateInsets(double trailing) { return {80, kStateLeading, 0, trailing + kStateTrailingExtra}; }

FolderInsets columnsInsets(double trailing, bool transfersListed) {
  return {80, kRail, transfersListed ? kPillRoom : kEdge, trailing};
}

FolderInsets columnInsets(double leading) { return {0, leading + kColumnLeadingExtra, 0, kColumnTrailing}; }

FolderInsets folderStackInsets(MWLayout layout) {
  return {layout == MWLayout::mosaic ? kMosaicTop : kFolderTop, 0, kFolderBottom, 0};
}

// Only the trailing inset beyond the 16 edge is taken off: a 1200 window with an inset of 16 keeps
// 1200, and with 316 it keeps 900.
double usableWidth(double windowWidth, double trailing) { return windowWidth - (trailing - kEdge); }

PresentationWidths presentationWidths(double windowWidth, double trailing, double leading) {
  // For a 1200 window, trailing 16 and leading 112, w is 1200, mosaic 1070, mosaicRest 1078 and
  // mixed 1056.
  const double w = usableWidth(windowWidth, trailing);
  return {.usable = w,
          .mosaic = w - leading - kScrollerRoom,
          .mosaicRest = w - kRail - kScrollerRoom,
          .mixed = w - leading - kSectionGutter,
          .mixedFull = w - leading - kScrollerRoom,
          .mixedRest = w - kRail - kSectionGutter,
          .mixedRestFull = w - kRail - kScrollerRoom,
          .mixedBleed = leading,
          .folders = w - leading - kSectionGutter};
}

std::vector<MWItem> sortedItems(const MWPage& page) { return newestFirstItems(page); }

std::string listSymbol(const MWPage& page) {
  // Asks for the layout the items would get by themselves, not the one the page currently shows.
  return autoLayout(page.items) == MWLayout::list ? "movieclapper" : "folder";
}

std::string listingText(const MWPage& page) { return "Listing " + title(page) + "\u2026"; }

EmptyFolder emptyFolder(const MWPage& page) {
  EmptyFolder empty;
  empty.mounted = page.drive && page.drive->mounted;
  // An empty trail means the drive's root; a page without a drive takes the later branch even when
  // its trail is empty.
  if (page.drive && page.trail.empty()) {
    const std::string& name = page.drive->name;
    empty.driveRoot = true;
    empty.title = name + " is empty";
    empty.sentence = empty.mounted ? "The drive is mounted and ready. Bring in footage, projects or anything else."
                                   : "Mount " + name + " to bring in footage, projects or anything else.";
    empty.wellTitle = "Drop files here";
    empty.wellLine = "Or drag them onto " + name + " in Files";
    return empty;
  }
  // The sentence stays empty here, and the well repeats the title as its own.
  const std::string shown = title(page);
  empty.title = shown + " is empty";
  empty.wellTitle = empty.title;
  empty.wellLine = "Drop files here, or drag them into " + shown + " in Files";
  return empty;
}

}  // namespace pelk::app::views
