// The navigator applies each place asked for to its own state, one field per ask, leaving what
// the ask does not name as it was and the pending ask where it stands.
#include "app/services/settings/model/settings_navigator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pelk::app::views {
namespace {

struct NavState {
  SettingsSection section;
  TeamTab team;
  std::optional<std::string> person;
  DriveTab driveTab;
  bool operator==(const NavState&) const = default;
};

NavState stateOf(const SettingsNavigator& n) { return {n.section(), n.team(), n.person(), n.driveTab()}; }

TEST(SettingsNavigator, OpenAppliesEachAskToItsOwnFieldsOnly) {
  // Every case starts away from the initial values, so a field set back to its default shows.
  const NavState start{SettingsSection::updates, TeamTab::plan, std::string("p-0"), DriveTab::danger};
  const struct {
    const char* name;
    WindowAsk ask;
    NavState after;
  } cases[] = {
      {"settings", {WindowAsk::Settings{SettingsSection::storage}},
       {SettingsSection::storage, TeamTab::plan, "p-0", DriveTab::danger}},
      {"team", {WindowAsk::Team{TeamTab::sharing}},
       {SettingsSection::updates, TeamTab::sharing, "p-0", DriveTab::danger}},
      {"person", {WindowAsk::Person{"p-7"}}, {SettingsSection::updates, TeamTab::people, "p-7", DriveTab::danger}},
      {"drive", {WindowAsk::Drive{"d-1", DriveTab::access}},
       {SettingsSection::updates, TeamTab::plan, "p-0", DriveTab::access}},
      {"account", {WindowAsk::Account{}}, start},
      {"newDrive", {WindowAsk::NewDrive{}}, start},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsNavigator n;
    n.setSection(start.section);
    n.setTeam(start.team);
    n.setPerson(start.person);
    n.setDriveTab(start.driveTab);
    const WindowAsk pending{WindowAsk::Account{}};
    n.ask(pending);
    n.open(c.ask);
    EXPECT_EQ(stateOf(n), c.after);
    ASSERT_TRUE(n.asked().has_value());
    EXPECT_EQ(*n.asked(), pending);
  }
}

TEST(SettingsNavigator, APersonIsSelectedAfterThePeopleTabIsShown) {
  // A watcher that follows the team place reads the tab and the person together: by the time the
  // person is set, the tab is People already.
  SettingsNavigator n;
  n.setTeam(TeamTab::activity);
  std::optional<TeamTab> tabWhenPersonSet;
  n.watch([&] {
    if (n.person()) tabWhenPersonSet = n.team();
  });
  n.open({WindowAsk::Person{"p-3"}});
  ASSERT_TRUE(tabWhenPersonSet.has_value());
  EXPECT_EQ(*tabWhenPersonSet, TeamTab::people);
}

}  // namespace
}  // namespace pelk::app::views
