// The tray window's rules as tables: the signed-in status over the agents' word, the drives' answer
// and their reach (offline silencing it), the first unreachable drive's alert, the Recovery Kit's
// place, and the recent rows listed.
#include "app/views/tray/model/menu_rules.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

using account::AccountState;

// The seconds matter for an unreachable drive, whose line changes with them; the other states
// leave them at 0.
Reach reach(Reach::State state, uint64_t seconds = 0) {
  Reach r;
  r.state = state;
  r.seconds = seconds;
  return r;
}

// Sets no personal name, and the profile passed with it is empty, so the header has to fall back
// to the email.
AccountState signedIn() {
  account::SignedIn s;
  s.email = "ada@example.org";
  s.orgID = "org1";
  s.orgName = "Studio";
  s.role = "admin";
  return AccountState{AccountState::Session{s}};
}

// The cases go through menuAccount, not signedInStatus alone, so the status and the offline flag
// are checked as one result. In the fifth case the unreachable drive comes second, which shows
// that its place in the list doesn't matter.
TEST(MenuRules, SignedInStatusFollowsTheAgentsAndTheDrives) {
  const std::optional<Reach> online = reach(Reach::State::online);
  const std::optional<Reach> down = reach(Reach::State::unreachable, 90);
  const std::optional<Reach> unknown = reach(Reach::State::unknown);
  // Any text but "Running" would do. It shows even when a drive has answered, and gives way only
  // to an unreachable drive.
  const char* registration = "Couldn't restart pelkDrive's helpers.";
  const struct {
    const char* what;
    const char* agent;
    bool answered;
    std::vector<std::optional<Reach>> reaches;
    std::optional<std::string> status;
    bool offline;
  } cases[] = {
      {"running, no drive answered yet", "Running", false, {unknown}, "Connecting\u2026", false},
      {"running and a drive online", "Running", true, {online}, std::nullopt, false},
      {"the agents' own text", registration, true, {online}, registration, false},
      {"still connecting at start", "Connecting\u2026", false, {}, "Connecting\u2026", false},
      {"a drive unreachable hides the agents' text", registration, true, {online, down}, std::nullopt, true},
      {"a drive unreachable hides Connecting", "Running", false, {down}, std::nullopt, true},
      {"a mount without a reach is not offline", "Running", true, {std::nullopt, online}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    const TrayAccount a = menuAccount(signedIn(), {}, {c.agent, c.answered, c.reaches});
    EXPECT_EQ(a.status, c.status) << c.what;
    EXPECT_EQ(a.offline, c.offline) << c.what;
    EXPECT_EQ(a.name, "ada@example.org") << c.what;
  }
  // Not signed in, the state's own words whatever the drives say.
  const TrayAccount out = menuAccount(AccountState{AccountState::SignedOut{}}, {}, {"Running", false, {down}});
  EXPECT_EQ(out.status, "Not signed in");
  // The same unreachable drive makes a signed-in account offline; signed out, it has no effect.
  EXPECT_FALSE(out.offline);
}

TEST(MenuRules, OnlyTheFirstUnreachableDriveIsAnAlert) {
  const std::optional<Reach> first = reach(Reach::State::unreachable, 120);
  const std::optional<Reach> second = reach(Reach::State::unreachable, 7200);
  const std::optional<Reach> denied = reach(Reach::State::denied);
  // The online drive ahead of them is passed over, so the alert goes by the first unreachable one
  // and not by the head of the list.
  EXPECT_EQ(reachAlert({reach(Reach::State::online), first, second}), first->line());
  // Without this the check above could not tell which of the two drives was picked.
  EXPECT_NE(first->line(), second->line());
  // A denied drive is not an unreachable one, and a mount without a reach is skipped.
  EXPECT_EQ(reachAlert({denied, std::nullopt, reach(Reach::State::online)}), std::nullopt);
  EXPECT_EQ(reachAlert({}), std::nullopt);
  // Stops the test before the next line dereferences an empty line.
  ASSERT_TRUE(first->line());
  // rfind from position 0 can only match at the start, so this tests the prefix and leaves the
  // rest of the wording free.
  EXPECT_EQ(first->line()->rfind("Can't reach the cloud", 0), 0u) << *first->line();
}

// An open key entry wins whatever the count of closed drives, 0 included.
TEST(MenuRules, RecoveryKitPlace) {
  const struct {
    bool recovering;
    int64_t closed;
    RecoveryAlert shown;
  } cases[] = {{false, 0, RecoveryAlert::none},
               {false, 1, RecoveryAlert::callout},
               {false, 3, RecoveryAlert::callout},
               {true, 1, RecoveryAlert::entry},
               {true, 0, RecoveryAlert::entry}};
  for (const auto& c : cases) EXPECT_EQ(recoveryAlert(c.recovering, c.closed), c.shown) << c.recovering << c.closed;
}

// The section flag and the rows are separate: two files give a section with no rows, and an empty
// list gives neither.
TEST(MenuRules, RecentRowsAreTheFirstFourFolders) {
  const struct {
    const char* what;
    std::vector<bool> accepted;
    RecentRows rows;
  } cases[] = {
      {"none accepted: no section", {}, {false, {}}},
      {"no folder: the header alone", {false, false}, {true, {}}},
      {"five folders: the first four", {true, true, true, true, true}, {true, {0, 1, 2, 3}}},
      {"files between folders are passed over", {false, true, false, true}, {true, {1, 3}}},
  };
  for (const auto& c : cases) EXPECT_EQ(recentRows(c.accepted), c.rows) << c.what;
}

}  // namespace
}  // namespace pelk::app::views
