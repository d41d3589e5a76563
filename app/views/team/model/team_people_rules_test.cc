// The People page's rules: the summary in each phase (the member count grouped, the others not),
// every edge of a member's access on a drive, the drives line and the guest line, and the card's
// member for an id that left the team.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/views/team/model/team_people_rules.h"

namespace pelk::app::views {
namespace {

using namespace std::chrono_literals;

// 2027-03-07 12:00 UTC, read in UTC.
const TeamClock kNow = TeamClock(std::chrono::seconds(1804420800));

// Pins the time zone and locale for the whole suite, since the expected strings contain formatted
// dates and a grouped number that would otherwise follow the machine running the tests.
class TeamRules : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("TZ", "UTC", 1);
    // The C library's zone data is refreshed from the TZ just set, so local-time conversions
    // follow it.
    tzset();
    // Read before the system locale is first asked for, which it then keeps.
    setenv("LC_ALL", "en_US.UTF-8", 1);
  }
};

// A member with no grants, no end date and no flags set by the helper; each test adds just the
// field it is about. The default id suits tests that look at one member at a time.
TeamMember member(std::string role, std::string id = "m") {
  TeamMember m;
  m.id = std::move(id);
  m.name = "Bo Lind";
  m.role = std::move(role);
  return m;
}

// The name is built from the id, so drive("a", false) is expected in the lines as "Drive a".
TeamDrive drive(std::string id, bool everyone) {
  TeamDrive d;
  d.id = id;
  d.name = "Drive " + id;
  d.everyone = everyone;
  return d;
}

// Covers both branches of the phase test: loading and unavailable give the fixed sentence even
// when members are present, while ready, offline, failed and denied give the counts. The singular
// and plural forms are met at 0, 1 and 2.
TEST_F(TeamRules, SummaryReadsEachPhaseAndCounts) {
  TeamPeopleModel one;
  one.org = "Studio";
  one.members = {member("owner")};
  struct Case {
    SharePhase phase;
    std::vector<TeamMember> members;
    std::string line;
  };
  // Keeps the role "member", so it raises the invited tally without touching the guest tally.
  TeamMember invited = member("member");
  invited.invited = true;
  const std::vector<Case> cases{
      {SharePhase::loading, {member("owner")}, "Who is on Studio, and their role"},
      {SharePhase::unavailable, {}, "Who is on Studio, and their role"},
      {SharePhase::ready, {member("owner")}, "Studio \u00b7 1 person"},
      {SharePhase::ready, {}, "Studio \u00b7 0 people"},
      {SharePhase::ready, {member("owner"), member("guest")}, "Studio \u00b7 2 people \u00b7 1 guest"},
      {SharePhase::offline, {member("guest"), member("guest")}, "Studio \u00b7 2 people \u00b7 2 guests"},
      {SharePhase::failed, {invited, invited}, "Studio \u00b7 2 people \u00b7 2 invited"},
      {SharePhase::denied, {member("owner"), member("guest"), invited},
       "Studio \u00b7 3 people \u00b7 1 guest \u00b7 1 invited"},
  };
  for (const Case& c : cases) {
    TeamPeopleModel m;
    m.org = "Studio";
    m.phase = c.phase;
    m.members = c.members;
    EXPECT_EQ(summaryLine(m), c.line);
  }
}

// 1234 is the same number in both places, so the expected line shows that the comma goes into the
// people count and not into the guest count.
TEST_F(TeamRules, SummaryGroupsTheMemberCountAlone) {
  TeamPeopleModel m;
  m.org = "Big";
  m.phase = SharePhase::ready;
  m.members.assign(1234, member("guest"));
  EXPECT_EQ(summaryLine(m), "Big \u00b7 1,234 people \u00b7 1234 guests");
}

// Each row isolates one step of memberAccess, and both the level and its sentence are compared, so
// reordering the checks there shows up here.
TEST_F(TeamRules, AccessOfEachEdge) {
  const TeamDrive everyone = drive("e", true), added = drive("a", false);
  TeamMember suspendedOwner = member("owner");
  suspendedOwner.suspended = true;
  // Ends exactly at the instant passed as `now`, the boundary that must count as ended;
  // runningGuest, one second later, must still count as running.
  TeamMember endedNow = member("guest");
  endedNow.guestEnds = kNow;
  TeamMember runningGuest = member("guest");
  runningGuest.guestEnds = kNow + 1s;
  // Holds manage on the closed drive to show the cap: the expected level is edit, and the line
  // still says added.
  TeamMember guestManage = member("guest");
  guestManage.grants = {{"a", GrantLevel::manage}};
  // Gives the same level on both drives, so one helper serves the comparison with the team's edit
  // on "e" and with no team level on "a".
  auto memberWith = [](GrantLevel g) {
    TeamMember m = member("member");
    m.grants = {{"e", g}, {"a", g}};
    return m;
  };
  struct Case {
    TeamMember m;
    TeamDrive d;
    MemberAccess want;
  };
  const std::vector<Case> cases{
      {suspendedOwner, everyone, {GrantLevel::none, "Suspended: opens nothing until it\u2019s undone"}},
      {member("owner"), added, {GrantLevel::manage, "The Owner manages every drive"}},
      {member("admin"), added, {GrantLevel::manage, "Admins manage every drive"}},
      {endedNow, everyone, {GrantLevel::none, "Guest access ended Mar 7"}},
      {runningGuest, everyone, {GrantLevel::none, "Guests open only the drives you add them to"}},
      {guestManage, added, {GrantLevel::edit, "Added to Drive a"}},
      {memberWith(GrantLevel::view), everyone, {GrantLevel::view, "Narrowed from Can edit for the team"}},
      {memberWith(GrantLevel::manage), everyone, {GrantLevel::manage, "Raised from Can edit for the team"}},
      {memberWith(GrantLevel::edit), everyone, {GrantLevel::edit, "Everyone on the team"}},
      {memberWith(GrantLevel::none), everyone, {GrantLevel::none, "Taken off Drive e"}},
      {memberWith(GrantLevel::view), added, {GrantLevel::view, "Added to Drive a"}},
      {member("member"), added, {GrantLevel::none, "Only people you add"}},
      {member("member"), everyone, {GrantLevel::edit, "Everyone on the team"}},
      {member("guest"), added, {GrantLevel::none, "Guests open only the drives you add them to"}},
      {member("Member"), everyone, {GrantLevel::none, "Everyone on the team"}},
  };
  // The index is printed on failure because the rows have no names; it counts from 0 in the order
  // of the table.
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(memberAccess(cases[i].m, cases[i].d, kNow), cases[i].want) << "case " << i;
}

// Meets each form of the line: nothing while suspended, all, none, one name, two names and a
// count, plus the end date after it.
TEST_F(TeamRules, DrivesLine) {
  const std::vector<TeamDrive> three{drive("1", true), drive("2", true), drive("3", true)};
  std::vector<TeamDrive> four = three;
  // The fourth drive is closed to the plain member, who reaches three of four; that is past the
  // two names the line will spell out, so it turns into a count.
  four.push_back(drive("4", false));
  std::vector<TeamDrive> twoOfFour{drive("1", true), drive("2", true), drive("3", false), drive("4", false)};
  // Suspended and past the end date at once: the expected line has no "ended" part, because
  // suspension returns before the date is added.
  TeamMember ended = member("guest");
  ended.suspended = true;
  ended.guestEnds = kNow - 24h;
  // All three drives are open to everyone, yet the guest reaches just the granted one, so the line
  // names Drive 2. Ten days after March 7 gives the "until Mar 17".
  TeamMember guest = member("guest");
  guest.guestEnds = kNow + 24h * 10;
  guest.grants = {{"2", GrantLevel::view}};
  struct Case {
    TeamMember m;
    std::vector<TeamDrive> drives;
    std::string line;
  };
  const std::vector<Case> cases{
      {ended, three, "Nothing while suspended"},
      {member("member"), three, "Every drive"},
      {member("member"), four, "3 of 4 drives"},
      {member("member"), twoOfFour, "Drive 1, Drive 2"},
      {member("guest"), three, "No drives yet"},
      {member("member"), {}, "No drives yet"},
      {member("owner"), {}, "Every drive"},
      {guest, three, "Drive 2 \u00b7 until Mar 17"},
  };
  for (const Case& c : cases) EXPECT_EQ(drivesLine(c.m, c.drives, kNow), c.line);
}

TEST_F(TeamRules, GuestLine) {
  TeamMember none = member("guest");
  TeamMember later = member("guest");
  // Two days and ninety minutes after noon on March 7 is 1:30 PM on March 9, which checks the day,
  // the minutes and the PM mark together.
  later.guestEnds = kNow + 24h * 2 + 90min;
  TeamMember ended = member("guest");
  ended.guestEnds = kNow - 24h;
  EXPECT_EQ(guestLine(none, kNow), "No end date. Set on each drive, under Access.");
  EXPECT_EQ(guestLine(later, kNow), "Mar 9, 2027, 1:30 PM. Set on each drive, under Access.");
  EXPECT_EQ(guestLine(ended, kNow),
            "Ended Mar 6. They open nothing until a drive gives them a new date. Set on each drive, under Access.");
}

// A selection can outlive its member, so an unknown id has to give an empty result and not the
// first row. The viewer is found by the flag, independently of the selection: "a" is open while
// "b" is the viewer.
TEST_F(TeamRules, SelectedMemberOfAnIdThatLeft) {
  TeamPeopleModel m;
  m.members = {member("owner", "a"), member("member", "b")};
  m.members[1].you = true;
  m.selected = "gone";
  EXPECT_FALSE(selectedMember(m));
  m.selected = "a";
  EXPECT_EQ(selectedMember(m)->id, "a");
  EXPECT_EQ(viewerMember(m)->id, "b");
}

// Tests both ends of the range and the first value beyond each.
TEST_F(TeamRules, GrantLevelsByRawValue) {
  EXPECT_EQ(grantLevelFromRaw(0), GrantLevel::none);
  EXPECT_EQ(grantLevelFromRaw(3), GrantLevel::manage);
  EXPECT_FALSE(grantLevelFromRaw(4));
  EXPECT_FALSE(grantLevelFromRaw(-1));
  EXPECT_EQ(grantTitle(GrantLevel::view), "Can view");
}

}  // namespace
}  // namespace pelk::app::views
