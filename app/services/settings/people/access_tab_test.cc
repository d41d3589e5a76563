/*
 * Checks the access tab's texts, counts, notices and permissions by setting up plain values and
 * comparing what the view functions return. The cases about the viewer and the page go through
 * Tab, which holds the state and hands it out through facts(). They change a field, then call
 * facts() again for the next expectation. Other cases call the text functions directly with small
 * literals, and the helpers person, rosterMember and managedPage build the records. Cases that
 * depend on time pass kNow in.
 */
#include "app/services/settings/people/access_tab.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace pelk::app::views {
namespace {

using P = PersonAccess;
// Short names keep the table rows narrow; E is also the level person() gives when a test names
// none.
constexpr auto M = DriveAccess::manage, E = DriveAccess::edit, V = DriveAccess::view;
// Counts are written in the locale's style; these read an English one.
const bool kInEnglish = [] {
  // ICU reads the status before it writes it and does nothing if it already holds a failure, so it
  // has to start at U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  return U_SUCCESS(status);
}();

// Noon UTC leaves room on both sides: one hour either way stays on the same UTC date, while 13
// hours later is 01:00 on the next.
const PeopleDate kNow = PeopleDate(std::chrono::seconds(1767268800));  // 2026-01-01T12:00:00Z

PersonAccess person(std::string id, TeamRole role, P::Source source, std::optional<DriveAccess> level = E) {
  PersonAccess p;
  p.id = id;
  p.name = id + " Ek";
  p.email = id + "@example.test";
  p.role = role;
  p.access = level;
  p.source = std::move(source);
  return p;
}

// The role is a string here, whereas person() takes a TeamRole, because the roster and the people
// list hold it in different types.
TeamMember rosterMember(std::string id, std::string role = "member") {
  TeamMember m;
  m.id = id;
  m.name = id + " Ek";
  m.role = std::move(role);
  return m;
}

// A page as a manager sees it: ana runs the team, bo was added by hand, and the viewer "me" is not
// in the list. Passing another role changes only you.role; the level stays manage, so a Member who
// manages can be built too. Team size, roster and setting are left for the test to fill in.
DrivePeople managedPage(TeamRole viewer = TeamRole::owner) {
  DrivePeople d;
  d.you.id = "me";
  d.you.role = viewer;
  d.you.level = M;
  d.you.mayAdd = {E, V};
  d.people = {person("ana", TeamRole::owner, P::RunsTheTeam{}, M), person("bo", TeamRole::member, P::Added{"you"})};
  return d;
}

// Starts signed in and online with no page loaded, so a test changes only the condition it is
// about. The name Studio is what the expected sentences quote.
struct Tab {
  PeopleState people;
  DriveSettings drive;
  SettingsContext context;
  bool whoSoon = false, askSoon = false;
  Tab() {
    drive.name = "Studio";
    context.signedIn = true;
    context.online = true;
  }
  AccessTabFacts facts() const { return {people, drive, context, whoSoon, askSoon}; }
};

// With no page loaded, the role comes from the context and the level from the drive. An Owner or
// Admin who manages may give all three levels and add Guests, a Member who manages may give edit
// and view, and whoever does not manage may give nothing, even an Admin.
TEST(AccessTab, WithoutAPageTheViewerComesFromTheDriveAndTheirRole) {
  const struct {
    TeamRole role;
    std::optional<DriveAccess> level;
    std::vector<DriveAccess> mayAdd;
    bool guests;
  } rows[] = {
      {TeamRole::owner, M, {M, E, V}, true},
      {TeamRole::admin, M, {M, E, V}, true},
      {TeamRole::member, M, {E, V}, false},
      {TeamRole::admin, E, {}, false},
      {TeamRole::member, std::nullopt, {}, false},
  };
  for (const auto& r : rows) {
    Tab t;
    t.context.role = r.role;
    t.drive.myAccess = r.level;
    const DrivePeople::You you = t.facts().you();
    EXPECT_EQ(you.role, r.role);
    EXPECT_EQ(you.level, r.level);
    EXPECT_EQ(you.mayAdd, r.mayAdd);
    EXPECT_EQ(you.mayAddGuests, r.guests);
    // Comparing an empty optional with M is false, so the row without a level expects no
    // management.
    EXPECT_EQ(t.facts().canManage(), r.level == M);
  }
}

TEST(AccessTab, UnlistedMembersCountFromTheRosterElseFromTheTeamSize) {
  DrivePeople d = managedPage();
  d.teamMembers = 5;
  d.people.push_back(person("cy", TeamRole::member, P::Everyone{}));
  // gus also comes in through Everyone but is a Guest, so he is not taken off the team size: 5 - 1
  // for cy gives 4.
  d.people.push_back(person("gus", TeamRole::guest, P::Everyone{}));
  EXPECT_EQ(unlistedCount(d), 4);  // five but the one listed Member who reaches it through the team
  // With cy still listed, the plain difference would be 0 - 1.
  d.teamMembers = 0;
  EXPECT_EQ(unlistedCount(d), 0);  // never below nothing
  // teamMembers is still 0, so the 2 can only come from the roster: cy is already listed and ana
  // is an owner, which leaves di and ed.
  d.roster = {rosterMember("cy"), rosterMember("di"), rosterMember("ed"), rosterMember("ana", "owner")};
  EXPECT_EQ(unlistedCount(d), 2);
}

TEST(AccessTab, TheHeaderCountsUnlistedMembersOnlyWhileItIsEveryone) {
  // The "1,234" below needs English digit grouping, so the test stops here if the locale could not
  // be set.
  ASSERT_TRUE(kInEnglish);
  Tab t;
  EXPECT_EQ(peopleTitle(t.facts().peopleCount()), "People");
  DrivePeople d = managedPage();
  // Neither listed person comes in through Everyone, so all 3 team members are unlisted: 2 listed
  // + 3 gives "5 people". Under onlyAdded the 3 drop out and "2 people" remains.
  d.teamMembers = 3;
  t.people.value = PeopleState::Loaded{d};
  EXPECT_EQ(peopleTitle(t.facts().peopleCount()), "5 people");
  d.whoCanOpen = WhoCanOpen::onlyAdded;
  t.people.value = PeopleState::Loaded{d};
  EXPECT_EQ(peopleTitle(t.facts().peopleCount()), "2 people");
  EXPECT_EQ(peopleTitle(1), "1 person");
  EXPECT_EQ(peopleTitle(1234), "1,234 people");
}

// The first row is both signed out and offline and expects the sign-in notice, so that check comes
// first. Offline in turn wins over the manager's silence. A page still loading gives no notice,
// while a failed one gives the general sentence, since there are no names to put in it.
TEST(AccessTab, TheTopNoticeByTheFirstConditionThatHolds) {
  const PeopleState loaded{PeopleState::Loaded{managedPage()}};
  DrivePeople notMine = managedPage();
  notMine.you.level = E;
  // The notice names those who hold manage, by first name. bo holds edit and stays out of it.
  notMine.people[0].access = M;
  const PeopleState viewer{PeopleState::Loaded{notMine}};
  const struct {
    const char* name;
    bool signedIn, online;
    PeopleState people;
    // Takes away only the notice's button text; the sentence stays the same.
    bool askSoon;
    std::optional<NoticeText> notice;
  } rows[] = {
      {"signed out and offline", false, false, loaded, false,
       NoticeText{"Sign in again to save. Your choice is kept.", "Sign in"}},
      {"offline", true, false, loaded, false, NoticeText{"Offline. Nothing loaded yet.", ""}},
      {"a manager", true, true, loaded, false, std::nullopt},
      {"loading", true, true, PeopleState{}, false, std::nullopt},
      {"not a manager", true, true, viewer, false, NoticeText{"ana manage this drive.", "Ask a manager"}},
      {"asking is still to come", true, true, viewer, true, NoticeText{"ana manage this drive.", ""}},
      {"failed", true, true, PeopleState{PeopleState::Failed{"x"}}, false,
       NoticeText{"Owners and Admins manage this drive.", "Ask a manager"}},
  };
  for (const auto& r : rows) {
    Tab t;
    t.context.signedIn = r.signedIn;
    t.context.online = r.online;
    t.people = r.people;
    t.askSoon = r.askSoon;
    EXPECT_EQ(topNotice(t.facts()), r.notice) << r.name;
  }
}

// Each row after the first differs from it in one condition, and that alone is enough to stop the
// viewer choosing. The note does not simply follow from that: an offline Owner cannot choose and
// still gets an empty note.
TEST(AccessTab, ChoosingAndTheNoteUnderTheCards) {
  const struct {
    const char* name;
    TeamRole role;
    bool signedIn, online, whoSoon, unavailable;
    bool chooses;
    const char* note;
  } rows[] = {
      {"an Owner", TeamRole::owner, true, true, false, false, true, ""},
      {"a Member manager", TeamRole::member, true, true, false, false, false,
       "Only an Owner or Admin changes who can open Studio."},
      {"an Owner signed out", TeamRole::owner, false, true, false, false, false,
       "Only an Owner or Admin changes who can open Studio."},
      {"an Owner offline", TeamRole::owner, true, false, false, false, false, ""},
      {"an Owner, list unavailable", TeamRole::owner, true, true, false, true, false,
       "Only an Owner or Admin changes who can open Studio."},
      {"coming soon", TeamRole::owner, true, true, true, false, false,
       "Only people I add is coming soon. Everyone on the team can open Studio for now."},
  };
  for (const auto& r : rows) {
    Tab t;
    t.context.signedIn = r.signedIn;
    t.context.online = r.online;
    t.whoSoon = r.whoSoon;
    t.context.role = r.role;
    // Manage is set on the drive for all rows, so a row that cannot choose fails for its own
    // condition and not for a missing level.
    t.drive.myAccess = M;
    if (r.unavailable) {
      t.people.value = PeopleState::Unavailable{"no"};
    } else {
      // The page carries a role of its own, so it is built with the row's role to agree with the
      // context.
      t.people.value = PeopleState::Loaded{managedPage(r.role)};
    }
    EXPECT_EQ(t.facts().chooses(), r.chooses) << r.name;
    EXPECT_EQ(whoNote(t.facts()), r.note) << r.name;
  }
}

TEST(AccessTab, AGuestSeesTheirOwnPanel) {
  Tab t;
  EXPECT_EQ(guestPanelLine(t.drive), "You\u2019re a Guest on Studio.");
  t.drive.sharedBy = "Northwind";
  EXPECT_EQ(guestPanelLine(t.drive), "Northwind shared Studio with you as a Guest.");
  DrivePeople d = managedPage();
  // managedPage gives the viewer manage, so this shows that the guest view alone turns canManage
  // off.
  d.guestView = true;
  t.people.value = PeopleState::Loaded{d};
  EXPECT_TRUE(t.facts().isGuestView());
  EXPECT_FALSE(t.facts().canManage());
}

TEST(AccessTab, TextsOfTheListAndItsChips) {
  EXPECT_EQ(groupLine("Always, because they run the team", WhoCanOpen::everyone, "Studio"), "Can manage every drive");
  EXPECT_EQ(groupLine("Everyone on the team", WhoCanOpen::everyone, "Studio"), "Can edit, through Everyone on the team");
  EXPECT_EQ(groupLine("Everyone on the team", WhoCanOpen::onlyAdded, "Studio"),
            "Not reached while it\u2019s Only people I add");
  EXPECT_EQ(groupLine("Guests", WhoCanOpen::everyone, "Studio"), "Only this drive, until their end date");
  EXPECT_EQ(groupLine("Added on this drive", WhoCanOpen::everyone, "Studio"), "Set on Studio itself");
  EXPECT_EQ(noMatchText("zed"), "Nobody matches \u201czed\u201d.");
  const std::vector<std::string> seven = {"A", "B", "C", "D", "E", "F", "G"};
  // Seven names with room for five leave 2 over. Exactly five leave none, so the count and the
  // "and more" ending both vanish at the limit.
  EXPECT_EQ(moreThan(seven, 5), "+2");
  EXPECT_EQ(avatarStackLabel(seven, 5), "A, B, C, D, E and 2 more");
  EXPECT_EQ(moreThan({"A", "B", "C", "D", "E"}, 5), "");
  EXPECT_EQ(avatarStackLabel({"A", "B", "C", "D", "E"}, 5), "A, B, C, D, E");
  EXPECT_EQ(avatarStackLabel({}, 5), "");
  EXPECT_EQ(openersToday(1), "1 person today");
  EXPECT_EQ(openersToday(1234), "1,234 people today");
  EXPECT_EQ(teamLineTitle(1), "1 Member of the team");
  EXPECT_EQ(teamLineNames({}), "Every Member, without being added one by one");
  EXPECT_EQ(teamLineNames({"A", "B", "C"}), "A, B, C");
  // The team line stops at three names, so five give "and 2 more" and three are listed in full.
  EXPECT_EQ(teamLineNames({"A", "B", "C", "D", "E"}), "A, B, C and 2 more");
  EXPECT_EQ(levelMenuTitle(E), "Can edit  \u00b7  Open, save, rename and delete files");
  // The card that is already the setting says so even with the other flags set, and "coming soon"
  // is told even to someone who could otherwise choose.
  EXPECT_EQ(whoCardTip(WhoCanOpen::everyone, true, true, true), "This is the setting now");
  EXPECT_EQ(whoCardTip(WhoCanOpen::onlyAdded, false, true, true), "Only people I add is coming soon");
  EXPECT_EQ(whoCardTip(WhoCanOpen::onlyAdded, false, false, false), "Only an Owner or Admin changes this");
  EXPECT_EQ(whoCardTip(WhoCanOpen::onlyAdded, false, false, true), "Change to Only people I add");
  PersonAccess never = person("bo", TeamRole::member, P::Everyone{});
  EXPECT_EQ(lastOpenedText(never, kNow), "Never opened");
  EXPECT_EQ(emailLine(never, kNow), "bo@example.test");
  // A default context is neither signed in nor online, and the tip speaks of being offline first.
  // That is the reverse of the top notice, which puts signing in first.
  const SettingsContext offline{};
  EXPECT_EQ(addPeopleTip(offline, "Studio"), "Add people when you\u2019re back online");
  SettingsContext signedOut;
  signedOut.online = true;
  EXPECT_EQ(addPeopleTip(signedOut, "Studio"), "Sign in again to add people");
  signedOut.signedIn = true;
  EXPECT_EQ(addPeopleTip(signedOut, "Studio"), "Add teammates to Studio");
}

// Thirteen hours from noon UTC falls on the next date and reads "1 day left", though less than 24
// hours remain. Amber covers 7 days and turns off at 8.
TEST(AccessTab, AnEndChipIsAmberBelowEightDays) {
  using std::chrono::hours;
  const struct {
    PeopleDate ends;
    const char* text;
    bool amber;
  } rows[] = {
      {kNow - hours(1), "Ended", true},     {kNow + hours(1), "Ends today", true},
      {kNow + hours(13), "1 day left", true}, {kNow + hours(24 * 7), "7 days left", true},
      {kNow + hours(24 * 8), "8 days left", false},
  };
  for (const auto& r : rows) {
    const EndsText chip = endsChip(r.ends, kNow);
    EXPECT_EQ(chip.text, r.text);
    EXPECT_EQ(chip.amber, r.amber) << r.text;
    // rfind with position 0 can match only at the start, so this checks the tip's prefix and
    // leaves the date after it open.
    EXPECT_EQ(chip.tip.rfind("Access ends ", 0), 0u);
  }
}

TEST(AccessTab, TheEndALevelChangeSends) {
  PersonAccess running = person("gus", TeamRole::guest, P::Added{"you"}, V);
  running.ends = kNow + std::chrono::hours(48);
  PersonAccess endedGuest = running;
  // An ended record is modelled with `ended` set and no `ends`, so there is no old date to carry
  // over.
  endedGuest.ends.reset();
  endedGuest.ended = kNow - std::chrono::hours(1);
  // Copied from the ended Guest with only the role changed, so the differing results below come
  // from the role alone.
  PersonAccess endedMember = endedGuest;
  endedMember.role = TeamRole::member;
  PersonAccess noEnd = person("bo", TeamRole::member, P::Added{"you"});
  EXPECT_EQ(changeEnds(running, kNow), running.ends);
  EXPECT_EQ(changeEnds(noEnd, kNow), std::nullopt);
  // 7,776,000 seconds is 90 days of 86,400. An ended Guest gets a fresh term, while an end still
  // running is kept as it is.
  EXPECT_EQ(changeEnds(endedGuest, kNow), kNow + std::chrono::seconds(7'776'000));
  EXPECT_EQ(changeEnds(endedMember, kNow), std::nullopt);
}

TEST(AccessTab, TheListShownAndItsEmptyState) {
  Tab t;
  t.drive.myAccess = M;
  DrivePeople d = managedPage();
  // Only ana is left and the setting is onlyAdded, so no unlisted team members fill the list and
  // the empty state appears.
  d.people = {person("ana", TeamRole::owner, P::RunsTheTeam{}, M)};
  d.whoCanOpen = WhoCanOpen::onlyAdded;
  t.people.value = PeopleState::Loaded{d};
  EXPECT_EQ(emptyState(t.facts(), false),
            (EmptyText{"person.badge.plus", "Only the people who run the team are here",
                       "Add people to give a teammate access, or to let a Guest in."}));
  EXPECT_EQ(emptyState(t.facts(), true), std::nullopt);
  d.teamMembers = 2;
  d.whoCanOpen = WhoCanOpen::everyone;
  // The setting is passed beside the page: d says everyone in all three calls, yet asking with
  // onlyAdded gives false. Any search text hides the line as well.
  EXPECT_TRUE(showsEveryone(d, WhoCanOpen::everyone, ""));
  EXPECT_FALSE(showsEveryone(d, WhoCanOpen::everyone, "a"));
  EXPECT_FALSE(showsEveryone(d, WhoCanOpen::onlyAdded, ""));
  const std::vector<PersonAccess> people = {person("Ana", TeamRole::owner, P::RunsTheTeam{}),
                                            person("Bo", TeamRole::member, P::Everyone{})};
  EXPECT_EQ(shownPeople(people, "").size(), 2u);
  ASSERT_EQ(shownPeople(people, "bo").size(), 1u);
  // "@EXAMPLE" occurs only in the address, so this match proves that e-mails are searched and that
  // case is ignored.
  EXPECT_EQ(shownPeople(people, "BO@EXAMPLE").at(0).id, "Bo");
}

}  // namespace
}  // namespace pelk::app::views
