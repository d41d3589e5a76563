// The shell's derived values as tables: the selected item, when the inspector and the islands
// show, when scrolling may hide the islands, the insets, the tint, the drives island's tallest
// size, the steering ratio, the pointer's reveal zone, the window buttons' cut-off, and which
// animation carries each change.
#include <gtest/gtest.h>

#include <string>

#include "app/views/main-window/model/shell_geometry.h"
#include "app/views/main-window/model/shell_motion.h"
#include "app/models/items/testing/testing_items.h"

namespace pelk::app::views {
namespace {

using testing::fileItem;
using testing::folderItem;

// A loaded page on a cobalt drive. The phase has to be set because wallActive refuses any page
// that is not loaded. Without a picked view the layout follows from the items alone.
MWPage loaded(std::vector<MWItem> items, std::optional<MWView> picked = std::nullopt) {
  MWPage page;
  page.drive = MWDrive{"01HZX", "Work"};
  page.drive->colour = "cobalt";
  page.phase.state = MWPhase::Loaded{};
  page.items = std::move(items);
  page.picked = picked;
  return page;
}

// Media only, so the page is drawn as a mosaic unless a view is picked.
const std::vector<MWItem> kMedia = {fileItem(1, "A001.mov"), fileItem(2, "Still.jpg"), fileItem(3, "A002.mov")};
// Two media files out of three still give a mosaic whose scrolling may hide the islands.
const std::vector<MWItem> kMixed = {fileItem(1, "A001.mov"), fileItem(2, "Still.jpg"), fileItem(3, "Notes.pdf")};
// One media file out of three is not enough: this page becomes a list unless a mosaic is picked.
const std::vector<MWItem> kPapers = {fileItem(1, "Notes.pdf"), fileItem(2, "Budget.xlsx"), fileItem(3, "A.mov")};
const std::vector<MWItem> kFolders = {folderItem(1, "Dailies"), folderItem(2, "Selects")};

// Showing the inspector takes three things at once: the wish for it, a selected id found on the
// page, and no place in the route. Each of the next rows takes one of them away. The trailing
// inset is 320 + 2 × 16 = 352 with the inspector and 16 without. The player row separates the two
// functions: inspectorShown ignores the player, while trailingInset falls back to 16 under it.
TEST(ShellGeometry, TheInspectorShowsOnlyForAnItemOnThePageWhileBrowsing) {
  const MWPage page = loaded(kMedia);
  const struct {
    const char* name;
    ShellView view;
    bool shown;
    double trailing;
  } cases[] = {
      {"wanted with an item of the page selected", {.nav = {.inspector = true, .selection = 2}}, true, 352},
      {"not wanted", {.nav = {.inspector = false, .selection = 2}}, false, 16},
      {"wanted with nothing selected", {.nav = {.inspector = true}}, false, 16},
      {"the selection left the page", {.nav = {.inspector = true, .selection = 44}}, false, 16},
      {"a place instead of the folder", {.nav = {.route = {MWPlace::trash}, .inspector = true, .selection = 2}}, false, 16},
      {"under the player it shows but the content keeps the edge inset",
       {.nav = {.inspector = true, .selection = 2, .cinema = true}}, true, 16},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inspectorShown(page, c.view), c.shown) << c.name;
    EXPECT_EQ(trailingInset(page, c.view), c.trailing) << c.name;
  }
  // An id with no match gives the same empty result as no selection, which is how a stale
  // selection closes the inspector.
  EXPECT_EQ(selectedItem(page, 3)->name, "A002.mov");
  EXPECT_EQ(selectedItem(page, std::nullopt), std::nullopt);
  EXPECT_EQ(selectedItem(page, 44), std::nullopt);
}

// Active and enabled part ways once something covers the wall: the player, an overlay or a sheet
// switches enabled off but leaves active on. The leading inset follows active, so a hidden rail
// stays at 0 under a cover instead of jumping back to 104. When the wall is not active, wallHidden
// has no effect on the inset. The imposed fraction scales it: 0.25 × 104 = 26.
TEST(ShellGeometry, OnlyALoadedMosaicHidesTheIslandsAndGivesUpItsLeadingInset) {
  // Both copies keep the media items, so only the phase can make the wall inactive.
  MWPage loading = loaded(kMedia);
  loading.phase.state = MWPhase::Loading{};
  MWPage failed = loaded(kMedia);
  failed.phase.state = MWPhase::Failed{"no"};
  const ShellView hidden{.wallHidden = true};
  const struct {
    const char* name;
    MWPage page;
    ShellView view;
    bool active;
    bool enabled;
    double leading;
  } cases[] = {
      {"a mosaic of media, hidden", loaded(kMedia), hidden, true, true, 0},
      {"a mosaic of media, shown", loaded(kMedia), {}, true, true, 104},
      {"a mixed folder", loaded(kMixed), hidden, true, true, 0},
      {"media picked as a list", loaded(kMedia, MWView::list), hidden, false, false, 104},
      {"papers, a list by itself", loaded(kPapers), hidden, false, false, 104},
      {"papers picked as a mosaic", loaded(kPapers, MWView::mosaic), hidden, true, true, 0},
      {"columns", loaded(kMedia, MWView::columns), hidden, false, false, 104},
      {"an empty folder", loaded({}), hidden, false, false, 104},
      {"folders only", loaded(kFolders), hidden, false, false, 104},
      {"still loading", loading, hidden, false, false, 104},
      {"failed", failed, hidden, false, false, 104},
      {"a place", loaded(kMedia), {.nav = {.route = {MWPlace::settings}}, .wallHidden = true}, false, false, 104},
      {"the player over it", loaded(kMedia), {.nav = {.cinema = true}, .wallHidden = true}, true, false, 0},
      {"an overlay over it", loaded(kMedia), {.nav = {.overlay = MWOverlay::transfers}, .wallHidden = true}, true, false, 0},
      {"a sheet over it", loaded(kMedia), {.sheet = true, .wallHidden = true}, true, false, 0},
      {"the update sheet over it", loaded(kMedia), {.updateSheet = true, .wallHidden = true}, true, false, 0},
      {"half way, imposed", loaded(kMedia), {.islands = 0.25}, true, true, 26},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wallActive(c.page, c.view), c.active) << c.name;
    EXPECT_EQ(wallEnabled(c.page, c.view), c.enabled) << c.name;
    EXPECT_DOUBLE_EQ(contentLeading(c.page, c.view), c.leading) << c.name;
  }
}

// An imposed fraction wins over the wall's wish in both directions. An imposed 0 counts as set: it
// gives 0 here, where leaving it unset would give 1.
TEST(ShellGeometry, TheIslandsFractionAndTheWindowButtons) {
  EXPECT_EQ(islandsShown({}), 1);
  EXPECT_EQ(islandsShown({.wallHidden = true}), 0);
  EXPECT_EQ(islandsShown({.wallHidden = true, .islands = 0.75}), 0.75);
  EXPECT_EQ(islandsShown({.islands = 0}), 0);
  const struct {
    double shown;
    bool hidden;
  } lights[] = {{0, true}, {0.49, true}, {0.4999999, true}, {0.5, false}, {0.75, false}, {1, false}};
  // The cut-off is strict: 0.4999999 hides the window buttons and exactly 0.5 keeps them.
  for (const auto& c : lights) EXPECT_EQ(lightsHidden(c.shown), c.hidden) << c.shown;
}

// With a height of 300 and a utility island of 116, 300 − 80 − 32 − 116 = 72 meets the floor
// exactly. With 200 the sum is −12 and the floor of 72 takes over, so the size never turns
// negative.
TEST(ShellGeometry, TheDrivesIslandStopsAboveTheUtilityIsland) {
  const struct {
    double height;
    double utility;
    double max;
  } cases[] = {
      {800, 0, 688},    // before the utility island reports: H − 112
      {800, 180, 508},  // H − 80 − 32 − 180
      {600, 180, 308},
      {300, 116, 72},   // exactly the floor
      {300, 200, 72},   // a tall utility island: the floor holds
      {100, 0, 72},
  };
  for (const auto& c : cases) EXPECT_EQ(drivesIslandMaxHeight(c.height, c.utility), c.max) << c.height << " " << c.utility;
  // Only one edge inset comes off here, against two for the drives island: 800 − 80 − 16 = 704.
  EXPECT_EQ(inspectorMaxHeight(800), 704);
  EXPECT_EQ(inspectorMaxHeight(600), 504);
}

// Hiding and showing give reciprocal ratios, so a mosaic that grows as the islands go shrinks back
// by the same factor when they return. Beside the inspector at 960 wide, w = 960 − 336 = 624 and r
// = 624 − 104 = 520. The last two rows reach r = 0 and r = 64 − 104 = −40, where there is no ratio
// to give. A width of 104.5 leaves r = 0.5 and still yields one.
TEST(ShellGeometry, SteeringKeepsTheContentUnderThePointerOrIsLeftOff) {
  const struct {
    const char* name;
    bool hiding;
    double width;
    double trailing;
    std::optional<double> ratio;
  } cases[] = {
      {"hiding at 1280", true, 1280, 16, 1280.0 / 1176.0},
      {"showing at 1280", false, 1280, 16, 1176.0 / 1280.0},
      {"hiding beside the inspector", true, 1280, 352, 944.0 / 840.0},
      {"showing beside the inspector", false, 960, 352, 520.0 / 624.0},
      {"r just above 0", true, 104.5, 16, 104.5 / 0.5},
      {"r is 0", true, 104, 16, std::nullopt},
      {"r below 0", false, 400, 352, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<double> got = steeringRatio(c.hiding, c.width, c.trailing);
    // A fatal check, so the expected ratio is only dereferenced below when both sides have a
    // value.
    ASSERT_EQ(got.has_value(), c.ratio.has_value()) << c.name;
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.ratio) << c.name;
    }
  }
}

// Either margin is enough by itself, and its edge at 16 is included. Just past both, at 16.5 and
// 16.5, nothing is revealed.
TEST(ShellGeometry, ThePointerRevealsFromTheLeadingAndTopMargins) {
  const struct {
    double x, y;
    bool reveals;
  } cases[] = {{16, 400, true}, {400, 16, true}, {0, 0, true},       {16.5, 16.5, false},
               {16.5, 400, false}, {400, 16.5, false}, {600, 300, false}};
  for (const auto& c : cases) EXPECT_EQ(revealsIslands(c.x, c.y), c.reveals) << c.x << "," << c.y;
}

TEST(ShellGeometry, TheTintIsTheDrivesColourElseTheNeutralOne) {
  MWPage page = loaded(kMedia);
  EXPECT_EQ(driveTint(page).name, "driveCobalt");
  // An unknown colour name and a missing drive take different paths in driveTint and must end at
  // the same neutral token.
  page.drive->colour = "not a colour";
  EXPECT_EQ(driveTint(page).name, "drivePitch");
  EXPECT_EQ(driveTint(MWPage{}).name, "drivePitch");
  EXPECT_EQ(driveTint(MWPage{}).light, (design::Rgba{0.0863, 0.0863, 0.0863, 1}));
}

// Two functions divide the watched values: layerMotion answers for the player, wall, inspector,
// transfers and overlays, shellMotion for the two sheets. Direction matters for some. Transfers
// and overlays arrive on a spring and leave with the exit motion, while the inspector uses its
// spring both ways. Swapping one overlay for another counts as opening. When the player and the
// inspector change together, the player's motion wins.
TEST(ShellMotion, EachWatchedValueChoosesItsAnimation) {
  // The resting state has transfers empty, which is why the rows for transfers set that flag to
  // false.
  const ShellWatched rest;
  // Changes a copy of the resting state, so a row differs from rest only in the fields it names.
  const auto with = [&](auto change) {
    ShellWatched w = rest;
    change(w);
    return w;
  };
  const struct {
    const char* name;
    ShellWatched before, after;
    std::optional<std::string_view> layer, shell;
  } cases[] = {
      {"the player opens", rest, with([](auto& w) { w.cinema = true; }), kQuickMotion, std::nullopt},
      {"the player closes", with([](auto& w) { w.cinema = true; }), rest, kQuickMotion, std::nullopt},
      {"the wall hides", rest, with([](auto& w) { w.wallHidden = true; }), kQuickMotion, std::nullopt},
      {"the inspector comes", rest, with([](auto& w) { w.inspectorShown = true; }), kIslandSpring, std::nullopt},
      {"the inspector goes", with([](auto& w) { w.inspectorShown = true; }), rest, kIslandSpring, std::nullopt},
      {"transfers start", rest, with([](auto& w) { w.transfersEmpty = false; }), kIslandSpring, std::nullopt},
      {"transfers end", with([](auto& w) { w.transfersEmpty = false; }), rest, kExitMotion, std::nullopt},
      {"an overlay opens", rest, with([](auto& w) { w.overlay = MWOverlay::workspaces; }), kOverlaySpring, std::nullopt},
      {"an overlay closes", with([](auto& w) { w.overlay = MWOverlay::transfers; }), rest, kExitMotion, std::nullopt},
      {"one overlay for another", with([](auto& w) { w.overlay = MWOverlay::transfers; }),
       with([](auto& w) { w.overlay = MWOverlay::driveMenu; }), kOverlaySpring, std::nullopt},
      {"a sheet comes up", rest, with([](auto& w) { w.sheet = true; }), std::nullopt, kIslandSpring},
      {"the update sheet goes", with([](auto& w) { w.updateSheet = true; }), rest, std::nullopt, kIslandSpring},
      {"the player and the inspector at once: the player's", rest,
       with([](auto& w) { w.cinema = true; w.inspectorShown = true; }), kQuickMotion, std::nullopt},
      {"nothing watched changed", rest, rest, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(layerMotion(c.before, c.after, false), c.layer) << c.name;
    EXPECT_EQ(shellMotion(c.before, c.after, false), c.shell) << c.name;
    // Reduce motion overrides every row: no animation, whatever changed.
    EXPECT_EQ(layerMotion(c.before, c.after, true), std::nullopt) << c.name << ", reduce motion";
    EXPECT_EQ(shellMotion(c.before, c.after, true), std::nullopt) << c.name << ", reduce motion";
  }
  // The names are the design system's tokens of the shell's curves and springs.
  for (std::string_view token : {kQuickMotion, kIslandSpring, kExitMotion, kOverlaySpring}) {
    // The table compares names only, so this check is what catches a name the design system does
    // not know.
    EXPECT_NE(design::findMotion(token), nullptr) << token;
  }
  EXPECT_EQ(design::findMotion(kQuickMotion)->seconds, 0.18);
  EXPECT_EQ(design::findMotion(kIslandSpring)->response, 0.38);
}

}  // namespace
}  // namespace pelk::app::views
