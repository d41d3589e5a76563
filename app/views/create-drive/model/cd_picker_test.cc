/*
 * Checks the picker's functions on small hand-built teams. The helpers build members and reduce
 * people to their ids, which keeps the order, so a reordered result fails as well as a wrong one.
 * The tests make their own lists and share no state. Their inputs lean on the edges: roles in
 * another letter case, a missing team, repeated ids and names outside ASCII.
 */
#include "app/views/create-drive/model/cd_picker.h"

#include <gtest/gtest.h>

namespace pelk::app::views::createdrive {
namespace {

// Leaves you and suspended at their defaults; a test that needs them sets them on the built
// member.
TeamMember member(std::string id, std::string name, std::string role, std::string email = "") {
  return TeamMember{.id = std::move(id), .name = std::move(name), .email = std::move(email), .role = std::move(role)};
}

std::vector<std::string> ids(const std::vector<TeamMember>& people) {
  std::vector<std::string> out;
  for (const auto& m : people) out.push_back(m.id);
  return out;
}

TEST(CDPicker, OffersNobodyWhoOpensEveryDriveAlready) {
  std::vector<TeamMember> team = {member("me", "Me", "member"), member("o", "Olu", "owner"), member("a", "Ada", "admin"),
                                  member("s", "Sam", "member"), member("g", "Gil", "guest"), member("m", "Mo", "member"),
                                  member("u", "Uma", "OWNER")};
  // Me and Sam have the role "member", so only these flags can keep them out.
  team[0].you = true;
  team[3].suspended = true;
  EXPECT_EQ(ids(offeredPeople(team)), (std::vector<std::string>{"g", "m", "u"})) << "a role in upper case is no Owner";
  EXPECT_TRUE(offeredPeople(std::nullopt).empty());
  // Everybody here is filtered out, so a team that is present can still give an empty list, just
  // as a missing one does.
  EXPECT_TRUE(offeredPeople(std::vector<TeamMember>{team[0], team[1], team[2], team[3]}).empty());
}

TEST(CDPicker, SearchKeepsNamesAndEmailsThatHoldIt) {
  const std::vector<TeamMember> offered = {member("1", "Bo Lind", "member", "bo@ember.test"),
                                           member("2", "Ana", "guest", "ANA.K@studio.test"),
                                           member("3", "\u00C9mile", "member", "emile@ember.test")};
  // The blank rows expect everybody because the query is trimmed before it is tested for
  // emptiness; " lind " finds Bo Lind only after trimming, and "EMBER" finds two people by e-mail
  // alone.
  const struct {
    const char* search;
    std::vector<std::string> shown;
  } cases[] = {
      {"", {"1", "2", "3"}},
      {"   ", {"1", "2", "3"}},
      {" lind ", {"1"}},
      {"studio", {"2"}},
      {"EMBER", {"1", "3"}},
      {"\u00E9mile", {"3"}},
      {"zed", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(shownPeople(offered, c.search)), c.shown) << c.search;
}

TEST(CDPicker, TogglingAddsAtTheEndAndRemovesEveryOccurrence) {
  std::vector<std::string> adding;
  adding = toggled(adding, "A");
  adding = toggled(adding, "B");
  // A goes out from the front and B stays; a further toggle of A would put it after B.
  adding = toggled(adding, "A");
  EXPECT_EQ(adding, (std::vector<std::string>{"B"}));
  EXPECT_EQ(toggled({"A", "B", "A", "C"}, "A"), (std::vector<std::string>{"B", "C"}));
}

TEST(CDPicker, AGuestDropsCanManage) {
  const std::vector<TeamMember> offered = {member("m", "Mo", "member"), member("g", "Gil", "guest"),
                                           member("G", "Gus", "Guest")};
  // Gus is picked with the role "Guest" and Mo with "member", so neither counts; swapping Gus for
  // Gil turns the answer.
  EXPECT_FALSE(guestPicked(offered, {"m", "G"})) << "only the exact role is a Guest";
  EXPECT_TRUE(guestPicked(offered, {"m", "g"}));
  EXPECT_EQ(pickerLevels(false), (std::vector<DriveAccess>{DriveAccess::manage, DriveAccess::edit, DriveAccess::view}));
  EXPECT_EQ(pickerLevels(true), (std::vector<DriveAccess>{DriveAccess::edit, DriveAccess::view}));
  EXPECT_EQ(levelAfterGuestChange(DriveAccess::manage, true), DriveAccess::edit);
  EXPECT_EQ(levelAfterGuestChange(DriveAccess::view, true), DriveAccess::view);
  EXPECT_EQ(levelAfterGuestChange(DriveAccess::edit, false), DriveAccess::edit) << "nothing goes back";
  EXPECT_EQ(levelSentence(DriveAccess::view, false), "Open and download, never change anything");
  EXPECT_EQ(levelSentence(DriveAccess::edit, true),
            "Open, save, rename and delete files. Guests start with 90 days. Change it on the drive\u2019s Access.");
  EXPECT_EQ(levelSentence(DriveAccess::manage, false), "Change who can open this drive and its folders");
}

TEST(CDPicker, WhoCanOpenRows) {
  EXPECT_EQ(effectiveRows(WhoCanOpen::everyone, "Ember"),
            (std::vector<CDEffectiveRow>{{"person.badge.key", "Owner and Admins", "Manage"},
                                         {"person.2", "Members of Ember", "Edit"},
                                         {"person.crop.circle.badge.clock", "Guests", "Only if you add them"}}));
  // Only the middle row depends on the choice, so it alone is compared here.
  EXPECT_EQ(effectiveRows(WhoCanOpen::onlyAdded, "Ember")[1],
            (CDEffectiveRow{"person.2", "Members", "Only if you add them"}));
  EXPECT_EQ(effectiveHeading(""), "Who can open this drive");
  EXPECT_EQ(effectiveHeading("Film"), "Who can open Film");
}

}  // namespace
}  // namespace pelk::app::views::createdrive
