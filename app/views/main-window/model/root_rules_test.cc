// The root view's rules as tables: the first-run gate through sign-in and sign-out, the tour's
// keys, where each ask leads, the drive the window stays on, the tray's request, the file
// manager's versions question before and after drives arrive, the account place while an account
// is on its way, and the player's key changing only with its four parts.
#include <gtest/gtest.h>

#include "app/views/main-window/model/root_rules.h"
#include "app/models/items/testing/testing_items.h"

namespace pelk::app::views {
namespace {

using testing::fileItem;

// The socket names follow the ids' last eight characters. This drive is first and unmounted, so
// "the first drive" and "the first mounted drive" are different answers in the tests below.
const RootDrive kStudio{"d-0001-aaaaaaaa", "Studio", "drive-aaaaaaaa.sock", std::nullopt};
const RootDrive kClips{"d-0002-bbbbbbbb", "Clips", "drive-bbbbbbbb.sock", "/Volumes/pelk/clips"};
const RootDrive kArchive{"d-0003-cccccccc", "Archive", "drive-cccccccc.sock", "/Volumes/pelk/archive"};

// A window with something open, so each rule shows what it clears.
RootState busy() {
  // Returns a fresh state on each call, so one case cannot leak into the next. Comparing a result
  // with busy() therefore shows that a rule changed nothing.
  RootState s;
  s.nav.route = {MWPlace::links};
  s.nav.overlay = MWOverlay::transfers;
  s.nav.selection = 42;
  s.nav.cinema = true;
  // The rules leave the inspector alone; the Show test checks that it stays on.
  s.nav.inspector = true;
  return s;
}

// Runs the two gate rules in turn. The first run is up for either of two reasons: it is active, or
// the account is not signed in. For a signed-out account that was asked before, arming gives false
// and the gate still shows.
TEST(FirstRunGate, AccountAndFlagsDecideWhatTheWindowShows) {
  struct Case {
    const char* what;
    AccountPhase account;
    bool storageAsked;
    bool active;  // before
    bool armed;   // after armFirstRun
    bool shows;   // the first run is shown after arming
  };
  const Case cases[] = {
      {"never asked, signed out: a first run starts", AccountPhase::signedOut, false, false, true, true},
      {"signing in during a first run: it stays", AccountPhase::signingIn, false, true, true, true},
      {"signed in during a started first run: it stays up", AccountPhase::signedIn, false, true, true, true},
      {"signed in, never asked, none started: the window", AccountPhase::signedIn, false, false, false, false},
      {"a finished first run is not started again", AccountPhase::signedOut, true, false, false, true},
      {"finished and signed in again: the window", AccountPhase::signedIn, true, false, false, false},
      {"waiting for approval, finished before: gate only", AccountPhase::waiting, true, false, false, true},
  };
  for (const Case& c : cases) {
    const bool armed = armFirstRun(c.account, c.storageAsked, c.active);
    EXPECT_EQ(armed, c.armed) << c.what;
    // Uses the armed result, not the flag from the table, so both rules are checked as one chain.
    EXPECT_EQ(showsFirstRun(c.account, armed), c.shows) << c.what;
  }
}

// The exits all start from the same busy window with a first run active, and each clears that
// flag. Only makeDrive touches the navigation, and there just the overlay and the cinema.
TEST(FirstRunGate, EachExitLeadsOn) {
  RootState start = busy();
  start.firstRunActive = true;

  const RootState done = finishFirstRun(start, FirstRunExit::done);
  EXPECT_FALSE(done.firstRunActive);
  EXPECT_EQ(done.nav, start.nav);
  EXPECT_FALSE(done.tour);
  EXPECT_FALSE(done.creating);

  const RootState tour = finishFirstRun(start, FirstRunExit::tour);
  EXPECT_FALSE(tour.firstRunActive);
  // Equality with 0 needs a value to be set, so this tells the first card from no tour at all.
  EXPECT_EQ(tour.tour, 0);
  EXPECT_EQ(tour.nav, start.nav);

  const RootState make = finishFirstRun(start, FirstRunExit::makeDrive);
  EXPECT_FALSE(make.firstRunActive);
  EXPECT_TRUE(make.creating);
  EXPECT_FALSE(make.nav.overlay);
  EXPECT_FALSE(make.nav.cinema);
  EXPECT_EQ(make.nav.route, start.nav.route) << "the new-drive overlay leaves the route";
  EXPECT_EQ(make.nav.selection, start.nav.selection);
}

// Back stops at 0, while next has no upper limit in these rules: 4 goes on to 5. An empty tour
// stays empty, which is why the rows carry optionals rather than plain numbers.
TEST(Tour, ItsKeysMoveAndCloseItAndDoNothingWithoutOne) {
  struct Case {
    std::optional<int> at;
    std::optional<int> next, back;
  };
  const Case cases[] = {
      {0, 1, 0},  // the first card has nowhere back to go
      {2, 3, 1},
      {3, 4, 2},  // past the last card: the closing card
      {4, 5, 3},
      {std::nullopt, std::nullopt, std::nullopt},  // no tour: its keys start none
  };
  for (const Case& c : cases) {
    RootState start = busy();
    start.tour = c.at;
    EXPECT_EQ(tourNext(start).tour, c.next) << c.at.value_or(-1);
    EXPECT_EQ(tourBack(start).tour, c.back) << c.at.value_or(-1);
    EXPECT_EQ(tourNext(start).nav, start.nav);
    const RootState closed = closeTour(start);
    EXPECT_FALSE(closed.tour);
    EXPECT_EQ(closed.nav, start.nav) << "closing the tour leaves the window where it was";
  }
}

// Each ask starts from the busy window on the links route with item 42 selected. The selection is
// dropped only when another drive is really opened; asks that leave the browser's drive alone keep
// 42. Every ask closes the overlay and the cinema, so the loop checks those for all rows.
TEST(Show, EveryAskLeadsToItsPlace) {
  const std::vector<RootDrive> drives{kStudio, kClips};
  struct Case {
    const char* what;
    WindowAsk ask;
    std::optional<std::string> shown;
    MWRoute route;
    bool creating;
    std::optional<size_t> open;
    std::optional<uint64_t> selection;
  };
  const Case cases[] = {
      {"settings", {WindowAsk::Settings{SettingsSection::storage}}, kStudio.id, {MWPlace::settings}, false, {}, 42},
      {"team", {WindowAsk::Team{TeamTab::plan}}, kStudio.id, {MWPlace::team}, false, {}, 42},
      {"person", {WindowAsk::Person{"p-7"}}, kStudio.id, {MWPlace::team}, false, {}, 42},
      {"account", {WindowAsk::Account{}}, kStudio.id, {MWPlace::account}, false, {}, 42},
      {"new drive: the route stays", {WindowAsk::NewDrive{}}, kStudio.id, {MWPlace::links}, true, {}, 42},
      {"the drive shown: only the route", {WindowAsk::Drive{kStudio.id, DriveTab::access}}, kStudio.id,
       {MWPlace::drive}, false, {}, 42},
      {"another drive: opened, nothing selected", {WindowAsk::Drive{kClips.id, DriveTab::danger}}, kStudio.id,
       {MWPlace::drive}, false, 1, std::nullopt},
      {"no drive shown yet: opened", {WindowAsk::Drive{kStudio.id, DriveTab::general}}, std::nullopt,
       {MWPlace::drive}, false, 0, std::nullopt},
      {"a drive the list lacks: the route moves, the browser keeps its drive",
       {WindowAsk::Drive{"d-gone", DriveTab::general}}, kStudio.id, {MWPlace::drive}, false, {}, 42},
  };
  for (const Case& c : cases) {
    const RootOutcome out = show(c.ask, busy(), drives, c.shown);
    EXPECT_EQ(out.state.nav.route, c.route) << c.what;
    EXPECT_EQ(out.state.creating, c.creating) << c.what;
    EXPECT_EQ(out.open, c.open) << c.what;
    EXPECT_EQ(out.state.nav.selection, c.selection) << c.what;
    EXPECT_FALSE(out.state.nav.overlay) << c.what;
    EXPECT_FALSE(out.state.nav.cinema) << c.what;
    EXPECT_TRUE(out.state.nav.inspector) << c.what << ": the inspector is the person's own";
  }
}

// Walks down the order of preference: shown, remembered, first mounted, first. With Studio
// unmounted, a remembered "d-gone" leads to Clips at 1, not to 0.
TEST(ChooseDrive, StaysOnADriveThatExists) {
  // A second unmounted drive, so the last row has no mounted one and must fall back to index 0.
  const RootDrive unmounted2{"d-0004-dddddddd", "Edit", "drive-dddddddd.sock", std::nullopt};
  struct Case {
    const char* what;
    std::vector<RootDrive> drives;
    std::optional<std::string> shown;
    std::optional<std::string> remembered;
    std::optional<size_t> chosen;
  };
  const Case cases[] = {
      {"no drives", {}, kStudio.id, kStudio.id, std::nullopt},
      {"the shown drive wins over the remembered", {kStudio, kClips, kArchive}, kArchive.id, kStudio.id, 2},
      {"the remembered drive", {kStudio, kClips, kArchive}, std::nullopt, kArchive.id, 2},
      {"the shown drive went: the remembered", {kStudio, kClips, kArchive}, "d-gone", kStudio.id, 0},
      {"the remembered drive went: the first mounted", {kStudio, kClips, kArchive}, std::nullopt, "d-gone", 1},
      {"nothing remembered: the first mounted", {kStudio, kClips}, std::nullopt, std::nullopt, 1},
      {"none mounted, nothing remembered: the first", {kStudio, unmounted2}, std::nullopt, std::nullopt, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(chooseDrive(c.drives, c.shown, c.remembered), c.chosen) << c.what;
}

// A found drive is browsed: the route returns to its default and the selection goes. A missing one
// gives back the state that went in, so there the whole value is compared instead of single
// fields.
TEST(WindowRequest, OpensAListedDriveAndDropsAMissingOne) {
  const std::vector<RootDrive> drives{kStudio, kClips};
  const RootOutcome found = takeWindowRequest(kClips.id, busy(), drives);
  EXPECT_EQ(found.open, 1u);
  EXPECT_EQ(found.state.nav.route, MWRoute{});
  EXPECT_FALSE(found.state.nav.selection);

  const RootOutcome missing = takeWindowRequest("d-gone", busy(), drives);
  EXPECT_FALSE(missing.open);
  EXPECT_EQ(missing.state, busy()) << "a request for a drive the list lacks changes nothing";
}

// The ask is matched by socket name, not by id. Clips is second in the list, so its sheet is index
// 1 in each row; `open` is set only when the browser shows something else.
TEST(VersionsAsk, WaitsForDrivesThenOpensTheSheet) {
  const VersionsAsk ask{kClips.socketName, "Dailies/clip.mov"};

  // The empty list stops the rule before it moves the route or closes anything, so the ask can be
  // tried again on an untouched window.
  const VersionsOutcome early = takeVersionsAsk(ask, busy(), {}, std::nullopt);
  EXPECT_TRUE(early.keep) << "no drives yet: the ask waits";
  EXPECT_EQ(early.state, busy());
  EXPECT_FALSE(early.sheet);
  EXPECT_FALSE(early.note);

  struct Case {
    const char* what;
    std::optional<std::string> shown;
    std::optional<size_t> open;
    std::optional<uint64_t> selection;
  };
  const Case cases[] = {
      {"another drive shown: opened, nothing selected", kStudio.id, 1, std::nullopt},
      {"no drive shown: opened", std::nullopt, 1, std::nullopt},
      {"the drive already shown: not reopened, the selection stays", kClips.id, std::nullopt, 42},
  };
  for (const Case& c : cases) {
    const VersionsOutcome out = takeVersionsAsk(ask, busy(), {kStudio, kClips}, c.shown);
    EXPECT_FALSE(out.keep) << c.what;
    EXPECT_EQ(out.sheet, 1u) << c.what;
    EXPECT_EQ(out.open, c.open) << c.what;
    EXPECT_EQ(out.state.nav.selection, c.selection) << c.what;
    EXPECT_EQ(out.state.nav.route, MWRoute{}) << c.what;
    EXPECT_FALSE(out.state.nav.overlay) << c.what;
    EXPECT_FALSE(out.state.nav.cinema) << c.what;
    EXPECT_FALSE(out.note) << c.what;
  }
}

// With drives in the list, an unknown socket is final: a note, no waiting. The rule gets there
// without moving the route or closing the overlay, so the state equals the busy one.
TEST(VersionsAsk, ASocketNoDriveHasLeavesANote) {
  const VersionsOutcome out =
      takeVersionsAsk({"drive-99999999.sock", "Dailies/Day 2/clip.mov"}, busy(), {kStudio, kClips}, kStudio.id);
  EXPECT_FALSE(out.keep) << "the ask is dropped";
  EXPECT_FALSE(out.sheet);
  EXPECT_FALSE(out.open);
  EXPECT_EQ(out.state, busy());
  EXPECT_EQ(out.note, "Files asked for the versions of clip.mov, on a drive this device doesn\u2019t have.");

  struct Case {
    const char* path;
    const char* name;
  };
  // A name without a slash passes unchanged, spaces and extension included; a trailing slash does
  // not count as an empty last part.
  for (const Case& c : {Case{"clip.mov", "clip.mov"}, Case{"/a/b/", "b"}, Case{"Reel 1.mxf", "Reel 1.mxf"}})
    EXPECT_EQ(versionsElsewhereNote(c.path),
              std::string("Files asked for the versions of ") + c.name + ", on a drive this device doesn\u2019t have.")
        << c.path;
}

// The three phases on the way move the window from any other place. An empty result means the
// route stays, which is also the answer when the account place is already up, so applying the rule
// again changes nothing.
TEST(RouteToAccount, OnlyWhileAnAccountIsOnItsWay) {
  struct Case {
    AccountPhase account;
    MWRoute route;
    std::optional<MWRoute> moved;
  };
  const Case cases[] = {
      {AccountPhase::waiting, {}, MWRoute{MWPlace::account}},
      {AccountPhase::registering, {MWPlace::team}, MWRoute{MWPlace::account}},
      {AccountPhase::signingIn, {MWPlace::drive}, MWRoute{MWPlace::account}},
      {AccountPhase::signingIn, {MWPlace::account}, std::nullopt},
      {AccountPhase::signedIn, {}, std::nullopt},
      {AccountPhase::signedOut, {}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(routeToAccount(c.account, c.route), c.moved) << static_cast<int>(c.account);
}

// The key joins cinema, clip id, on-device and mounted with dashes. The test first checks what
// must leave it unchanged, then that each part alone changes it.
TEST(PlayerKey, ChangesOnlyWithItsFourParts) {
  const MWItem clip = fileItem(7, "clip.mov", Badge::onlineOnly);
  MWItem offline = clip;
  // Only the badge changes, which turns the third part from false to true: "true-7-true-true".
  offline.badge = Badge::keptOffline;
  MWItem renamed = clip;  // other fields of the same clip do not restart the player
  renamed.name = "clip 2.mov";
  renamed.size = 99;
  const MWItem other = fileItem(8, "other.mov", Badge::onlineOnly);

  const std::string base = playerKey(true, clip, true);
  EXPECT_EQ(base, "true-7-false-true");
  EXPECT_EQ(playerKey(true, renamed, true), base);
  EXPECT_EQ(playerKey(false, std::nullopt, false), "false-0-false-false");

  struct Case {
    const char* what;
    std::string key;
  };
  const Case changed[] = {
      {"cinema off", playerKey(false, clip, true)},
      {"another clip", playerKey(true, other, true)},
      {"on this device now", playerKey(true, offline, true)},
      {"unmounted", playerKey(true, clip, false)},
      {"no clip", playerKey(true, std::nullopt, true)},
  };
  // Each row alters one part of the base call, so a part left out of the key would show up here by
  // name.
  for (const Case& c : changed) EXPECT_NE(c.key, base) << c.what;
}

}  // namespace
}  // namespace pelk::app::views
