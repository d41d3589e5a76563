// The title row's rules as tables: the window bar's leading inset, the titles of each place, the
// overlay toggles, when the drive menu hangs from the bar, the pill's menu for each kind of role
// and what its entries run, the wells behind the window's buttons and a crumb's order of moves.
#include "app/views/main-window/model/title_row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelk::app::views {
namespace {

// The rows sit on both sides of the floor: 15.5 is lifted to 16, while 16.5 passes through. Exact
// comparison of doubles works because the function returns one of its two inputs without
// arithmetic.
TEST(TitleRow, TheWindowBarStaysClearOfTheButtonsAndNeverCloserThanSixteen) {
  const struct {
    double leading;
    double inset;
  } rows[] = {{0, 16}, {15.5, 16}, {16, 16}, {16.5, 16.5}, {92, 92}, {140, 140}};
  for (const auto& r : rows) EXPECT_EQ(TitleRow::windowBarLeading(r.leading), r.inset) << r.leading;
}

// The same check against a floor of 12: 11.5 becomes 12, and 46 comes back as it is.
TEST(TitleRow, TheViewBarKeepsClearOfTheButtonsOnTheRight) {
  const struct {
    double trailing;
    double inset;
  } rows[] = {{0, 12}, {11.5, 12}, {12, 12}, {46, 46}, {92, 92}};
  for (const auto& r : rows) EXPECT_EQ(TitleRow::viewBarTrailing(r.trailing), r.inset) << r.trailing;
}

// The row without a place is browsing, where both titles are empty. Every other row fills exactly
// one of the two, so a title that lands in the wrong slot fails twice.
TEST(TitleRow, EachRouteGivesTheBarItsTitles) {
  const struct {
    std::optional<MWPlace> place;
    const char* title;
    const char* drivePlace;
  } rows[] = {
      {std::nullopt, "", ""},           {MWPlace::links, "", "Links"},     {MWPlace::trash, "", "Trash"},
      {MWPlace::team, "Team", ""},      {MWPlace::settings, "Settings", ""}, {MWPlace::account, "Account", ""},
      {MWPlace::drive, "", "Settings"},
  };
  for (const auto& r : rows) {
    const TitleRow::PlaceTitles titles = TitleRow::placeTitles(MWRoute{r.place});
    // A failure names the place by its enumerator's number, with -1 standing for browsing.
    EXPECT_EQ(titles.place, r.title) << (r.place ? static_cast<int>(*r.place) : -1);
    EXPECT_EQ(titles.drivePlace, r.drivePlace) << (r.place ? static_cast<int>(*r.place) : -1);
  }
}

// Each target is tried with nothing open, with itself open and with another overlay open. Only the
// rows where `open` equals `target` end with none; a different overlay is replaced in one step.
TEST(TitleRow, ThePillAndTheMenuButtonToggleTheirOwnOverlayOnly) {
  const struct {
    std::optional<MWOverlay> open;
    MWOverlay target;
    std::optional<MWOverlay> after;
  } rows[] = {
      {std::nullopt, MWOverlay::workspaces, MWOverlay::workspaces},
      {MWOverlay::workspaces, MWOverlay::workspaces, std::nullopt},
      {MWOverlay::transfers, MWOverlay::workspaces, MWOverlay::workspaces},
      {MWOverlay::driveMenu, MWOverlay::workspaces, MWOverlay::workspaces},
      {std::nullopt, MWOverlay::driveMenu, MWOverlay::driveMenu},
      {MWOverlay::driveMenu, MWOverlay::driveMenu, std::nullopt},
      {MWOverlay::workspaces, MWOverlay::driveMenu, MWOverlay::driveMenu},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(TitleRow::toggled(r.open, r.target), r.after)
        << (r.open ? static_cast<int>(*r.open) : -1) << " " << static_cast<int>(r.target);
  }
}

// Both conditions are needed, so the rows take each away in turn: the menu open without a drive,
// then a drive with nothing or another overlay open.
TEST(TitleRow, TheDriveMenuNeverHangsOverAPageWithoutADrive) {
  MWPage withDrive;
  withDrive.drive = MWDrive{"d1", "Footage"};
  // Relies on a default page having no drive.
  const MWPage without;
  const struct {
    std::optional<MWOverlay> open;
    bool drive;
    bool shown;
  } rows[] = {
      {MWOverlay::driveMenu, true, true},     {MWOverlay::driveMenu, false, false},
      {std::nullopt, true, false},            {MWOverlay::workspaces, true, false},
      {MWOverlay::transfers, true, false},    {std::nullopt, false, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(TitleRow::driveMenuShown(r.open, r.drive ? withDrive : without), r.shown)
        << (r.open ? static_cast<int>(*r.open) : -1) << " drive " << r.drive;
  }
}

// Notes which action ran, in order. The closures from `actions()` capture `this`, so the record
// must stay in place and outlive every menu built from it.
struct PillRecord {
  std::vector<std::string> calls;
  TitleRow::PillActions actions() {
    return {[this] { calls.push_back("list"); },
            [this](TeamTab tab) { calls.push_back(tab == TeamTab::people ? "team people" : tab == TeamTab::general ? "team general" : "team other"); },
            [this] { calls.push_back("invite"); }};
  }
};

// Covers the role's spelling as well as its meaning: upper and lower case give the same menu,
// while an unknown role and an empty one get what a member gets. The ids are compared as a vector,
// so their order counts too.
TEST(TitleRow, ThePillMenuFollowsTheRole) {
  // The full menu in order; `-invite` is the id of the divider above the invite entry.
  const std::vector<std::string> everything = {"list", "people", "general", "-invite", "invite"};
  const struct {
    std::optional<std::string> role;
    std::vector<std::string> ids;
  } rows[] = {
      {std::nullopt, {}},
      {"guest", {"list"}},
      {"GUEST", {"list"}},
      {"Guest", {"list"}},
      {"member", {"list", "people"}},
      {"Member", {"list", "people"}},
      {"editor", {"list", "people"}},
      {"", {"list", "people"}},
      {"owner", everything},
      {"Owner", everything},
      {"admin", everything},
      {"ADMIN", everything},
  };
  for (const auto& r : rows) {
    // Declared before the menu, so it is destroyed after the closures that point to it.
    PillRecord record;
    const std::vector<MenuEntry> menu = TitleRow::workspaceMenu(r.role, record.actions());
    std::vector<std::string> ids;
    for (const MenuEntry& e : menu) {
      ids.push_back(e.id);
      // Ties the id's form to the entry's kind: a leading `-` must mean a divider, and a divider
      // must have one.
      EXPECT_EQ(e.kind == MenuEntry::Kind::divider, e.id[0] == '-') << e.id;
      EXPECT_TRUE(e.enabled) << e.id;
      EXPECT_FALSE(e.destructive) << e.id;
      EXPECT_FALSE(e.shortcut.has_value()) << e.id;
    }
    EXPECT_EQ(ids, r.ids) << r.role.value_or("(no workspace)");
  }
}

// Uses the owner's menu because it holds all the entries the pill can show.
TEST(TitleRow, ThePillMenuEntriesSayAndRunWhatTheyShould) {
  const struct {
    const char* id;
    const char* title;
    const char* symbol;
    const char* runs;  // "" for nothing
  } rows[] = {
      {"list", "Workspaces on this device", "rectangle.stack", "list"},
      {"people", "People", "person.2", "team people"},
      {"general", "Team settings", "gearshape", "team general"},
      {"-invite", "", "", ""},
      {"invite", "Invite people\u2026", "person.badge.plus", "invite"},
  };
  PillRecord record;
  const std::vector<MenuEntry> menu = TitleRow::workspaceMenu("owner", record.actions());
  // Must stop the test on a mismatch: the loop below runs to the menu's size, and a longer menu
  // would index past the end of `rows`.
  ASSERT_EQ(menu.size(), std::size(rows));
  for (size_t i = 0; i < menu.size(); ++i) {
    EXPECT_EQ(menu[i].id, rows[i].id);
    EXPECT_EQ(menu[i].title, rows[i].title) << rows[i].id;
    // The divider has no symbol, so the absent value is read as an empty string to match its row.
    EXPECT_EQ(menu[i].symbol.value_or(""), rows[i].symbol) << rows[i].id;
    // Cleared before each run, so a call left from the previous entry cannot hide one that did
    // nothing.
    record.calls.clear();
    // The divider is run as well: its `run` has to be callable and record nothing.
    menu[i].run();
    // Tests the first character of `runs`: an empty string gives an empty list of expected calls,
    // anything else a list of one.
    const std::vector<std::string> expected =
        *rows[i].runs ? std::vector<std::string>{rows[i].runs} : std::vector<std::string>{};
    EXPECT_EQ(record.calls, expected) << rows[i].id;
  }
}

// Has no expectation of its own; it passes when every entry can be run without throwing. The list
// and team entries test their callback when run, and the invite entry gets a closure that does
// nothing.
TEST(TitleRow, ThePillMenuRunsNothingWithoutActions) {
  for (const MenuEntry& e : TitleRow::workspaceMenu("owner", {})) e.run();
}

TEST(TitleRow, WellsSitBehindTheButtonsOnlyWhileGlassIsStillAndTheButtonsUnseated) {
  // Button frames in the window's coordinates; `wells` holds the same frames moved by 16 on both
  // axes, so 55, 33 becomes 39, 17.
  const std::vector<TitleRow::Rect> lights = {{32, 33, 14, 14}, {55, 33, 14, 14}, {78, 33, 14, 14}};
  const std::vector<TitleRow::Rect> wells = {{16, 17, 14, 14}, {39, 17, 14, 14}, {62, 17, 14, 14}};
  const struct {
    bool still;
    bool seated;
    bool drawn;
  } rows[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
  // All four pairs of flags are tried, and only still glass with unseated buttons draws wells.
  for (const auto& r : rows) {
    EXPECT_EQ(TitleRow::lightWells(r.still, r.seated, lights), r.drawn ? wells : std::vector<TitleRow::Rect>{})
        << "still " << r.still << " seated " << r.seated;
  }
  // With both conditions met but no button frames, there is nothing to draw.
  EXPECT_TRUE(TitleRow::lightWells(true, false, {}).empty());
}

// Starts from a place in the drive, a place outside it and browsing itself, since the outcome must
// not depend on where the window was.
TEST(TitleRow, ACrumbReturnsToBrowsingBeforeItOpensAndLeavesTheOverlay) {
  for (const std::optional<MWPlace> place : {std::optional<MWPlace>(MWPlace::trash), std::optional<MWPlace>(MWPlace::team),
                                             std::optional<MWPlace>()}) {
    WindowNavigation nav;
    nav.route.place = place;
    nav.overlay = MWOverlay::workspaces;
    // The binding reads and writes the local `nav`, so a change made through it is visible to the
    // callbacks below.
    const NavigationBinding binding{[&] { return nav; }, [&](const WindowNavigation& n) { nav = n; }};
    std::vector<std::pair<int, bool>> opened;  // the crumb, and whether the window was browsing then
    // The flag is taken inside the callback, at the moment of opening. Were the crumb opened
    // before the route was reset, the trash start would record false here.
    TitleRow::openCrumb(2, binding, [&](int crumb) { opened.push_back({crumb, !nav.route.place.has_value()}); });
    EXPECT_EQ(opened, (std::vector<std::pair<int, bool>>{{2, true}}));
    EXPECT_EQ(nav.overlay, MWOverlay::workspaces);
    // A negative crumb must reach the callback unchanged.
    TitleRow::openCrumb(-1, binding, [&](int crumb) { opened.push_back({crumb, !nav.route.place.has_value()}); });
    EXPECT_EQ(opened.back(), (std::pair<int, bool>{-1, true}));
    // The earlier calls left the window browsing, so a place is set again; otherwise the last
    // check would pass without any reset.
    nav.route.place = MWPlace::links;
    TitleRow::openCrumb(0, binding, {});  // no action: the route still returns
    EXPECT_FALSE(nav.route.place.has_value());
  }
}

}  // namespace
}  // namespace pelk::app::views
