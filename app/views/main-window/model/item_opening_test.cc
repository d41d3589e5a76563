// Opening an item, the two inspector toggles, the verbs handed to item views and the inspector's
// wiring, against a window whose navigation and actions write down what happens, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/views/main-window/model/inspector_wiring.h"
#include "app/views/main-window/model/item_opening.h"
#include "app/views/main-window/model/shell_item_verbs.h"
#include "app/models/items/testing/testing_items.h"

namespace pelk::app::views {
namespace {

using testing::fileItem;
using testing::folderItem;

// An empty selection prints as "none", so the written calls tell it apart from any item id.
std::string selectionText(const WindowNavigation& n) {
  return n.selection ? std::to_string(*n.selection) : std::string("none");
}

// The navigation and the actions of a window; every call is written down with the selection,
// inspector and player it saw, so the order of writes and calls shows.
struct Window {
  // The binding writes this value and the recorded actions read it, which is how a call's text
  // shows whether a navigation change came before it.
  WindowNavigation nav;
  std::vector<std::string> calls;
  MWActions act;

  // The actions hold this window's address, so a copied or moved Window would have actions that
  // still write to the first one. The tests build each Window in place and pass it on through
  // binding() and act.
  Window() {
    // Runs when an action is called and not when it is set up, so the text shows the navigation at
    // that moment. Only openFolder and openFile use it, as they are the calls whose order against
    // the writes matters.
    const auto seen = [this] {
      return " [sel " + selectionText(nav) + (nav.inspector ? ", inspector" : "") + (nav.cinema ? ", cinema" : "") + "]";
    };
    act.openFolder = [this, seen](const MWItem& i) { calls.push_back("openFolder " + i.name + seen()); };
    act.openFile = [this, seen](const MWItem& i) { calls.push_back("openFile " + i.name + seen()); };
    act.keepOffline = [this](const MWItem& i) { calls.push_back("keepOffline " + i.name); };
    act.makeOnlineOnly = [this](const MWItem& i) { calls.push_back("makeOnlineOnly " + i.name); };
    // Reveal and share may be called without an item, which is recorded as "shown".
    act.reveal = [this](const std::optional<MWItem>& i) { calls.push_back("reveal " + (i ? i->name : "shown")); };
    act.share = [this](const std::optional<MWItem>& i) { calls.push_back("share " + (i ? i->name : "shown")); };
    act.versions = [this](const MWItem& i) { calls.push_back("versions " + i.name); };
    act.fileURL = [](const MWItem& i) -> std::optional<std::string> { return "/Volumes/pelk/d/" + i.name; };
    act.copyIn = [this](const FilePaths& paths, const std::optional<MWItem>& into) {
      calls.push_back("copyIn " + std::to_string(paths.size()) + " -> " + (into ? into->name : "shown"));
    };
    act.show = [this](const WindowAsk& ask) {
      // get_if gives null when the ask is for another place, so such a call is recorded and not
      // dereferenced.
      const auto* drive = std::get_if<WindowAsk::Drive>(&ask.place);
      calls.push_back(drive ? "show drive " + drive->id + (drive->tab == DriveTab::access ? " access" : " other")
                            : std::string("show other"));
    };
  }
  // The getter hands out a copy and the setter replaces the whole navigation. Both point at this
  // window, so the binding must not outlive it.
  NavigationBinding binding() {
    return {[this] { return nav; }, [this](const WindowNavigation& n) { nav = n; }};
  }
};

// Takes the item by value, so the helper can mark a file or a folder and leave the caller's item
// as it was.
MWItem uploadingFrom(MWItem item) {
  item.badge = Badge::remoteUpload;
  item.uploadingFrom = "Studio";
  return item;
}

// Each row gives the navigation before opening, then the expected selection, inspector, player and
// calls. The uploading clip and the uploading folder differ only in kind, which shows that the
// badge matters for files alone. "C01 Slate.MOV" also shows that the extension matches in
// capitals. The rows that start with the inspector on expect it still on, so opening a folder or a
// file leaves it alone.
TEST(ItemOpening, EachKindOfItemOpensItsOwnWay) {
  const struct {
    const char* name;
    MWItem item;
    WindowNavigation start;
    std::optional<uint64_t> selection;
    bool inspector;
    bool cinema;
    std::vector<std::string> calls;
  } cases[] = {
      {"a clip still uploading from another device shows its details and plays nothing",
       uploadingFrom(fileItem(4, "A003.mov")), {}, 4, true, false, {}},
      {"a folder clears the selection before it is gone into", folderItem(7, "Dailies"), {.selection = 4}, std::nullopt,
       false, false, {"openFolder Dailies [sel none]"}},
      {"a folder still uploading is gone into all the same", uploadingFrom(folderItem(7, "Dailies")),
       {.inspector = true, .selection = 4}, std::nullopt, true, false, {"openFolder Dailies [sel none, inspector]"}},
      {"a clip is selected and plays in the player", fileItem(5, "C01 Slate.MOV"), {.selection = 2}, 5, false, true, {}},
      {"a document is selected, then opened", fileItem(6, "Call sheet.pdf"), {}, 6, false, false,
       {"openFile Call sheet.pdf [sel 6]"}},
      {"a still is opened as a file", fileItem(8, "Frame.jpg"), {.inspector = true}, 8, true, false,
       {"openFile Frame.jpg [sel 8, inspector]"}},
      {"a file without an extension is opened", fileItem(9, "README"), {}, 9, false, false, {"openFile README [sel 9]"}},
  };
  for (const auto& c : cases) {
    // A new window for each row, so no calls or navigation carry over from the row before.
    Window w;
    w.nav = c.start;
    openItem(c.item, w.binding(), w.act);
    EXPECT_EQ(w.nav.selection, c.selection) << c.name;
    EXPECT_EQ(w.nav.inspector, c.inspector) << c.name;
    EXPECT_EQ(w.nav.cinema, c.cinema) << c.name;
    EXPECT_EQ(w.calls, c.calls) << c.name;
  }
}

// With empty actions the navigation must still be written and nothing may throw. The document
// selects 6, the folder then clears it, and opening the document again brings 6 back, so both
// branches are seen to write.
TEST(ItemOpening, OpeningWithoutTheWindowsActionsStillSelects) {
  Window w;
  w.act = MWActions{};
  openItem(fileItem(6, "Call sheet.pdf"), w.binding(), w.act);
  openItem(folderItem(7, "Dailies"), w.binding(), w.act);
  EXPECT_EQ(w.nav.selection, std::nullopt);
  openItem(fileItem(6, "Call sheet.pdf"), w.binding(), w.act);
  EXPECT_EQ(w.nav.selection, 6u);
}

// A folder is shown in the inspector here and not gone into. The second call finds the inspector
// already on and must leave it on, which tells setting the flag from flipping it. The empty call
// list shows that neither item was opened.
TEST(ItemOpening, DetailsSelectAndShowTheInspectorWithoutOpening) {
  Window w;
  w.nav.cinema = false;
  showDetails(folderItem(7, "Dailies"), w.binding());
  EXPECT_EQ(w.nav.selection, 7u);
  EXPECT_TRUE(w.nav.inspector);
  showDetails(fileItem(5, "C01.mov"), w.binding());
  EXPECT_EQ(w.nav.selection, 5u);
  EXPECT_TRUE(w.nav.inspector);
  EXPECT_FALSE(w.nav.cinema);
  EXPECT_TRUE(w.calls.empty());
}

// A page with a drive and the given items; the phase and the trail stay at their defaults.
MWPage pageOf(std::vector<MWItem> items) {
  MWPage page;
  page.drive = MWDrive{"01HZX", "Work"};
  page.items = std::move(items);
  return page;
}

// The times are set against the wanted picks: the still at 9000 is newer than both clips, and the
// folder at 99999 is newer than everything. Taking simply the newest item would therefore fail the
// first row, where clip 2 at 2000 is expected, and the third, where Budget.xlsx at 800 beats
// Notes.pdf at 500.
TEST(InspectorToggle, ShownWithNothingSelectedPicksTheDefault) {
  const MWItem oldClip = fileItem(1, "A001.mov", Badge::onlineOnly, 0, 1000);
  const MWItem newClip = fileItem(2, "A002.mov", Badge::onlineOnly, 0, 2000);
  const MWItem newestStill = fileItem(3, "Still.jpg", Badge::onlineOnly, 0, 9000);
  const MWItem oldStill = fileItem(4, "Old.png", Badge::onlineOnly, 0, 10);
  const MWItem doc = fileItem(5, "Notes.pdf", Badge::onlineOnly, 0, 500);
  const MWItem newerDoc = fileItem(6, "Budget.xlsx", Badge::onlineOnly, 0, 800);
  const MWItem newestFolder = folderItem(7, "Selects", 99999);
  const MWItem folder = folderItem(8, "Dailies", 5);
  const struct {
    const char* name;
    std::vector<MWItem> items;
    std::optional<uint64_t> picked;
  } cases[] = {
      {"the newest clip, though a still and a folder are newer",
       {oldClip, newestStill, newClip, doc, newestFolder}, 2},
      {"the newest still when there is no clip", {oldStill, doc, newestStill, newestFolder}, 3},
      {"else the newest item that is not a folder", {doc, newestFolder, newerDoc, folder}, 6},
      {"two folders and a document: the document", {folder, newestFolder, doc}, 5},
      {"folders only: nothing", {folder, newestFolder}, std::nullopt},
      {"an empty page: nothing", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    const MWPage page = pageOf(c.items);
    Window w;
    // A new window has the inspector off and nothing selected, which is the one state in which the
    // toggle picks.
    toggleInspector(page, w.binding());
    EXPECT_TRUE(w.nav.inspector) << c.name;
    EXPECT_EQ(w.nav.selection, c.picked) << c.name;
  }
}

// The clip with id 1 would be the default, so the selection staying at 5 shows that the toggle did
// not pick again.
TEST(InspectorToggle, KeepsASelectionAndHidingLeavesIt) {
  const MWPage page = pageOf({fileItem(1, "A001.mov"), fileItem(5, "Notes.pdf")});
  Window w;
  w.nav.selection = 5;
  toggleInspector(page, w.binding());
  EXPECT_TRUE(w.nav.inspector);
  EXPECT_EQ(w.nav.selection, 5u);
  toggleInspector(page, w.binding());
  EXPECT_FALSE(w.nav.inspector);
  EXPECT_EQ(w.nav.selection, 5u);
  // Hidden with nothing selected, it does not pick.
  w.nav = {.inspector = true};
  // The flag is on before this call, so the toggle hides the inspector and skips the pick,
  // although the page has a clip to offer.
  toggleInspector(page, w.binding());
  EXPECT_FALSE(w.nav.inspector);
  EXPECT_EQ(w.nav.selection, std::nullopt);
}

// Starts with another item selected, 9, so the move to 2 is visible. The player stays on through
// both toggles.
TEST(InspectorToggle, ThePlayersToggleSelectsItsItem) {
  Window w;
  w.nav = {.inspector = false, .selection = 9, .cinema = true};
  const MWItem clip = fileItem(2, "A002.mov");
  toggleCinemaInspector(clip, w.binding());
  EXPECT_TRUE(w.nav.inspector);
  EXPECT_EQ(w.nav.selection, 2u);
  EXPECT_TRUE(w.nav.cinema);
  // The second toggle hides the inspector but writes the selection again, so it stays at 2 and
  // does not go back to 9.
  toggleCinemaInspector(clip, w.binding());
  EXPECT_FALSE(w.nav.inspector);
  EXPECT_EQ(w.nav.selection, 2u);
  // Leaving the player changes that flag alone; the clip stays selected for the window behind it.
  setCinema(false, w.binding());
  EXPECT_FALSE(w.nav.cinema);
  EXPECT_EQ(w.nav.selection, 2u);
}

// Opening and details come from the two callbacks and are kept in own, while the other verbs reach
// the window's actions and land in w.calls. Two lists make a verb wired to the wrong side show up.
TEST(ShellItemVerbs, EachVerbRunsItsAction) {
  Window w;
  std::vector<std::string> own;
  // The copied actions still write to w, since their closures hold its address.
  MWActions act = w.act;
  act.shareSoon = true;
  const MWItemVerbs verbs = shellItemVerbs(
      act, [&](const MWItem& i) { own.push_back("open " + i.name); }, [&](const MWItem& i) { own.push_back("details " + i.name); });
  const MWItem clip = fileItem(2, "A002.mov");
  const MWItem folder = folderItem(7, "Dailies");
  verbs.open(clip);
  verbs.details(clip);
  verbs.reveal(clip);
  verbs.keepOffline(clip);
  verbs.onlineOnly(clip);
  verbs.share(clip);
  verbs.versions(clip);
  verbs.copyIn({"/tmp/a", "/tmp/b"}, folder);
  verbs.copyIn({"/tmp/a"}, std::nullopt);
  EXPECT_EQ(own, (std::vector<std::string>{"open A002.mov", "details A002.mov"}));
  // The verb onlineOnly runs the action makeOnlineOnly. The last entry comes from a drop without a
  // target folder, which reaches the action as an empty optional.
  EXPECT_EQ(w.calls, (std::vector<std::string>{"reveal A002.mov", "keepOffline A002.mov", "makeOnlineOnly A002.mov",
                                               "share A002.mov", "versions A002.mov", "copyIn 2 -> Dailies",
                                               "copyIn 1 -> shown"}));
  EXPECT_EQ(verbs.fileURL(clip), "/Volumes/pelk/d/A002.mov");
  EXPECT_TRUE(verbs.shareSoon);
}

// A missing action leaves the verb itself empty, so a view can test the verb before offering it.
// inspectorFor works the other way: its closures are set even then and do nothing when called.
TEST(ShellItemVerbs, AnActionLeftOutLeavesItsVerbEmpty) {
  MWActions act;
  const MWItemVerbs verbs = shellItemVerbs(act, [](const MWItem&) {}, [](const MWItem&) {});
  EXPECT_FALSE(verbs.reveal);
  EXPECT_FALSE(verbs.share);
  EXPECT_FALSE(verbs.keepOffline);
  EXPECT_FALSE(verbs.fileURL);
  EXPECT_FALSE(verbs.shareSoon);
}

// The item is renamed between making the wiring and using it, and every recorded call must still
// carry the old name. Access is the exception: it names the drive's id, taken from the page. The
// role comes back as "Owner", with its capital kept.
TEST(InspectorWiring, ActsOnTheItemItWasMadeWith) {
  Window w;
  w.act.shareSoon = true;
  MWPage page = pageOf({fileItem(2, "A002.mov")});
  MWItem item = page.items[0];
  const InspectorWiring wiring = inspectorFor(item, page, std::string("Owner"), w.act);
  item.name = "renamed.mov";  // the wiring keeps its own copy
  wiring.keep();
  wiring.reveal();
  wiring.share();
  wiring.versions();
  wiring.access();
  EXPECT_EQ(w.calls, (std::vector<std::string>{"keepOffline A002.mov", "reveal A002.mov", "share A002.mov",
                                               "versions A002.mov", "show drive 01HZX access"}));
  EXPECT_EQ(wiring.role, "Owner");
  EXPECT_EQ(wiring.item.id, 2u);
  EXPECT_TRUE(wiring.shareSoon);
}

// The window does have a show action here, so the empty call list comes from the missing drive
// alone.
TEST(InspectorWiring, AccessWithoutADriveDoesNothing) {
  Window w;
  MWPage page;
  page.items = {fileItem(2, "A002.mov")};
  const InspectorWiring wiring = inspectorFor(page.items[0], page, std::nullopt, w.act);
  wiring.access();
  EXPECT_TRUE(w.calls.empty());
  EXPECT_EQ(wiring.role, std::nullopt);
  // Without the window's actions every key does nothing rather than fail.
  const InspectorWiring bare = inspectorFor(page.items[0], pageOf({}), std::nullopt, MWActions{});
  bare.keep();
  bare.reveal();
  bare.share();
  bare.versions();
  // This page has a drive, so the closure that looks for the show action runs here, and not the
  // empty one used without a drive.
  bare.access();
}

}  // namespace
}  // namespace pelk::app::views
