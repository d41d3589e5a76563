// The folder area of the main window while it browses: which state it draws for the page (no
// drive yet, columns, a failed listing, a listing under way, or the folder itself), whether the
// unmounted bar heads it, the insets of each state, the widths each presentation of the folder is
// laid out at, and the texts of a listing and of an empty folder. Everything follows from the page
// and the geometry the shell hands down; nothing is kept.
//
// W is the window's width, T the shell's trailing inset and L its content leading inset.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <string>
#include <vector>

#include "app/models/items/mw_item.h"
#include "app/models/items/mw_page.h"

namespace pelk::app::views {

enum class FolderState { noDrive, columns, failed, listing, folder };

// The first that holds: no drive; columns picked (over a failure or a listing); failed; loading
// with nothing to show yet; the folder (loaded, or loading over the previous items).
FolderState folderState(const MWPage& page);

// The page has a drive that is not mounted, and is not the no-drive notice.
bool showsUnmountedBar(const MWPage& page);

struct FolderInsets {
  double top = 0;
  double leading = 0;
  double bottom = 0;
  double trailing = 0;
  bool operator==(const FolderInsets&) const = default;
};

// The notice, failed and listing states: 80 / 112 / 0 / T + 8.
FolderInsets stateInsets(double trailing);
// The columns: 80 / 104 / 72 while a transfer is listed (room for its pill) else 16 / T.
FolderInsets columnsInsets(double trailing, bool transfersListed);
// What the folder's texts, headers and lists sit in: 0 / L + 8 / 0 / 24.
FolderInsets columnInsets(double leading);
// The folder's scrolled stack: 80 from the top over a mosaic, 96 over anything else; 88 below.
FolderInsets folderStackInsets(MWLayout layout);

// W′ = W − (T − 16): the width the folder may use beside the inspector.
double usableWidth(double windowWidth, double trailing);

// The widths of each presentation, from W′ and L. The mosaic and the mixed page's pictures, which
// run to the trailing edge, end 18 short of it, clear of the scroll bar.
struct PresentationWidths {
  double usable = 0;       // W′
  double mosaic = 0;       // W′ − L − 18
  double mosaicRest = 0;   // W′ − 104 − 18
  double mixed = 0;        // W′ − L − 32
  double mixedFull = 0;    // W′ − L − 18
  double mixedRest = 0;    // W′ − 136
  double mixedRestFull = 0;  // W′ − 104 − 18
  double mixedBleed = 0;   // L
  double folders = 0;      // W′ − L − 32
  bool operator==(const PresentationWidths&) const = default;
};
PresentationWidths presentationWidths(double windowWidth, double trailing, double leading);

// The items every presentation draws: the page's, newest first.
std::vector<MWItem> sortedItems(const MWPage& page);

// The list's header symbol: "movieclapper" when the items would lay out as a list by themselves,
// "folder" otherwise (a mosaic the person switched to a list among them).
std::string listSymbol(const MWPage& page);

// "Listing " + the page's title + "…".
std::string listingText(const MWPage& page);

// What an empty folder says. At a drive's root: its name + " is empty", the mounted or the mount
// sentence, the small well's title and line. Elsewhere (a subfolder, or no drive): the title +
// " is empty" and the big well's line.
struct EmptyFolder {
  bool driveRoot = false;
  bool mounted = false;
  std::string title;
  std::string sentence;  // empty away from a drive's root
  std::string wellTitle;
  std::string wellLine;
  bool operator==(const EmptyFolder&) const = default;
};
EmptyFolder emptyFolder(const MWPage& page);

}  // namespace pelk::app::views
