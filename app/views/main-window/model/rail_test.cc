// The rail's rules as tables: a tile's summary and its menu in each state of the drive, which tile
// shows as open on each route, the menus of the "New drive" place, the island, the Team and
// Settings places and the account button, and the drive menu's Trash row.
#include <gtest/gtest.h>

#include <ctime>

#include "app/views/main-window/model/drive_menu.h"
#include "app/views/main-window/model/drives_island.h"
#include "app/views/main-window/model/rail_drive.h"
#include "app/views/main-window/model/utility_island.h"

namespace pelk::app::views {
namespace {

struct Entry {
  const char* id;
  const char* title;
  const char* symbol;  // "" for none
  bool enabled;
};

// Compares a menu with the expected rows in order. The sizes are asserted first because the loop
// indexes both lists with the same i; a mismatch ends this helper but not the test that called it.
void expectMenu(const std::vector<MenuEntry>& menu, const std::vector<Entry>& expected, const std::string& what) {
  ASSERT_EQ(menu.size(), expected.size()) << what;
  for (size_t i = 0; i < menu.size(); ++i) {
    EXPECT_EQ(menu[i].id, expected[i].id) << what;
    EXPECT_EQ(menu[i].title, expected[i].title) << what << " " << expected[i].id;
    EXPECT_EQ(menu[i].symbol.value_or(""), expected[i].symbol) << what << " " << expected[i].id;
    EXPECT_EQ(menu[i].enabled, expected[i].enabled) << what << " " << expected[i].id;
    EXPECT_FALSE(menu[i].destructive) << what << " " << expected[i].id;
    EXPECT_FALSE(menu[i].shortcut.has_value()) << what << " " << expected[i].id;
    // Ties the kind to the id in both directions: "-places" must be a divider, and "open" must not
    // be one.
    EXPECT_EQ(menu[i].kind == MenuEntry::Kind::divider, menu[i].id[0] == '-') << what << " " << expected[i].id;
  }
}

// Noon of a day in UTC, so the day is the same in every time zone a test machine runs in.
int64_t noonUTC(int year, int month, int day) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so March 3, 2027 is stored as 127, 2 and 3.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  // timegm reads the fields as UTC, where mktime would apply the local zone. It gives seconds; the
  // widening to 64 bits comes before the multiplication that turns them into milliseconds.
  return int64_t(timegm(&t)) * 1000;
}

// Leaves the sharing fields unset, so the drive counts as one's own until a test fills them in.
// `line` is the status text.
MWDrive drive(std::string name, bool mounted, std::string line, bool working = false) {
  MWDrive d;
  // Takes the name before the next line moves it away. The route tests write the result out as a
  // literal: "Footage" gives "d-Footage".
  d.id = "d-" + name;
  d.name = std::move(name);
  d.mounted = mounted;
  d.line = std::move(line);
  d.working = working;
  return d;
}

// The summary of one's own drive lowers the whole status line, letters beyond ASCII included,
// while a shared drive's summary leaves the line out altogether. The shared variants are built one
// from another, each adding to the one before.
TEST(RailDriveSummary, OwnAndSharedDrives) {
  MWDrive shared = drive("Footage", true, "Mounted");
  shared.sharedBy = "Atlas";
  MWDrive sharedUntil = shared;
  sharedUntil.guestEnds = noonUTC(2027, 3, 3);
  MWDrive sharedWorking = sharedUntil;
  sharedWorking.working = true;
  sharedWorking.line = "Mounting";
  const struct {
    const char* what;
    MWDrive drive;
    const char* summary;
  } cases[] = {
      {"own, mounting", drive("Footage", false, "Mounting", true), "Footage, mounting"},
      {"own, its whole line lowered", drive("Studio", true, "Mounted \u00b7 On This Device"),
       "Studio, mounted \u00b7 on this device"},
      {"own, a line beyond ASCII", drive("Archiv", false, "\u00dcBERF\u00c4LLIG"), "Archiv, \u00fcberf\u00e4llig"},
      {"shared until a day", sharedUntil, "Footage, shared by Atlas, Guest, until Mar 3"},
      {"shared with no end", shared, "Footage, shared by Atlas, Guest"},
      // A shared drive is summed up by who shares it, whatever it is doing.
      {"shared, working", sharedWorking, "Footage, shared by Atlas, Guest, until Mar 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(RailDrive::summary(c.drive), c.summary) << c.what;
}

// Each action records its name when run.
struct Recorder {
  std::vector<std::string> runs;
  std::function<void()> record(const char* what) {
    // The callback holds a pointer to this recorder, and the menu entries hold copies of the
    // callback, so the recorder must stay in place and outlive each menu built from it.
    return [this, what] { runs.push_back(what); };
  }
  RailDrive::Actions actions() {
    // Positional, so it must follow the field order of Actions; the fields all have the same type,
    // and a swapped pair would still compile.
    return {record("open"),     record("finder"), record("links"), record("trash"),
            record("settings"), record("mount"),  record("eject")};
  }
};

// Eight entries are the same in every state and the ninth depends on it. `working` is decided
// before `mounted`: a drive at work shows its disabled line whether or not it is mounted.
TEST(RailDriveMenu, NineEntriesEndingInTheDrivesState) {
  const std::vector<Entry> common = {
      {"open", "Open Footage", "externaldrive", true}, {"finder", "Open in Files", "macwindow", true},
      {"-places", "", "", true},                      {"links", "Show links", "link", true},
      {"trash", "Show Trash", "trash", true},         {"-settings", "", "", true},
      {"settings", "Drive settings\u2026", "gearshape", true}, {"-state", "", "", true},
  };
  const struct {
    const char* what;
    MWDrive drive;
    Entry last;
    const char* lastRuns;  // "" when it runs nothing
  } cases[] = {
      {"working, not mounted", drive("Footage", false, "Mounting", true), {"working", "Mounting", "clock", false}, ""},
      {"working, mounted", drive("Footage", true, "Ejecting", true), {"working", "Ejecting", "clock", false}, ""},
      {"not mounted", drive("Footage", false, "Not mounted"), {"mount", "Mount", "externaldrive.badge.plus", true}, "mount"},
      {"mounted", drive("Footage", true, "Mounted"), {"eject", "Eject", "eject", true}, "eject"},
  };
  for (const auto& c : cases) {
    Recorder r;
    const auto menu = RailDrive::menuEntries(c.drive, r.actions());
    std::vector<Entry> expected = common;
    expected.push_back(c.last);
    expectMenu(menu, expected, c.what);
    // Every verb runs its own action once; dividers and the working line run nothing.
    for (const MenuEntry& e : menu) e.run();
    std::vector<std::string> ran = {"open", "finder", "links", "trash", "settings"};
    // Tests the first character: for "" that is the terminating zero, so the working cases expect
    // no sixth name, while "mount" and "eject" are added.
    if (*c.lastRuns) ran.push_back(c.lastRuns);
    EXPECT_EQ(r.runs, ran) << c.what;
  }
  // A menu built with no actions runs nothing and does not fail.
  for (const MenuEntry& e : RailDrive::menuEntries(drive("Footage", true, "Mounted"), {})) e.run();
}

// A tile shows as open when its drive is the selected one and the route is browsing or one of that
// drive's own pages: settings, links or trash. Either condition alone is not enough, and an empty
// selection matches no tile.
TEST(DrivesIsland, TheOpenTileOnEachRoute) {
  const std::optional<std::string> footage = "d-Footage";
  const struct {
    const char* what;
    MWRoute route;
    std::optional<std::string> selected;
    bool shows;
  } cases[] = {
      {"browsing it", {}, footage, true},
      {"its settings page", {MWPlace::drive}, footage, true},
      {"its links", {MWPlace::links}, footage, true},
      {"its trash", {MWPlace::trash}, footage, true},
      {"the team", {MWPlace::team}, footage, false},
      {"the settings", {MWPlace::settings}, footage, false},
      {"the account", {MWPlace::account}, footage, false},
      {"browsing another drive", {}, std::string("d-Studio"), false},
      {"no drive open", {}, std::nullopt, false},
  };
  for (const auto& c : cases) EXPECT_EQ(DrivesIsland::tileSelected(c.route, c.selected, "d-Footage"), c.shows) << c.what;
}

TEST(DrivesIsland, TheNewDrivePlaceAndTheIslandsMenu) {
  int made = 0;
  const auto place = DrivesIsland::newDriveEntries([&] { ++made; });
  expectMenu(place, {{"new", "New drive\u2026", "plus", true}}, "the New drive place");
  place[0].run();
  // One call in total: building and checking the menu made none, and running the entry made one.
  EXPECT_EQ(made, 1);

  std::vector<WindowAsk> asked;
  const auto show = [&](const WindowAsk& ask) { asked.push_back(ask); };
  EXPECT_TRUE(DrivesIsland::islandEntries(false, show).empty());
  const auto island = DrivesIsland::islandEntries(true, show);
  expectMenu(island, {{"new", "New drive\u2026", "plus", true}}, "the island");
  island[0].run();
  EXPECT_EQ(asked, (std::vector<WindowAsk>{{WindowAsk::NewDrive{}}}));
}

TEST(UtilityIsland, TheTeamMenuForAMemberAndForThoseWhoRunTheTeam) {
  std::vector<WindowAsk> asked;
  int invited = 0;
  const auto show = [&](const WindowAsk& ask) { asked.push_back(ask); };
  const auto invite = [&] { ++invited; };

  // The member's menu is only compared, never run, so `asked` and `invited` are still untouched
  // when the second menu runs below.
  expectMenu(UtilityIsland::teamEntries(false, show, invite), {{"people", "People", "person.2", true}}, "a member");
  const auto runs = UtilityIsland::teamEntries(true, show, invite);
  expectMenu(runs,
             {{"people", "People", "person.2", true},
              {"general", "Team settings", "gearshape", true},
              {"-invite", "", "", true},
              {"invite", "Invite people\u2026", "person.badge.plus", true}},
             "an owner or admin");
  for (const MenuEntry& e : runs) e.run();
  // Two asks from four entries: the divider does nothing, and the invite entry calls `invite`
  // instead of asking for a window place.
  EXPECT_EQ(asked, (std::vector<WindowAsk>{{WindowAsk::Team{TeamTab::people}}, {WindowAsk::Team{TeamTab::general}}}));
  EXPECT_EQ(invited, 1);
}

TEST(UtilityIsland, TheSettingsSectionsAndTheAccount) {
  std::vector<WindowAsk> asked;
  const auto show = [&](const WindowAsk& ask) { asked.push_back(ask); };
  const auto settings = UtilityIsland::settingsEntries(show);
  expectMenu(settings,
             {{"general", "General", "gearshape", true},
              {"storage", "Storage", "internaldrive", true},
              {"updates", "Updates", "arrow.triangle.2.circlepath", true},
              {"support", "Support", "questionmark.circle", true}},
             "settings");
  for (const MenuEntry& e : settings) e.run();
  EXPECT_EQ(asked, (std::vector<WindowAsk>{{WindowAsk::Settings{SettingsSection::general}},
                                           {WindowAsk::Settings{SettingsSection::storage}},
                                           {WindowAsk::Settings{SettingsSection::updates}},
                                           {WindowAsk::Settings{SettingsSection::support}}}));
  // Drops the four settings asks, so the next comparison sees the account's ask alone.
  asked.clear();
  const auto account = UtilityIsland::accountEntries(show);
  expectMenu(account, {{"account", "Account and devices", "person.crop.circle", true}}, "the account");
  account[0].run();
  EXPECT_EQ(asked, (std::vector<WindowAsk>{{WindowAsk::Account{}}}));
}

// Counts above zero are shown as plain digits without grouping, with "item" for 1 and "items"
// otherwise. Zero and negative counts give no count text, and the label falls back to the bare
// name, so -2 reads "Trash".
TEST(DriveMenuPanel, TheTrashRowsCountAndName) {
  const struct {
    long long count;
    std::optional<std::string> shown;
    const char* label;
  } cases[] = {
      {3, "3", "Trash, 3 items"}, {1, "1", "Trash, 1 item"}, {1204, "1204", "Trash, 1204 items"},
      {0, std::nullopt, "Trash"}, {-2, std::nullopt, "Trash"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DriveMenu::trashCountText(c.count), c.shown) << c.count;
    EXPECT_EQ(DriveMenu::trashLabel(c.count), c.label) << c.count;
  }
}

}  // namespace
}  // namespace pelk::app::views
