// The top bar's rules: which presentation the view switch lights, its four segments in each state
// of the page and the player, the density switch beside them, how the workspace pill speaks, and a
// crumb's menu.
#include <gtest/gtest.h>

#include "app/models/items/testing/testing_items.h"
#include "app/views/main-window/model/view_bar.h"
#include "app/views/main-window/model/window_bar.h"

namespace pelk::app::views {
namespace {

using testing::fileItem;
using testing::folderItem;

// The page has a drive open, so a case about having none must reset it afterwards. Leaving picked
// out means the view is chosen from the items.
MWPage pageOf(std::vector<MWItem> items, std::optional<MWView> picked = std::nullopt) {
  MWPage p;
  p.drive = MWDrive{"01HZX", "Studio"};
  p.items = std::move(items);
  p.picked = picked;
  return p;
}

// Both files are media, and the .mov is also what makes Cinema available; a still alone would not
// be a video to play.
const std::vector<MWItem> kMedia = {fileItem(1, "A001.mov"), fileItem(2, "Frame.jpg")};
// One still among four documents: media under half of the files.
const std::vector<MWItem> kPapers = {fileItem(1, "Frame.jpg"), fileItem(2, "Call sheet.pdf"), fileItem(3, "Budget.xlsx"),
                                     fileItem(4, "Notes.txt"), fileItem(5, "Script.docx")};
// A clip and a still beside two documents: mixed.
const std::vector<MWItem> kMixed = {fileItem(1, "A001.mov"), fileItem(2, "Frame.jpg"), fileItem(3, "Notes.txt"),
                                    fileItem(4, "Budget.xlsx")};
// With no files there is no share of media to weigh, and the rows below expect mosaic for such a
// folder.
const std::vector<MWItem> kFolders = {folderItem(1, "Dailies"), folderItem(2, "Sound")};

// Over an empty folder a columns pick stays lit and a mosaic pick does not, matching the segments
// further down, where Mosaic is disabled and Columns is not. Over items a pick beats the contents.
// Without a pick, two media files of four in kMixed are enough for mosaic, while one of five in
// kPapers gives list.
TEST(LitView, PickedEmptyAndAutomatic) {
  const struct {
    const char* name;
    std::vector<MWItem> items;
    std::optional<MWView> picked;
    std::optional<MWView> lit;
  } cases[] = {
      {"columns picked over an empty folder", {}, MWView::columns, MWView::columns},
      {"mosaic picked over an empty folder", {}, MWView::mosaic, std::nullopt},
      {"nothing picked over an empty folder", {}, std::nullopt, std::nullopt},
      {"list picked over media", kMedia, MWView::list, MWView::list},
      {"mosaic picked over papers", kPapers, MWView::mosaic, MWView::mosaic},
      {"columns picked over papers", kPapers, MWView::columns, MWView::columns},
      {"media alone", kMedia, std::nullopt, MWView::mosaic},
      {"media under half", kPapers, std::nullopt, MWView::list},
      {"mixed", kMixed, std::nullopt, MWView::mosaic},
      {"folders alone", kFolders, std::nullopt, MWView::mosaic},
  };
  for (const auto& c : cases) EXPECT_EQ(litView(pageOf(c.items, c.picked)), c.lit) << c.name;
}

// Each segment as "<lit><enabled> <help>": "+" lit or enabled, "-" not.
std::vector<std::string> look(const MWPage& page, bool cinema) {
  std::vector<std::string> out;
  // The strings keep the order of viewSegments, so the expected lists below fix the order of the
  // segments too.
  for (const ViewSegment& s : viewSegments(page, cinema)) {
    // A disabled segment's help goes on after its name with the reason, so comparing the whole
    // text also checks that the right reason is given.
    out.push_back(std::string(s.lit ? "+" : "-") + (s.enabled ? "+" : "-") + " " + s.help);
  }
  return out;
}

TEST(ViewSegments, EachStateOfThePageAndThePlayer) {
  MWPage noDrive = pageOf({});
  // An open but empty folder still allows Columns. Taking the drive away is what disables it, with
  // a help text of its own.
  noDrive.drive.reset();
  const struct {
    const char* name;
    MWPage page;
    bool cinema;
    std::vector<std::string> segments;
  } cases[] = {
      {"media, nothing picked", pageOf(kMedia), false, {"++ Mosaic", "-+ List", "-+ Columns", "-+ Cinema"}},
      {"papers, nothing picked", pageOf(kPapers), false,
       {"-+ Mosaic", "++ List", "-+ Columns", "-- Cinema: No video in this folder to play"}},
      {"columns picked", pageOf(kMixed, MWView::columns), false, {"-+ Mosaic", "-+ List", "++ Columns", "-+ Cinema"}},
      {"the player over a picked list", pageOf(kMedia, MWView::list), true,
       {"-+ Mosaic", "-+ List", "-+ Columns", "++ Cinema"}},
      {"an empty folder", pageOf({}), false,
       {"-- Mosaic: Nothing in this folder to show", "-- List: Nothing in this folder to list", "-+ Columns",
        "-- Cinema: No video in this folder to play"}},
      {"an empty folder in columns", pageOf({}, MWView::columns), false,
       {"-- Mosaic: Nothing in this folder to show", "-- List: Nothing in this folder to list", "++ Columns",
        "-- Cinema: No video in this folder to play"}},
      {"folders alone", pageOf(kFolders), false,
       {"++ Mosaic", "-+ List", "-+ Columns", "-- Cinema: No video in this folder to play"}},
      {"no drive", noDrive, false,
       {"-- Mosaic: Nothing in this folder to show", "-- List: Nothing in this folder to list",
        "-- Columns: No drive open", "-- Cinema: No video in this folder to play"}},
  };
  // While the player is open Cinema is the one lit segment, even over a picked list. An empty
  // folder with nothing picked lights none.
  for (const auto& c : cases) EXPECT_EQ(look(c.page, c.cinema), c.segments) << c.name;

  // look() leaves out the name and the symbol, so they are checked here once; one page is enough
  // to read them from.
  const auto segments = viewSegments(pageOf(kMedia), false);
  const std::vector<std::pair<std::string, std::string>> named = {
      {"Mosaic", "square.grid.2x2"}, {"List", "list.bullet"}, {"Columns", "rectangle.split.3x1"},
      {"Cinema", "play.rectangle"}};
  // The loop runs to the size of segments but also indexes named, so a new segment needs an entry
  // in named or the index runs past its end.
  for (size_t i = 0; i < segments.size(); ++i) {
    EXPECT_EQ(segments[i].name, named[i].first);
    EXPECT_EQ(segments[i].symbol, named[i].second);
  }
}

TEST(ViewSegments, AVideoIsKnownByItsExtensionWhateverItsCase) {
  // Index 3 is Cinema, the last of the four segments.
  EXPECT_TRUE(viewSegments(pageOf({fileItem(1, "TAKE.MOV")}), false)[3].enabled);
  // A folder named like a clip is still a folder.
  EXPECT_FALSE(viewSegments(pageOf({folderItem(1, "Trailer.mov")}), false)[3].enabled);
}

// It follows what is lit, not only what was picked: the player lights Cinema in place of the
// picked columns and hides the switch. An empty folder keeps it, since a columns pick stays lit
// there.
TEST(DensitySwitch, OnlyWithColumnsLitAndNoPlayer) {
  EXPECT_TRUE(showsDensitySwitch(pageOf(kMixed, MWView::columns), false));
  EXPECT_TRUE(showsDensitySwitch(pageOf({}, MWView::columns), false));
  EXPECT_FALSE(showsDensitySwitch(pageOf(kMixed, MWView::columns), true));
  EXPECT_FALSE(showsDensitySwitch(pageOf(kMixed, MWView::list), false));
  EXPECT_FALSE(showsDensitySwitch(pageOf(kMixed), false));
}

// The role's case is evened out for speech, so "OWNER" is spoken as "Owner". Without a workspace
// no role follows.
TEST(WorkspacePill, SpeaksTheWorkspaceAndTheRolesTitle) {
  EXPECT_EQ(pillAccessibleName(std::nullopt), "Workspace: none");
  EXPECT_EQ(pillAccessibleName(PillWorkspace{"Atlas", "admin"}), "Workspace: Atlas, Admin");
  EXPECT_EQ(pillAccessibleName(PillWorkspace{"Atlas", "OWNER"}), "Workspace: Atlas, Owner");
  EXPECT_EQ(pillAccessibleName(PillWorkspace{"Atlas", "viewer"}), "Workspace: Atlas, Viewer");
}

TEST(CrumbMenu, OneEntryThatGoesWhereTheCrumbDoes) {
  int went = 0;
  const std::vector<MenuEntry> menu = crumbMenuEntries("Dailies", [&] { ++went; });
  // Stops here if the count is wrong, so that menu[0] below is not read from an empty list.
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].id, "open");
  EXPECT_EQ(menu[0].kind, MenuEntry::Kind::verb);
  EXPECT_EQ(menu[0].title, "Open Dailies");
  EXPECT_EQ(menu[0].symbol, "folder");
  EXPECT_TRUE(menu[0].enabled);
  EXPECT_FALSE(menu[0].destructive);
  EXPECT_FALSE(menu[0].shortcut);
  menu[0].run();
  // One run must call the callback once. A call made while the menu was being built would leave
  // the counter at 2.
  EXPECT_EQ(went, 1);
}

}  // namespace
}  // namespace pelk::app::views
