// The invite sheet's rules: the address check, the terms, what a Member, an Admin and a Guest
// would open with their picks, why Send waits, and the card's lines across a leap day.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/views/team/model/invite_rules.h"

namespace pelk::app::views {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// 2027-03-07 12:00 UTC, and 2028-02-20 12:00 UTC (before Feb 29, 2028).
const Clock::time_point kNow = Clock::time_point(std::chrono::seconds(1804420800));
// A year counted from here crosses Feb 29, 2028, so it ends one date short of Feb 20, 2029.
const Clock::time_point kBeforeLeap = Clock::time_point(std::chrono::seconds(1834660800));

class Invite : public ::testing::Test {
 protected:
  // The "Until" dates are written in the process's time zone, so the zone is pinned before the
  // first test. Noon UTC is already the next day in a zone 14 hours ahead, where "Until Apr 6"
  // would read Apr 7.
  static void SetUpTestSuite() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

InviteContext context(std::string viewer) {
  InviteContext c;
  c.org = "Studio";
  c.viewer = viewer;
  c.drives = {{"d1", "Design", std::nullopt, "cobalt", true}, {"d2", "Money", std::nullopt, "chalk", true}};
  // "guest" is in neither set, so a Guest invite that opens a drive is still held. "admin" is
  // there for an Owner alone, which separates the two Admin rows of the table below.
  c.sendable = viewer == "owner" ? std::set<std::string>{"member", "admin"} : std::set<std::string>{"member"};
  return c;
}

// Writes each drive with its level's underlying number, where view is 1 and edit is 2. The list's
// order is kept, so a reordering fails too, and an empty list gives "".
std::string opened(const std::vector<InviteOpen>& opens) {
  std::string s;
  for (const InviteOpen& o : opens) s += (s.empty() ? "" : ", ") + o.drive.name + " " + std::to_string(static_cast<int>(o.level));
  return s;
}

TEST_F(Invite, AddressCheck) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"ana@studio.example", true}, {"ana@@studio.example", true}, {"@ana@studio.example", true},
      {"ana@studio.example@", true}, {"ana", false},               {"ana@", false},
      {"a@b@c.d", false},            {"ana@studio", false},          {" ana@studio.example", false},
      {"ana@studio.example ", false}, {"an a@studio.example", false}, {"", false},
  };
  for (const auto& [text, ok] : cases) EXPECT_EQ(addressOK(text), ok) << "'" << text << "'";
}

TEST_F(Invite, Terms) {
  EXPECT_EQ(guestTermFromRaw(30), GuestTerm::month);
  EXPECT_EQ(guestTermFromRaw(365), GuestTerm::year);
  // A value one off a term gives none, not the nearest term.
  EXPECT_FALSE(guestTermFromRaw(31));
  EXPECT_EQ(guestTermTitle(GuestTerm::year), "1 year");
  EXPECT_EQ(guestTermLength(GuestTerm::quarter), 7776000s);
}

TEST_F(Invite, WhatEachRoleOpensAndWhySendWaits) {
  struct Case {
    std::string viewer, email, role;
    std::map<std::string, GrantLevel> picks;
    std::string opens;
    std::optional<std::string> hold;
    bool send;
  };
  const std::string m = "ana@studio.example";
  // The reasons have an order: the address, then the drives, then the role. The last row lacks
  // both an address and a drive and gets the address reason. A Member without picks gets level 2
  // on both drives, and a pick replaces it, so view on d1 and none on d2 leave "Design 1". A Guest
  // starts from nothing.
  const std::vector<Case> cases{
      {"owner", "", "member", {}, "Design 2, Money 2", "Type an email address", false},
      {"owner", m, "member", {}, "Design 2, Money 2", std::nullopt, true},
      {"owner", m, "member", {{"d1", GrantLevel::view}, {"d2", GrantLevel::none}}, "Design 1", std::nullopt, true},
      {"owner", m, "admin", {}, "Design 3, Money 3", std::nullopt, true},
      {"admin", m, "admin", {}, "Design 3, Money 3", "Admin invites aren\u2019t in this version yet", false},
      {"owner", m, "guest", {}, "", "Pick at least one drive", false},
      {"owner", m, "guest", {{"d1", GrantLevel::none}}, "", "Pick at least one drive", false},
      {"owner", m, "guest", {{"d2", GrantLevel::edit}}, "Money 2", "Guest invites aren\u2019t in this version yet",
       false},
      {"owner", "nobody", "guest", {}, "", "Type an email address", false},
  };
  for (const Case& c : cases) {
    const InviteChoice choice{c.email, c.role, c.picks, GuestTerm::quarter};
    const std::string at = c.viewer + " " + c.role + " " + c.email;
    EXPECT_EQ(opened(inviteOpens(context(c.viewer), choice, kNow)), c.opens) << at;
    EXPECT_EQ(holdReason(context(c.viewer), choice, kNow), c.hold) << at;
    EXPECT_EQ(canSend(context(c.viewer), choice, kNow), c.send) << at;
  }
  InviteContext offline = context("owner");
  offline.ready = false;
  EXPECT_FALSE(canSend(offline, {m, "member", {}, GuestTerm::quarter}, kNow));
  // holdReason does not report an unreachable service, so a missing reason alone doesn't mean Send
  // may go; canSend has to be asked.
  EXPECT_EQ(holdReason(offline, {m, "member", {}, GuestTerm::quarter}, kNow), std::nullopt);
}

TEST_F(Invite, CardLines) {
  EXPECT_EQ(inviteCardHeading({}), "They will open");
  EXPECT_EQ(inviteCardHeading({"ana@studio.example"}), "ana@studio.example will open");
  struct Case {
    Clock::time_point now;
    GuestTerm term;
    std::string line;
  };
  // Terms are counted in days, not calendar steps. Mar 7, 2027 plus 365 days is Mar 6, because Feb
  // 29, 2028 lies between, and Feb 20, 2028 plus 30 days passes through Feb 29 to Mar 21.
  const std::vector<Case> cases{
      {kNow, GuestTerm::month, "Nothing else on Studio. Until Apr 6."},
      {kNow, GuestTerm::quarter, "Nothing else on Studio. Until Jun 5."},
      {kNow, GuestTerm::year, "Nothing else on Studio. Until Mar 6."},
      {kBeforeLeap, GuestTerm::month, "Nothing else on Studio. Until Mar 21."},
      {kBeforeLeap, GuestTerm::year, "Nothing else on Studio. Until Feb 19."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inviteGuestEnd(context("owner"), {"a@b.c", "guest", {}, c.term}, c.now), c.line);
  EXPECT_EQ(inviteGuestEnd(context("owner"), {"a@b.c", "member", {}, GuestTerm::year}, kNow), "");
  EXPECT_EQ(inviteNothing("guest"), "Nothing yet. Pick a drive above.");
  EXPECT_EQ(inviteNothing("member"), "No drives yet. New drives set to Everyone on the team appear for them.");
  EXPECT_TRUE(inviteAllows("owner", "admin"));
  EXPECT_FALSE(inviteAllows("admin", "admin"));
  EXPECT_TRUE(inviteAllows("admin", "guest"));
  EXPECT_EQ(inviteRoleLine("admin"), "Manages people, drives and links. Can\u2019t act on the Owner.");
}

}  // namespace
}  // namespace pelk::app::views
