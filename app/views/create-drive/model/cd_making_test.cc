/*
 * Checks the sheet's decisions on values built in the test, so no gateway, daemon or event loop is
 * needed. The phase is run as a table; the Create case edits one draft step by step, so the order
 * of its lines matters. The add requests and the note are compared with exact results.
 */
#include "app/views/create-drive/model/cd_making.h"

#include <gtest/gtest.h>

namespace pelk::app::views::createdrive {
namespace {

using account::DriveCreation;
using Kind = account::DriveCreation::Kind;

TEST(CDMaking, ThePhase) {
  const CDAccountView owner{true, "Ember", "owner", std::nullopt, std::nullopt};
  // Starts from a signed-in owner each time, so a row differs from it only in what it names.
  auto with = [&](std::optional<DriveCreation> creation, std::optional<std::string> offline = std::nullopt,
                  std::string role = "owner") {
    CDAccountView v = owner;
    v.creation = std::move(creation);
    v.offline = std::move(offline);
    v.role = std::move(role);
    return v;
  };
  const std::optional<std::string> sent = "Film";
  // The sign-in and role rows carry something sent as well, to show those checks come first.
  // "Owner" with a capital is refused because roles are matched exactly, and a created drive
  // counts as Ready when this sheet sent nothing.
  const struct {
    CDAccountView account;
    std::optional<std::string> sent;
    bool listed;
    CDPhase phase;
  } cases[] = {
      {CDAccountView{}, sent, false, {CDPhase::Loading{}}},
      {with(std::nullopt, std::nullopt, "member"), sent, false,
       {CDPhase::NotAllowed{"Ask an Owner or Admin of Ember to make one for you."}}},
      {with(std::nullopt, std::nullopt, "Owner"), sent, false,
       {CDPhase::NotAllowed{"Ask an Owner or Admin of Ember to make one for you."}}},
      {with(std::nullopt, std::nullopt, "admin"), sent, false, {CDPhase::Ready{}}},
      {with(DriveCreation{Kind::created, "id"}), std::nullopt, true, {CDPhase::Ready{}}},
      {with(std::nullopt), sent, false, {CDPhase::Ready{}}},
      {with(DriveCreation{Kind::failed, "No."}), sent, false, {CDPhase::Failed{"No."}}},
      {with(DriveCreation{Kind::created, "id"}), sent, false, {CDPhase::Created{false}}},
      {with(DriveCreation{Kind::created, "id"}), sent, true, {CDPhase::Created{true}}},
      {with(DriveCreation{Kind::creating, "Film"}, "Offline."), sent, false, {CDPhase::Waiting{"Offline."}}},
      {with(DriveCreation{Kind::creating, "Film"}), sent, false, {CDPhase::Creating{}}},
  };
  for (const auto& c : cases) EXPECT_EQ(livePhase(c.account, c.sent, c.listed), c.phase) << c.phase.kind();
}

TEST(CDMaking, OneCreate) {
  // The Guest comes first in the team but last in the picks, so the order of the result tells
  // which list was walked.
  const std::vector<TeamMember> team = {{.id = "g", .name = "Gil", .role = "guest"},
                                        {.id = "m", .name = "Mo", .role = "member"},
                                        {.id = "n", .name = "Ned", .role = "member"}};
  CDDraft draft;
  draft.adding = {"m", "g"};
  draft.level = DriveAccess::manage;
  const CDCreation everyone = creationOf(draft, team);
  EXPECT_EQ(everyone.whoWord, "team");
  EXPECT_TRUE(everyone.people.empty()) << "everyone adds nobody";
  draft.who = WhoCanOpen::onlyAdded;
  const CDCreation added = creationOf(draft, team);
  EXPECT_EQ(added.whoWord, "added");
  ASSERT_EQ(added.people.size(), 2u);
  EXPECT_EQ(added.people[0].id, "g") << "in team order";
  EXPECT_EQ(added.level, DriveAccess::edit) << "lowered for the Guest";
  // Without the Guest the same draft keeps manage, so the lowering comes from who is picked and is
  // not stored in the draft.
  draft.adding = {"m"};
  EXPECT_EQ(creationOf(draft, team).level, DriveAccess::manage);
  // View is below edit already, and a Guest must not raise it.
  draft.level = DriveAccess::view;
  draft.adding = {"g"};
  EXPECT_EQ(creationOf(draft, team).level, DriveAccess::view);
  // An unread team gives nobody even with picks and onlyAdded set.
  EXPECT_TRUE(creationOf(draft, std::nullopt).people.empty());
}

TEST(CDMaking, OnlyTheGuestsCarryTheirEnd) {
  const PeopleDate now = std::chrono::sys_days{std::chrono::year{2026} / 12 / 29};
  const TeamMember guest{.id = "g", .role = "guest"}, memberA{.id = "m", .role = "member"};
  // The Guest is passed first, yet the request without an end comes out first.
  const auto both = newDriveRequests({guest, memberA}, now);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], (AddRequest{{memberA}, std::nullopt}));
  EXPECT_EQ(both[1], (AddRequest{{guest}, now + std::chrono::days{90}}));
  EXPECT_EQ(newDriveRequests({memberA}, now), (std::vector<AddRequest>{{{memberA}, std::nullopt}}));
  EXPECT_TRUE(newDriveRequests({}, now).empty());
}

TEST(CDMaking, PeopleNotAdded) {
  EXPECT_EQ(peopleNotAdded(1), "The drive is made, but the person you picked weren\u2019t added. Add them on its Access.");
  EXPECT_EQ(peopleNotAdded(3), "The drive is made, but the 3 people you picked weren\u2019t added. Add them on its Access.");
}

}  // namespace
}  // namespace pelk::app::views::createdrive
