/*
 * Checks the access rules against tables of expected values, with people built by the person
 * helper. The first test crosses six viewers with nine people and compares whole Allowed values,
 * so a stray permission or text fails just as a missing one does. The others cover the levels by
 * role, the wording of reasons and proposals, the grouping of the list and the managers line. No
 * test depends on the clock.
 */
#include "app/services/settings/people/access_rules.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

using P = PersonAccess;
using Allowed = PersonRow::Allowed;
constexpr auto M = DriveAccess::manage, E = DriveAccess::edit, V = DriveAccess::view;

// Without a grant the person has edit access but no grant ID or grant level, as someone reached
// through the team or a folder. With one, the access and the grant level are both that grant. The
// surname is added so that the expected texts, which hold "Bo" and not "Bo Ek", also check that
// the first name is used.
PersonAccess person(std::string name, TeamRole role, P::Source source, std::optional<DriveAccess> grant = {}) {
  PersonAccess p;
  p.id = name;
  p.name = name + " Ek";
  p.role = role;
  p.access = grant.value_or(E);
  p.source = std::move(source);
  if (grant) {
    p.grantID = "g-" + name;
    p.grantLevel = grant;
  }
  return p;
}

TEST(AccessRules, WhatEachViewerMayChangeForEachPerson) {
  PersonAccess self = person("Me", TeamRole::member, P::Everyone{});
  // Apart from this flag the person is the same case as Bo below, so the empty result expected for
  // a managing viewer comes from the flag alone.
  self.isMe = true;
  PersonAccess endedManager = person("Ed", TeamRole::member, P::Added{"Cy"}, M);
  // The rules ask only whether an end is set, not when it was, so a moment just after the epoch
  // will do.
  endedManager.ended = PeopleDate(std::chrono::seconds(1));
  // The position in this list is the index into every expected list. A person added here needs a
  // row at the same place in runner and in memberManager, or the loop below reads the wrong row or
  // past the end.
  const std::vector<std::pair<const char*, PersonAccess>> people = {
      {"self", self},
      {"Owner", person("Olu", TeamRole::owner, P::RunsTheTeam{})},
      {"Admin", person("Ada", TeamRole::admin, P::RunsTheTeam{})},
      {"Member by everyone", person("Bo", TeamRole::member, P::Everyone{})},
      {"Member by grant", person("Cy", TeamRole::member, P::Added{"you"}, E)},
      {"Member by folder", person("Di", TeamRole::member, P::Folder{"Plans"})},
      {"ended manager", endedManager},
      {"manager", person("Mo", TeamRole::member, P::Added{"you"}, M)},
      {"Guest", person("Gus", TeamRole::guest, P::Added{"you"}, V)},
  };
  const std::string byEveryone = "To take Bo off, change it to Only people I add.";
  const Allowed none{};
  // The braces follow the order of the members: levels, remove, removeWhy, suspend, why.
  const Allowed suspendOnly{{}, false, {}, true, {}};
  // Those who run the team: every level for a Member, two for a Guest; the Owner also suspends Admins.
  auto runner = [&](bool ownerViewing) {
    // Only the third row, the Admin, differs between the two viewers. Bo has no grant and gets the
    // explanation in place of removal; Di, reached through a folder, has no grant either and gets
    // no text.
    return std::vector<Allowed>{none,
                                none,
                                ownerViewing ? suspendOnly : none,
                                {{M, E, V}, false, byEveryone, true, {}},
                                {{M, E, V}, true, {}, true, {}},
                                {{M, E, V}, false, {}, true, {}},
                                {{M, E, V}, true, {}, true, {}},
                                {{M, E, V}, true, {}, true, {}},
                                {{E, V}, true, {}, true, {}}};
  };
  // A Member who manages the drive: no manager made, no Guest or manager touched, nobody suspended.
  const std::vector<Allowed> memberManager = {none,
                                              none,
                                              none,
                                              {{E, V}, false, byEveryone, false, {}},
                                              {{E, V}, true, {}, false, {}},
                                              {{E, V}, false, {}, false, {}},
                                              {{E, V}, true, {}, false, {}},
                                              {{}, false, {}, false, "Only an Owner or Admin changes a manager."},
                                              {{}, false, {}, false, "Only an Owner or Admin changes a Guest\u2019s access."}};
  // For viewers below manage or without a level. The role does not help them: an Owner with no
  // level gets the empty value for everyone, as does an Admin at view.
  const std::vector<Allowed> nothing(people.size(), none);
  const std::vector<std::tuple<const char*, DrivePeople::You, std::vector<Allowed>>> viewers = {
      {"Owner", {"v", TeamRole::owner, M, {}, {}, false}, runner(true)},
      {"Admin", {"v", TeamRole::admin, M, {}, {}, false}, runner(false)},
      {"Member manager", {"v", TeamRole::member, M, {}, {}, false}, memberManager},
      {"Member at edit", {"v", TeamRole::member, E, {}, {}, false}, nothing},
      {"Admin at view", {"v", TeamRole::admin, V, {}, {}, false}, nothing},
      {"no level", {"v", TeamRole::owner, std::nullopt, {}, {}, false}, nothing},
  };
  for (const auto& [viewerName, viewer, expected] : viewers) {
    for (size_t i = 0; i < people.size(); ++i) {
      // Names the pair in a failure, as the loop reports them all from one line.
      SCOPED_TRACE(std::string(viewerName) + " viewing " + people[i].first);
      EXPECT_EQ(Allowed::make(viewer, people[i].second), expected[i]);
    }
  }
}

TEST(AccessRules, LevelsOfferedByRole) {
  const struct {
    // The person's role stands first in a row, the reverse of the order offeredLevels takes. The
    // last row has a Guest as viewer and still expects edit and view, since that function leaves
    // the check of the viewer's level to its caller.
    TeamRole personRole, viewer;
    std::vector<DriveAccess> levels;
  } rows[] = {
      {TeamRole::owner, TeamRole::owner, {}},          {TeamRole::admin, TeamRole::owner, {}},
      {TeamRole::guest, TeamRole::owner, {E, V}},      {TeamRole::guest, TeamRole::member, {E, V}},
      {TeamRole::member, TeamRole::admin, {M, E, V}},  {TeamRole::member, TeamRole::member, {E, V}},
      {TeamRole::member, TeamRole::guest, {E, V}},
  };
  for (const auto& r : rows) {
    // The source given here has no effect, as offeredLevels reads only the person's role.
    EXPECT_EQ(offeredLevels(r.viewer, person("X", r.personRole, P::Everyone{})), r.levels)
        << rawValue(r.viewer) << " offering " << rawValue(r.personRole);
  }
}

TEST(AccessRules, ReasonLinesAndTheProposalOfALevelChange) {
  EXPECT_EQ(reason(P::Added{"you"}), "Added directly by you");
  // The name is put in as given, so its capital is kept.
  EXPECT_EQ(reason(P::Added{"You"}), "Added directly by You");
  EXPECT_EQ(reason(P::Added{"Cy Ek"}), "Added directly by Cy Ek");
  EXPECT_EQ(reason(P::Folder{"Plans"}), "Added to Plans");
  EXPECT_EQ(reason(P::RunsTheTeam{}), "Included because they manage this drive");
  EXPECT_EQ(reason(P::Everyone{}), "Everyone on the team");

  // Bo has no grant, so the helper's edit is the access the old line must show, with the team as
  // its reason.
  PersonAccess bo = person("Bo", TeamRole::member, P::Everyone{});
  // Compared as a whole, which also holds the note to unset, the verb to "Save" and destructive to
  // false.
  EXPECT_EQ(AccessChange::levelChange(bo, V, "Studio"),
            (AccessChange{"Bo \u00B7 Can edit \u00B7 Everyone on the team", "Bo \u00B7 Can view \u00B7 Added directly by you",
                          "Why: you set this on Studio. Bo\u2019s team role is Member.", std::nullopt, "Save", false,
                          "Bo isn\u2019t sent an email or message. You can change it back here any time."}));
  PersonAccess gus = person("Gus", TeamRole::guest, P::Added{"Cy"}, V);
  // With the access cleared the old line must say "No access" and still give the reason. The new
  // line does not depend on it, as its level comes from the argument.
  gus.access.reset();
  const AccessChange c = AccessChange::levelChange(gus, E, "Plans 2");
  EXPECT_EQ(c.before, "Gus \u00B7 No access \u00B7 Added directly by Cy");
  EXPECT_EQ(c.after, "Gus \u00B7 Can edit \u00B7 Added directly by you");
  EXPECT_EQ(c.why, "Why: you set this on Plans 2. Gus\u2019s team role is Guest.");
}

TEST(AccessRules, ThePeopleListInItsGroups) {
  const PersonAccess ada = person("Ada", TeamRole::admin, P::RunsTheTeam{});
  const PersonAccess bo = person("Bo", TeamRole::member, P::Everyone{});
  const PersonAccess cy = person("Cy", TeamRole::member, P::Added{"you"}, E);
  const PersonAccess di = person("Di", TeamRole::member, P::Folder{"Plans"});
  const PersonAccess gus = person("Gus", TeamRole::guest, P::Everyone{});  // a Guest whatever the source
  // A second person in Bo's group, so that the first row can show that the input order is kept
  // inside a group.
  const PersonAccess ed = person("Ed", TeamRole::member, P::Everyone{});
  const AccessGroup runs{"Always, because they run the team", "shield", {}};
  const AccessGroup everyone{"Everyone on the team", "person.3", {}};
  const AccessGroup added{"Added on this drive", "person.badge.plus", {}};
  const AccessGroup guests{"Guests", "eye", {}};
  // Takes the group by value, so the empty groups above stay empty and can be used again in each
  // row.
  auto with = [](AccessGroup g, std::vector<PersonAccess> people) {
    g.people = std::move(people);
    return g;
  };
  // The rows with the flag cover both places for the empty team group: at the front when nobody
  // listed runs the team, and second when somebody does. With Bo in the list the group already
  // exists and must not be added again.
  const struct {
    const char* what;
    std::vector<PersonAccess> people;
    bool showEveryone;
    std::vector<AccessGroup> groups;
  } rows[] = {
      {"every kind, in order", {gus, cy, bo, ada, di, ed}, false,
       {with(runs, {ada}), with(everyone, {bo, ed}), with(added, {cy, di}), with(guests, {gus})}},
      {"empty", {}, false, {}},
      {"empty, everyone shown", {}, true, {everyone}},
      {"only Guests, everyone shown first", {gus}, true, {everyone, with(guests, {gus})}},
      {"everyone shown after those who run the team", {di, ada}, true,
       {with(runs, {ada}), everyone, with(added, {di})}},
      {"everyone present: not twice", {bo}, true, {with(everyone, {bo})}},
      {"not shown without the flag", {ada, cy}, false, {with(runs, {ada}), with(added, {cy})}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(accessGroups(r.people, r.showEveryone), r.groups);
  }
}

// No name takes the fallback, one never enters the joining loop, two use only " and ", and three
// use both joins.
TEST(AccessRules, TheManagersLine) {
  EXPECT_EQ(managersLine({}), "Owners and Admins");
  EXPECT_EQ(managersLine({"Ana"}), "Ana");
  EXPECT_EQ(managersLine({"Ana", "Bo"}), "Ana and Bo");
  EXPECT_EQ(managersLine({"Ana", "Bo", "Cy"}), "Ana, Bo and Cy");
}

}  // namespace
}  // namespace pelk::app::views
