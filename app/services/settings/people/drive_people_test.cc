/*
 * Checks the path from page JSON to DrivePeople and TeamMember values, and the answers worked out
 * from them. The page tests parse JSON with the real wire readers, so they cover the tolerance for
 * odd roles, levels and dates as well as the mapping. The opener tests skip the JSON and build
 * people with listed and member, which lets each case set just the fields that decide it. Times
 * are compared with the fixed kNow, so no result depends on the clock.
 */
#include "app/services/settings/people/drive_people.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

using account::PeopleWire::DrivePage;
using account::PeopleWire::DriveRow;
using account::PeopleWire::OrgPage;
using account::PeopleWire::readDrivePage;
using account::PeopleWire::readOrgPage;

const PeopleDate kNow = PeopleDate(std::chrono::seconds(1767225600));  // 2026-01-01T00:00:00Z
// The parsed date is dereferenced unchecked, so the text given here must be one parseDate accepts.
PeopleDate at(const char* text) { return *account::PeopleWire::parseDate(std::string(text)); }

// Unreadable JSON is reported with its text, then an empty page is returned so that the test goes
// on without dereferencing an absent value.
DrivePage page(const std::string& json) {
  auto p = readDrivePage(json);
  EXPECT_TRUE(p) << json;
  return p.value_or(DrivePage{});
}

// One page holds a row for each way of reaching the drive, plus the odd spellings and missing
// fields the reader has to cope with.
TEST(DrivePeople, APageBecomesWhoCanOpenTheDriveAndWhy) {
  const DrivePeople d = DrivePeople::fromPage(page(R"({"drive_id": "dr1", "who_can_open": "added",
    "team": {"members": 4},
    "you": {"identity_id": "me", "role": "Admin", "level": "manage", "expires_at": "2026-02-01T00:00:00.5Z",
            "may_add": ["edit", "owner", "view"], "may_add_guests": true},
    "people": [
      {"identity_id": "p1", "name": "Ana Lima", "role": "Admin", "level": "manage", "reason": "r", "grant_id": "g1"},
      {"identity_id": "p2", "email": "bo@example.test", "level": "Edit", "reason": "r", "grant_id": "g2",
       "granted_by": "me", "granted_level": "edit", "expires_at": "2026-03-01T00:00:00Z"},
      {"identity_id": "p3", "role": "member", "level": "view", "reason": "r", "grant_id": "g3", "granted_by": "x",
       "granted_by_name": "Cy", "ended": true},
      {"identity_id": "p4", "role": "guest", "level": "view", "reason": "r", "grant_id": "g4", "ended": true,
       "expires_at": "2025-12-01T00:00:00Z", "suspended": true},
      {"identity_id": "me", "role": "owner", "reason": "r"},
      {"identity_id": "p5", "role": "wizard", "level": "edit", "reason": "r"}
    ]})"),
                                              kNow);
  EXPECT_EQ(d.whoCanOpen, WhoCanOpen::onlyAdded);
  EXPECT_FALSE(d.guestView);
  EXPECT_EQ(d.teamMembers, 4);
  // The role "Admin" is read despite its capital, the half second of the end is dropped, and
  // "owner" is missing from the levels because it names no drive level.
  EXPECT_EQ(d.you, (DrivePeople::You{"me", TeamRole::admin, DriveAccess::manage, at("2026-02-01T00:00:00Z"),
                                     {DriveAccess::edit, DriveAccess::view}, true}));
  // Stops the test on a wrong size, because the loop below indexes people by the position of the
  // expected row.
  ASSERT_EQ(d.people.size(), 6u);
  using P = PersonAccess;
  struct Row {
    std::string name, email;
    TeamRole role;
    std::optional<DriveAccess> access;
    P::Source source;
    std::optional<PeopleDate> ends, ended;
    bool isMe, suspended;
    std::optional<DriveAccess> grantLevel;
  };
  // Expected values in the page's order. A missing or unknown role reads as a member, and a
  // missing name falls back to the e-mail, then to "Someone".
  const std::vector<Row> rows = {
      // An Admin runs the team, whatever grant the row carries.
      {"Ana Lima", "", TeamRole::admin, DriveAccess::manage, P::RunsTheTeam{}, {}, {}, false, false, {}},
      // Levels are not lower-cased; the viewer's own grant reads "you".
      {"bo@example.test", "bo@example.test", TeamRole::member, {}, P::Added{"you"}, at("2026-03-01T00:00:00Z"), {},
       false, false, DriveAccess::edit},
      // Ended without saying when: now.
      {"Someone", "", TeamRole::member, DriveAccess::view, P::Added{"Cy"}, {}, kNow, false, false, {}},
      {"Someone", "", TeamRole::guest, DriveAccess::view, P::Added{"a manager"}, {}, at("2025-12-01T00:00:00Z"), false,
       true, {}},
      {"Someone", "", TeamRole::owner, {}, P::RunsTheTeam{}, {}, {}, true, false, {}},
      {"Someone", "", TeamRole::member, DriveAccess::edit, P::Everyone{}, {}, {}, false, false, {}},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const PersonAccess& p = d.people[i];
    const Row& r = rows[i];
    EXPECT_EQ(p.name, r.name);
    EXPECT_EQ(p.email, r.email);
    EXPECT_EQ(p.role, r.role);
    EXPECT_EQ(p.access, r.access);
    EXPECT_EQ(p.source, r.source);
    EXPECT_EQ(p.ends, r.ends);
    EXPECT_EQ(p.ended, r.ended);
    EXPECT_EQ(p.isMe, r.isMe);
    EXPECT_EQ(p.suspended, r.suspended);
    EXPECT_EQ(p.grantLevel, r.grantLevel);
  }
  // The grant's id is kept even though Ana's source is running the team, so membersWithoutGrant
  // still sees her grant.
  EXPECT_EQ(d.people[0].grantID, "g1");
  EXPECT_TRUE(d.roster.empty());
}

// Three pages that all end as everyone: the key missing, the key null, and a word that is not
// known.
TEST(DrivePeople, AGuestsPageAndAPageWithoutATeam) {
  for (const char* who : {"", R"("who_can_open": null,)", R"("who_can_open": "nobody",)"}) {
    SCOPED_TRACE(who);
    const DrivePeople d = DrivePeople::fromPage(
        page(std::string(R"({"drive_id": "dr1", )") + who + R"( "you": {"identity_id": "me"}, "people": []})"), kNow);
    EXPECT_EQ(d.whoCanOpen, WhoCanOpen::everyone);
    // Only the unknown word "nobody" counts as the page having said something, so it alone gives
    // no guest view.
    EXPECT_EQ(d.guestView, std::string(who).find("nobody") == std::string::npos);
    EXPECT_EQ(d.teamMembers, 0);
    EXPECT_EQ(d.you, (DrivePeople::You{"me", TeamRole::member, {}, {}, {}, false}));
  }
}

// Leading spaces are skipped and the word ends at the next space. A name with no word in it comes
// back unchanged, as the three spaces show.
TEST(DrivePeople, FirstNamesAreTheFirstWord) {
  for (auto [name, first] : std::vector<std::pair<std::string, std::string>>{
           {"Ana Lima", "Ana"}, {"  Bo   Ek ", "Bo"}, {"Someone", "Someone"}, {"", ""}, {"   ", "   "}}) {
    EXPECT_EQ(firstName(name), first) << "[" << name << "]";
  }
}

// A listed person reaching the drive in the given way.
PersonAccess listed(std::string id, TeamRole role, PersonAccess::Source source, bool grant = false) {
  PersonAccess p;
  p.id = id;
  p.name = "N " + id;
  p.role = role;
  // Everyone built here can open the drive until a test resets the level or suspends them.
  p.access = DriveAccess::edit;
  p.source = std::move(source);
  // The grant id is separate from the source, and it is the id that membersWithoutGrant reads, so
  // a test has to ask for it.
  if (grant) p.grantID = "g-" + id;
  return p;
}

TeamMember member(std::string id, std::string role = "member", bool suspended = false) {
  TeamMember m;
  m.id = id;
  // Roster names begin with "M" and listed names with "N", so an expected list shows which of the
  // two a name was taken from.
  m.name = "M " + id;
  m.role = std::move(role);
  m.suspended = suspended;
  return m;
}

// Each row runs with a team of 10 and no roster, so openerCount has to work out the unlisted
// members from the page's count.
TEST(DrivePeople, OpenersCountTheTeamOnceWithoutARoster) {
  using P = PersonAccess;
  struct Row {
    const char* what;
    std::vector<PersonAccess> people;
    int64_t everyone, onlyAdded;
  };
  // All three are on the team already: 3 named + (10 - 3) = 10. For onlyAdded none of them is
  // left, since everyone is their only way in.
  std::vector<PersonAccess> threeByEveryone = {listed("a", TeamRole::member, P::Everyone{}),
                                               listed("b", TeamRole::member, P::Everyone{}),
                                               listed("c", TeamRole::member, P::Everyone{})};
  std::vector<PersonAccess> mixed = {listed("o", TeamRole::admin, P::RunsTheTeam{}),
                                     listed("p", TeamRole::admin, P::RunsTheTeam{}),
                                     listed("q", TeamRole::member, P::Added{"you"}, true),
                                     listed("r", TeamRole::member, P::Added{"you"}, true),
                                     listed("s", TeamRole::member, P::Added{"you"}, true),
                                     listed("g", TeamRole::guest, P::Added{"you"}, true)};
  PersonAccess suspended = listed("t", TeamRole::member, P::Everyone{});
  // Suspended, so not named, but still one of the 10: 0 + (10 - 1) = 9.
  suspended.suspended = true;
  const std::vector<Row> rows = {
      {"three through everyone: they and 7 more", threeByEveryone, 10, 0},
      // Admins and directly added Members are members of the team too: 5 listed, 5 unlisted, and
      // the Guest on top of the team's count.
      {"admins, added members and a guest", mixed, 11, 6},
      {"a suspended member is no opener but is on the team", {suspended}, 9, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    DrivePeople d;
    d.teamMembers = 10;
    d.people = r.people;
    EXPECT_EQ(d.openerCount(WhoCanOpen::everyone), r.everyone);
    EXPECT_EQ(d.openerCount(WhoCanOpen::onlyAdded), r.onlyAdded);
  }
  DrivePeople big;
  // The team's count is smaller than the list here, 1 against 3, so the difference of -2 must not
  // be added.
  big.teamMembers = 1;
  big.people = threeByEveryone;
  EXPECT_EQ(big.openerCount(WhoCanOpen::everyone), 3) << "a count never below the people named";
}

TEST(DrivePeople, WithARosterOpenersAreNamed) {
  using P = PersonAccess;
  DrivePeople d;
  d.teamMembers = 50;  // a roster makes the page's count unused
  d.people = {listed("a", TeamRole::member, P::Added{"you"}, true), listed("b", TeamRole::member, P::Everyone{}),
              listed("o", TeamRole::owner, P::RunsTheTeam{})};
  // The grant id stays on the ended grant, so it is the end date alone that puts e back among the
  // grantless.
  PersonAccess endedGrant = listed("e", TeamRole::member, P::Added{"Cy"}, true);
  // Without a level e is no listed opener, and so can be named only from the roster.
  endedGrant.access.reset();
  endedGrant.ended = kNow;
  d.people.push_back(endedGrant);
  PersonAccess manager = listed("m", TeamRole::member, P::Added{"you"}, true);
  manager.access = DriveAccess::manage;
  manager.name = "Mo  Ray";
  d.people.push_back(manager);
  // Only a, b, c and e pass the role and suspension checks: s is suspended, g is a guest, o is an
  // owner and x has a capital in the role.
  d.roster = {member("a"), member("b"), member("c"), member("e"), member("s", "member", true), member("g", "guest"),
              member("o", "owner"), member("x", "Member")};
  auto ids = [](const std::vector<TeamMember>& ms) {
    std::vector<std::string> out;
    for (const auto& m : ms) out.push_back(m.id);
    return out;
  };
  // a holds a live grant; e's grant ended, so e counts as grantless; "Member" is not "member".
  EXPECT_EQ(ids(d.membersWithoutGrant()), (std::vector<std::string>{"b", "c", "e"}));
  // b and e drop out because the page has a row for each, which leaves c.
  EXPECT_EQ(ids(d.unlistedMembers()), (std::vector<std::string>{"c"}));
  EXPECT_EQ(d.openerNames(WhoCanOpen::onlyAdded), (std::vector<std::string>{"N a", "N o", "Mo  Ray"}));
  // b is grantless and on the roster too, but appears once, under the listed name. The roster's c
  // and e follow the listed openers.
  EXPECT_EQ(d.openerNames(WhoCanOpen::everyone), (std::vector<std::string>{"N a", "N b", "N o", "Mo  Ray", "M c", "M e"}));
  // Four listed openers and two from the roster; the 50 plays no part.
  EXPECT_EQ(d.openerCount(WhoCanOpen::everyone), 6);
  // The double space in "Mo  Ray" does not get into the first name.
  EXPECT_EQ(d.managerFirstNames(), (std::vector<std::string>{"Mo"}));
}

// Builds the same roster twice, first from the team's page alone and then with three drive pages,
// so the difference is what addGrants adds.
TEST(TeamRoster, MembersCarryTheirGrantsAndAGuestsEarliestEnd) {
  auto org = readOrgPage(R"({"org_id": "o1", "you": {"identity_id": "ana", "role": "owner"},
    "people": [
      {"identity_id": "ana", "name": "Ana", "email": "ana@example.test", "role": "owner"},
      {"identity_id": "gus", "email": "gus@example.test", "role": "guest", "can_make_links": true},
      {"identity_id": "bo", "role": "Member", "suspended": true}
    ]})");
  ASSERT_TRUE(org);
  // Keyed by drive id, the same key the grants are stored under.
  const std::map<std::string, DrivePage> drives = {
      {"d1", page(R"({"drive_id": "d1", "you": {"identity_id": "ana"}, "people": [
          {"identity_id": "gus", "reason": "r", "grant_id": "g1", "granted_level": "edit",
           "expires_at": "2026-05-01T00:00:00Z"},
          {"identity_id": "gus", "reason": "r", "grant_id": "g0", "granted_level": "manage"},
          {"identity_id": "bo", "reason": "r", "grant_id": "g2", "granted_level": "Edit"}]})")},
      {"d2", page(R"({"drive_id": "d2", "you": {"identity_id": "ana"}, "people": [
          {"identity_id": "gus", "reason": "r", "grant_id": "g3", "granted_level": "view",
           "expires_at": "2026-04-01T00:00:00.250Z"},
          {"identity_id": "bo", "reason": "r", "grant_id": "g4", "granted_level": "manage", "ended": true},
          {"identity_id": "ana", "reason": "r", "granted_level": "manage"}]})")},
      {"d3", page(R"({"drive_id": "d3", "you": {"identity_id": "ana"}, "people": [
          {"identity_id": "gus", "reason": "r", "grant_id": "g5", "granted_level": "own",
           "expires_at": "2026-01-02T00:00:00Z"}]})")},
  };
  // The roster before any grant: the role text is kept as sent, so Bo stays "Member" with the
  // capital.
  const std::vector<TeamMember> plain = teamMembers(*org);
  ASSERT_EQ(plain.size(), 3u);
  TeamMember ana{"ana", "Ana", "ana@example.test", "owner", {}, false, {}, {}, true, false, 0, false};
  TeamMember gus{"gus", "gus@example.test", "gus@example.test", "guest", {}, false, {}, {}, false, true, 0, false};
  TeamMember bo{"bo", "Someone", "", "Member", {}, false, {}, {}, false, false, 0, true};
  EXPECT_EQ(plain, (std::vector<TeamMember>{ana, gus, bo}));

  const std::vector<TeamMember> full = teamMembersWithGrants(*org, drives);
  // Ana: a row without a grant adds nothing. Gus: the first row of a page counts, an unknown level
  // adds neither a grant nor an end, and the earlier of two ends stands. Bo: an unknown level and
  // an ended grant add nothing, and Bo is no Guest.
  gus.grants = {{"d1", GrantLevel::edit}, {"d2", GrantLevel::view}};
  // d1 ends in May and d2 in April, so April stands, with its quarter second dropped. The January
  // end on d3 is earlier still but belongs to the unknown level "own".
  gus.guestEnds = at("2026-04-01T00:00:00Z");
  EXPECT_EQ(full, (std::vector<TeamMember>{ana, gus, bo}));
}

}  // namespace
}  // namespace pelk::app::views
