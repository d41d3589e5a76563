// The folder area's rules as tables: the state each page draws, the unmounted bar, each state's
// insets, the presentations' widths, the list's header symbol, the listing line and what an empty
// folder says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/views/main-window/model/folder_state.h"
#include "app/models/items/item_order.h"
#include "app/models/items/testing/testing_items.h"

namespace pelk::app::views {
namespace {

using testing::fileItem;
using testing::folderItem;

// Takes any one of the four alternatives by value, so a table row can write
// MWPhase::Failed{"Gone."} or MWPhase::Loading{} in place and still get a whole MWPhase.
MWPhase phaseOf(std::variant<MWPhase::Failed, MWPhase::NoDrive, MWPhase::Loading, MWPhase::Loaded> state) {
  MWPhase phase;
  phase.state = std::move(state);
  return phase;
}

MWPage pageOf(MWPhase phase, std::vector<MWItem> items = {}, std::optional<MWView> picked = std::nullopt,
              bool mounted = true, std::vector<MWCrumb> trail = {}) {
  MWPage page;
  page.drive = MWDrive{"01HZX", "Studio"};
  page.drive->mounted = mounted;
  page.phase = std::move(phase);
  page.items = std::move(items);
  page.picked = picked;
  page.trail = std::move(trail);
  return page;
}

// Two clips, for the rows where it matters that the folder has items or that they are all video.
const std::vector<MWItem> kClips = {fileItem(1, "A001.mov"), fileItem(2, "A002.mov")};

// Most rows make two rules compete, so the table fixes their order: a missing drive beats picked
// columns, picked columns beat a failure, a listing and a loaded folder, and a failure beats the
// items still held. While loading, the items decide: none gives the listing state, earlier ones
// keep the folder drawn.
TEST(FolderState, TheFirstMatchingRowDecides) {
  const struct {
    const char* name;
    MWPage page;
    FolderState state;
  } cases[] = {
      {"no drive, even with columns picked", pageOf(phaseOf(MWPhase::NoDrive{"Ask the owner."}), {}, MWView::columns),
       FolderState::noDrive},
      {"columns picked over a failure", pageOf(phaseOf(MWPhase::Failed{"Gone."}), {}, MWView::columns),
       FolderState::columns},
      {"columns picked while listing", pageOf(phaseOf(MWPhase::Loading{}), {}, MWView::columns), FolderState::columns},
      {"columns picked over a loaded folder", pageOf(phaseOf(MWPhase::Loaded{}), kClips, MWView::columns),
       FolderState::columns},
      {"failed with a mosaic picked", pageOf(phaseOf(MWPhase::Failed{"Gone."}), kClips, MWView::mosaic),
       FolderState::failed},
      {"loading with nothing yet", pageOf(phaseOf(MWPhase::Loading{})), FolderState::listing},
      {"loading over the previous items", pageOf(phaseOf(MWPhase::Loading{}), kClips), FolderState::folder},
      {"loaded", pageOf(phaseOf(MWPhase::Loaded{}), kClips), FolderState::folder},
      {"loaded and empty", pageOf(phaseOf(MWPhase::Loaded{})), FolderState::folder},
  };
  // The row's name is streamed into the message because all rows share this one line; EXPECT,
  // unlike ASSERT, lets the later rows run after a mismatch.
  for (const auto& c : cases) EXPECT_EQ(folderState(c.page), c.state) << c.name;
}

// The first four rows are unmounted and differ in state, so each state that carries the bar is
// tried. The last two take away one condition each: the notice hides the bar although the drive is
// unmounted, and a mounted drive needs none.
TEST(FolderState, TheUnmountedBarHeadsEveryStateButTheNotice) {
  const struct {
    const char* name;
    MWPage page;
    bool bar;
  } cases[] = {
      {"failed", pageOf(phaseOf(MWPhase::Failed{"Gone."}), {}, std::nullopt, false), true},
      {"listing", pageOf(phaseOf(MWPhase::Loading{}), {}, std::nullopt, false), true},
      {"columns", pageOf(phaseOf(MWPhase::Loaded{}), kClips, MWView::columns, false), true},
      {"folder", pageOf(phaseOf(MWPhase::Loaded{}), kClips, std::nullopt, false), true},
      {"the notice", pageOf(phaseOf(MWPhase::NoDrive{"None."}), {}, std::nullopt, false), false},
      {"mounted", pageOf(phaseOf(MWPhase::Loaded{}), kClips, std::nullopt, true), false},
  };
  for (const auto& c : cases) EXPECT_EQ(showsUnmountedBar(c.page), c.bar) << c.name;
  // A loaded page would draw the folder, but with the drive reset there is no mounted flag to
  // read, so the answer has to be false.
  MWPage driveless = pageOf(phaseOf(MWPhase::Loaded{}));
  driveless.drive.reset();
  EXPECT_FALSE(showsUnmountedBar(driveless));
}

// The rows show which numbers follow the argument. stateInsets adds 8 to its argument (16 gives
// 24, 352 gives 360) and columnInsets does the same in its second number (104 gives 112, 52 gives
// 60), while columnsInsets passes its argument through unchanged. A listed transfer raises the
// third number from 16 to 72, and the mosaic's stack starts at 80 where the other layouts start at
// 96.
TEST(FolderState, EachStateHasItsInsets) {
  const struct {
    const char* name;
    FolderInsets got;
    FolderInsets want;
  } cases[] = {
      {"state, no inspector", stateInsets(16), {80, 112, 0, 24}},
      {"state beside the inspector", stateInsets(352), {80, 112, 0, 360}},
      {"columns with a transfer listed", columnsInsets(16, true), {80, 104, 72, 16}},
      {"columns with no transfer", columnsInsets(352, false), {80, 104, 16, 352}},
      {"column with the rail", columnInsets(104), {0, 112, 0, 24}},
      {"column with the rail half gone", columnInsets(52), {0, 60, 0, 24}},
      {"stack of a mosaic", folderStackInsets(MWLayout::mosaic), {80, 0, 88, 0}},
      {"stack of a mixed folder", folderStackInsets(MWLayout::mixed), {96, 0, 88, 0}},
      {"stack of a list", folderStackInsets(MWLayout::list), {96, 0, 88, 0}},
      {"stack of folders", folderStackInsets(MWLayout::folders), {96, 0, 88, 0}},
      {"stack of an empty folder", folderStackInsets(MWLayout::empty), {96, 0, 88, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// In the first row 1280 less the leading 104 and 18 is 1158, and 1280 less 104 and 32 is 1144. The
// 2560 row takes off the same amounts, so no width is capped there. With the rail hidden the
// leading inset is 0: 960 − 18 gives 942 and 960 − 32 gives 928, while the rest widths still give
// up 104, as 838 and 824.
TEST(FolderState, PresentationWidthsFollowTheUsableWidthAndTheLeadingInset) {
  const struct {
    const char* name;
    double w, t, l;
    PresentationWidths want;
  } cases[] = {
      // W′ = W: no inspector. The mosaic and the mixed pictures stop 18 short of the scroll bar.
      {"rail shown", 1280, 16, 104, {1280, 1158, 1158, 1144, 1158, 1144, 1158, 104, 1144}},
      {"rail shown, widest", 2560, 16, 104, {2560, 2438, 2438, 2424, 2438, 2424, 2438, 104, 2424}},
      // W′ = 1280 − 336 = 944 beside the inspector.
      {"inspector shown", 1280, 352, 104, {944, 822, 822, 808, 822, 808, 822, 104, 808}},
      // The rail gone over a scrolled mosaic: the rest widths keep the rail's room.
      {"rail hidden", 960, 16, 0, {960, 942, 838, 928, 942, 824, 838, 0, 928}},
  };
  for (const auto& c : cases) EXPECT_EQ(presentationWidths(c.w, c.t, c.l), c.want) << c.name;
}

// The items are listed in neither date order, with the undated one in the middle, so a result that
// merely kept or reversed the listing would fail. An item without a time sorts after the dated
// ones.
TEST(FolderState, ItemsAreDrawnNewestFirst) {
  MWPage page = pageOf(phaseOf(MWPhase::Loaded{}),
                       {fileItem(1, "Old.mov", Badge::onlineOnly, 0, 100), fileItem(2, "Undated.mov"),
                        fileItem(3, "New.mov", Badge::onlineOnly, 0, 300)});
  std::vector<std::string> names;
  for (const MWItem& item : sortedItems(page)) names.push_back(item.name);
  EXPECT_EQ(names, (std::vector<std::string>{"New.mov", "Old.mov", "Undated.mov"}));
  EXPECT_EQ(page.items.front().name, "Old.mov");  // the page keeps its listing order
}

// A listing hands its order with its items; an order that is not theirs (a page whose items came
// from elsewhere) is worked out again rather than read past their end or for other items.
TEST(FolderState, TheItemsComeInTheOrderTheListingGaveWhenItFitsThem) {
  // The order holds indices into this vector: Old.mov is 0, Undated.mov 1 and New.mov 2.
  MWPage page = pageOf(phaseOf(MWPhase::Loaded{}),
                       {fileItem(1, "Old.mov", Badge::onlineOnly, 0, 100), fileItem(2, "Undated.mov"),
                        fileItem(3, "New.mov", Badge::onlineOnly, 0, 300)});
  const auto names = [](const MWPage& p) {
    std::vector<std::string> out;
    for (const MWItem& item : sortedItems(p)) out.push_back(item.name);
    return out;
  };
  const std::vector<std::string> newest = {"New.mov", "Old.mov", "Undated.mov"};
  page.newestFirst = newestFirstOrder(page.items);
  // These are positions and not item ids: New.mov has id 3 but sits at index 2, so it comes first
  // as 2.
  EXPECT_EQ(page.newestFirst, (std::vector<uint32_t>{2, 0, 1}));
  EXPECT_EQ(names(page), newest);
  // A complete order that disagrees with the dates, so sorting again would show up as a mismatch.
  page.newestFirst = {1, 2, 0};  // read as given: the listing's order is the one drawn
  EXPECT_EQ(names(page), (std::vector<std::string>{"Undated.mov", "New.mov", "Old.mov"}));
  // Two indices for three items. Following them would drop New.mov, so the order has to be worked
  // out from the dates again.
  page.newestFirst = {0, 1};  // not theirs
  EXPECT_EQ(names(page), newest);
  // The two-index order is still set here; a lead picture taken from it could not be New.mov,
  // whose index 2 is not in it.
  EXPECT_EQ(leadPicture(page)->name, "New.mov");
}

// The list view is picked in all three pages, so the symbol can only come from the items. Two
// documents beside one clip give the clapper; clips alone, or a lone folder, give the plain
// folder.
TEST(FolderState, TheListHeaderShowsAClapperOnlyForAFolderThatListsByItself) {
  const std::vector<MWItem> papers = {fileItem(1, "Notes.pdf"), fileItem(2, "Budget.xlsx"), fileItem(3, "A.mov")};
  EXPECT_EQ(listSymbol(pageOf(phaseOf(MWPhase::Loaded{}), papers, MWView::list)), "movieclapper");
  EXPECT_EQ(listSymbol(pageOf(phaseOf(MWPhase::Loaded{}), kClips, MWView::list)), "folder");
  EXPECT_EQ(listSymbol(pageOf(phaseOf(MWPhase::Loaded{}), {folderItem(1, "Dailies")}, MWView::list)), "folder");
}

// The name comes from the trail's crumb, Dailies, and not from the drive, which pageOf names
// Studio.
TEST(FolderState, TheListingLineNamesTheFolder) {
  EXPECT_EQ(listingText(pageOf(phaseOf(MWPhase::Loading{}), {}, std::nullopt, true, {{7, "Dailies"}})),
            "Listing Dailies\u2026");
  MWPage driveless = pageOf(phaseOf(MWPhase::Loading{}));
  // With no crumb and no drive there is nothing to name, and the text keeps its space before the
  // ellipsis.
  driveless.drive.reset();
  EXPECT_EQ(listingText(driveless), "Listing \u2026");
}

// An empty trail on a drive makes the page a root, and one crumb makes it a subfolder. At the root
// the second sentence changes with the mount; in a subfolder the texts stay the same and only the
// second flag changes.
TEST(FolderState, AnEmptyFolderSaysWhereItIsAndWhetherTheDriveIsMounted) {
  MWPage driveless = pageOf(phaseOf(MWPhase::Loaded{}));
  // The trail is empty here too, yet the expected first flag is false: without a drive the page
  // does not count as a root. The missing name leaves the leading space and the double space in
  // the expected texts.
  driveless.drive.reset();
  const struct {
    const char* name;
    MWPage page;
    EmptyFolder want;
  } cases[] = {
      {"root of a mounted drive", pageOf(phaseOf(MWPhase::Loaded{})),
       {true, true, "Studio is empty", "The drive is mounted and ready. Bring in footage, projects or anything else.",
        "Drop files here", "Or drag them onto Studio in Files"}},
      {"root of an unmounted drive", pageOf(phaseOf(MWPhase::Loaded{}), {}, std::nullopt, false),
       {true, false, "Studio is empty", "Mount Studio to bring in footage, projects or anything else.",
        "Drop files here", "Or drag them onto Studio in Files"}},
      {"subfolder of a mounted drive", pageOf(phaseOf(MWPhase::Loaded{}), {}, std::nullopt, true, {{4, "Clips"}}),
       {false, true, "Clips is empty", "", "Clips is empty", "Drop files here, or drag them into Clips in Files"}},
      {"subfolder of an unmounted drive", pageOf(phaseOf(MWPhase::Loaded{}), {}, std::nullopt, false, {{4, "Clips"}}),
       {false, false, "Clips is empty", "", "Clips is empty", "Drop files here, or drag them into Clips in Files"}},
      {"no drive", driveless, {false, false, " is empty", "", " is empty", "Drop files here, or drag them into  in Files"}},
  };
  for (const auto& c : cases) EXPECT_EQ(emptyFolder(c.page), c.want) << c.name;
}

}  // namespace
}  // namespace pelk::app::views
