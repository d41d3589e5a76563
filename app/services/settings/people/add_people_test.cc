/*
 * Checks the add-people rules with small rosters and pages built in place, mostly as tables whose
 * rows pair an input with the expected result. The helpers member and listed build the two kinds
 * of record that blockedReason compares, matched by id, and ids reduces a result to its order. The
 * dates are fixed or counted from a fixed moment, and the end-of-month choice appears only by its
 * title, so these results do not depend on the time zone.
 */
#include "app/services/settings/people/add_people.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

constexpr auto M = DriveAccess::manage, E = DriveAccess::edit, V = DriveAccess::view;

TeamMember member(std::string id, std::string name, std::string role = "member", std::string email = "") {
  TeamMember m;
  m.id = std::move(id);
  m.name = std::move(name);
  m.role = std::move(role);
  m.email = email.empty() ? m.id + "@example.test" : std::move(email);
  return m;
}

PersonAccess listed(std::string id, std::optional<std::string> grant, bool ended = false) {
  PersonAccess p;
  p.id = std::move(id);
  p.name = p.id;
  p.grantID = std::move(grant);
  // The moment itself does not matter: blockedReason looks only at whether `ended` is set.
  if (ended) p.ended = PeopleDate(std::chrono::seconds(1));
  return p;
}

// Comparing ids checks both content and order, and a failure prints short strings in place of
// whole records.
std::vector<std::string> ids(const std::vector<TeamMember>& members) {
  std::vector<std::string> out;
  for (const auto& m : members) out.push_back(m.id);
  return out;
}

TEST(AddPeople, EachMemberIsBlockedByTheFirstRuleThatApplies) {
  DrivePeople page;
  // The three cases the grant rule tells apart: a live grant blocks, while an ended one or a
  // listing without a grant does not.
  page.people = {listed("granted", "g1"), listed("ended", "g2", true), listed("throughTeam", std::nullopt)};
  TeamMember me = member("me", "Me", "owner");
  // She is also an Owner, so the row shows that being the viewer is checked before the role.
  me.you = true;
  TeamMember suspendedAdmin = member("sa", "Sa", "admin");
  suspendedAdmin.suspended = true;
  // Used with mayAddGuests off, so two rules apply to this Guest and the row shows that suspension
  // is named first.
  TeamMember suspendedGuest = member("sg", "Sg", "guest");
  suspendedGuest.suspended = true;
  const struct {
    TeamMember m;
    bool mayAddGuests;
    std::optional<std::string> why;
  } rows[] = {
      {me, true, "That\u2019s you"},
      {member("o", "O", "owner"), true, "Manages every drive already"},
      {suspendedAdmin, true, "Manages every drive already"},
      {suspendedGuest, false, "Suspended"},
      {member("g", "G", "guest"), false, "Only an Owner or Admin adds a Guest"},
      {member("g", "G", "guest"), true, std::nullopt},
      {member("granted", "Gr"), true, "Already added"},
      {member("ended", "En"), true, std::nullopt},
      {member("throughTeam", "Tt"), true, std::nullopt},
      // The role is compared exactly as the team page sent it.
      {member("cap", "Cap", "Owner"), true, std::nullopt},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.m.id);
    // All rows share the page, so the flag is set anew each time and nothing carries over from the
    // row before.
    page.you.mayAddGuests = r.mayAddGuests;
    EXPECT_EQ(blockedReason(r.m, page), r.why);
  }
}

// The second row has a no-break, an em and an ideographic space, so trimming goes beyond ASCII. In
// " \n ana" only the first space goes: the line break stops the trimming and shields the space
// after it.
TEST(AddPeople, TrimsSpacesAndTabsButNotLineBreaks) {
  const struct {
    const char *typed, *query;
  } rows[] = {
      {"  ana\t", "ana"},
      {"\u00a0\u2003ana\u3000", "ana"},
      {"\nana\n", "\nana\n"},
      {" \n ana", "\n ana"},
      {"   ", ""},
      {"a b", "a b"},
  };
  for (const auto& r : rows) EXPECT_EQ(trimmedQuery(r.typed), r.query) << r.typed;
}

// An accent counts in both directions: "jose" does not find "José", nor "josé" find "Jose".
// "Straße" against "STRASSE" shows that folding may change a text's length, which is why both
// sides are folded before the search.
TEST(AddPeople, FindsIgnoringCaseWithAccentsCounting) {
  const struct {
    const char *text, *query;
    bool found;
  } rows[] = {
      {"Ana Lima", "ana", true},     {"ANA@EXAMPLE.TEST", "example", true},
      {"José", "jose", false},       {"Jose", "josé", false},
      {"Jose\u0301", "JOSÉ", true},  // canonically the same spelling
      {"Straße", "STRASSE", true},   {"Ana", "", true},
      {"Ana", "bo", false},
  };
  for (const auto& r : rows) EXPECT_EQ(containsFolded(r.text, r.query), r.found) << r.text << " / " << r.query;
}

TEST(AddPeople, MatchesListThePickableFirstThenTheBlockedSixAtMost) {
  DrivePeople page;
  page.you.mayAddGuests = false;
  TeamMember me = member("me", "Mia Me");
  me.you = true;
  // Seven can be picked (a, b, c, d, e, f, h) and three are blocked: me as the viewer, o by role
  // and g because Guests may not be added. The blocked ones are placed among the others so that a
  // result in plain roster order would fail.
  page.roster = {me,
                 member("o", "Olu Owner", "owner"),
                 member("a", "Ana Lima"),
                 member("g", "Gus Guest", "guest"),
                 member("b", "Bo Berg"),
                 member("c", "Cy Chen"),
                 member("d", "Di Dahl"),
                 member("e", "Ed Ek"),
                 member("f", "Fa Fox"),
                 member("h", "Hu Hill")};
  // Ten match, the seven pickable first, so the cut to six drops h and all three blocked ones.
  EXPECT_EQ(ids(searchMatches(page, {}, "")), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  // With the seven picked, only the blocked remain, and they keep their roster order.
  EXPECT_EQ(ids(searchMatches(page, {"a", "b", "c", "d", "e", "f", "h"}, "")),
            (std::vector<std::string>{"me", "o", "g"}));
  EXPECT_EQ(ids(searchMatches(page, {}, "  ANA ")), (std::vector<std::string>{"a"}));
  // E-mail addresses are searched too.
  EXPECT_EQ(ids(searchMatches(page, {}, "h@example")), (std::vector<std::string>{"h"}));
  EXPECT_TRUE(searchMatches(page, {}, "zed").empty());
}

TEST(AddPeople, TheLineWhereNoRowsAreQuotesTheSearchAsTyped) {
  EXPECT_EQ(noMatchLine(""), "Everyone on the team is picked.");
  // The check for empty looks at the text as typed, not trimmed, so two spaces are quoted like any
  // other search.
  EXPECT_EQ(noMatchLine("  "), "Nobody on the team matches \u201c  \u201d. Invite them from Team first.");
  EXPECT_EQ(noMatchLine("zed"), "Nobody on the team matches \u201czed\u201d. Invite them from Team first.");
}

TEST(AddPeople, PickedMembersFollowPickOrderAndSkipTheUnknown) {
  const std::vector<TeamMember> roster = {member("a", "A"), member("b", "B"), member("g", "G", "guest")};
  // g comes before a although the roster has them the other way round, and "gone" is passed over
  // without leaving a gap.
  EXPECT_EQ(ids(pickedMembers(roster, {"g", "gone", "a"})), (std::vector<std::string>{"g", "a"}));
  EXPECT_TRUE(anyGuest(pickedMembers(roster, {"g"})));
  EXPECT_FALSE(anyGuest(pickedMembers(roster, {"a", "b"})));
}

TEST(AddPeople, AGuestPickedTakesCanManageOffTheChoices) {
  DrivePeople::You you;
  you.mayAdd = {M, E, V};
  EXPECT_EQ(levelChoices(you, false), (std::vector<DriveAccess>{M, E, V}));
  EXPECT_EQ(levelChoices(you, true), (std::vector<DriveAccess>{E, V}));
  // Someone who cannot give manage loses nothing when a Guest is picked; the order stays as the
  // page gave it.
  you.mayAdd = {E, V};
  EXPECT_EQ(levelChoices(you, true), (std::vector<DriveAccess>{E, V}));
}

TEST(AddPeople, KeyTitleTipAndNotes) {
  EXPECT_EQ(addKeyTitle(0, false), "Add");
  EXPECT_EQ(addKeyTitle(1, false), "Add");
  EXPECT_EQ(addKeyTitle(3, false), "Add 3 people");
  EXPECT_EQ(addKeyTitle(3, true), "Adding\u2026");
  EXPECT_EQ(addKeyTip(0, "Studio"), "Pick someone from the team");
  EXPECT_EQ(addKeyTip(2, "Studio"), "Add them to Studio");
  EXPECT_EQ(levelNote(TeamRole::member, false), "Only an Owner or Admin can make someone a manager.");
  // The Member's note does not depend on the Guest flag; only viewers who run the team see the
  // Guest's limit.
  EXPECT_EQ(levelNote(TeamRole::member, true), "Only an Owner or Admin can make someone a manager.");
  EXPECT_EQ(levelNote(TeamRole::admin, true), "A Guest can edit at most.");
  EXPECT_EQ(levelNote(TeamRole::owner, false), "");
}

TEST(AddPeople, DaysOfAccessCountFromNow) {
  const PeopleDate now = PeopleDate(std::chrono::seconds(1'800'000'000));
  EXPECT_EQ(guestEndDateFor(30, now), now + std::chrono::hours(24 * 30));
  // Zero is an ordinary count and gives now itself; only a negative number means the end of the
  // month.
  EXPECT_EQ(guestEndDateFor(0, now), now);
  EXPECT_EQ(guestEndsLine(std::nullopt, now), "Their access stays until you remove it.");
  std::vector<std::string> titles;
  for (const auto& c : guestEndChoices()) titles.push_back(c.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"30 days", "90 days", "End of month", "No end date"}));
}

// The end date is the Guests' alone: a Member picked beside a Guest goes in a request of their own
// without it, so their access never runs out with the Guest's.
TEST(AddPeople, OnlyTheGuestsRequestCarriesTheEndDate) {
  const PeopleDate end = PeopleDate(std::chrono::seconds(1'800'000'000));
  const TeamMember a = member("a", "A"), b = member("b", "B"), g = member("g", "G", "guest");
  const struct {
    const char* name;
    std::vector<TeamMember> people;
    std::optional<PeopleDate> ends;
    // AddRequest compares people in order as well as the date, so these rows fix the order of the
    // requests and of the people in each. For {g, a, b} with an end, a and b go first without a
    // date, then g with it.
    std::vector<AddRequest> requests;
  } rows[] = {
      {"nobody", {}, end, {}},
      {"members without an end", {a, b}, std::nullopt, {{{a, b}, std::nullopt}}},
      {"a Guest without an end", {g, a}, std::nullopt, {{{g, a}, std::nullopt}}},
      {"Guests alone", {g}, end, {{{g}, end}}},
      {"a Member beside a Guest", {g, a, b}, end, {{{a, b}, std::nullopt}, {{g}, end}}},
  };
  for (const auto& r : rows) EXPECT_EQ(addRequests(r.people, r.ends), r.requests) << r.name;
}

}  // namespace
}  // namespace pelk::app::views
