// A role read from the account's text, whatever its case, and who runs the team.
#include "app/services/settings/model/team_role.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

TEST(TeamRole, ReadInLowerCaseAndAnyOtherTextIsAMember) {
  const struct {
    const char* text;
    TeamRole role;
    bool runs;
  } cases[] = {
      {"owner", TeamRole::owner, true},   {"Owner", TeamRole::owner, true},   {"ADMIN", TeamRole::admin, true},
      {"member", TeamRole::member, false}, {"guest", TeamRole::guest, false}, {"Guest", TeamRole::guest, false},
      {"viewer", TeamRole::member, false}, {"", TeamRole::member, false},
      // Not trimmed: a text with spaces around a role is some other text.
      {" owner", TeamRole::member, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(teamRoleFromText(c.text), c.role) << c.text;
    EXPECT_EQ(runsTheTeam(teamRoleFromText(c.text)), c.runs) << c.text;
  }
}

TEST(TeamRole, EachRoleReadsBackFromItsText) {
  for (TeamRole role : {TeamRole::owner, TeamRole::admin, TeamRole::member, TeamRole::guest}) {
    EXPECT_EQ(teamRoleFromText(rawValue(role)), role) << rawValue(role);
  }
}

}  // namespace
}  // namespace pelk::app::views
