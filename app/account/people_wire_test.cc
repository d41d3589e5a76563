/*
 * Holds the readers and writers of the people answers to literal JSON bodies, dates and paths.
 * Records are compared whole through their defaulted ==, so one field read into the wrong place
 * fails the test that holds it. Pages come first, then bodies that must read as none, refusals,
 * dates and logged paths. The tests share no state, and the tables add the failing input to the
 * message through SCOPED_TRACE.
 */
#include "app/account/people_wire.h"

#include <gtest/gtest.h>

namespace pelk::app::account::PeopleWire {
namespace {

TEST(PeopleWire, DrivePagesDecodeFromSnakeCase) {
  // Besides the plain fields, this body carries a null expires_at and an unknown_key, so it also
  // checks that null reads as absent and that an unlisted key does not fail the page.
  const std::string body = R"({
    "drive_id": "dr1", "who_can_open": "added", "team": {"level": "view", "members": 4},
    "you": {"identity_id": "id-1", "role": "owner", "level": "manage", "reason": "owner", "expires_at": null,
            "may_add": ["edit", "view"], "may_add_guests": true, "unknown_key": 1},
    "people": [
      {"identity_id": "id-2", "name": "Bo", "email": "bo@example.com", "role": "member", "level": "edit",
       "reason": "direct", "suspended": false, "grant_id": "g1", "granted_level": "edit", "granted_by": "id-1",
       "granted_by_name": "Ada", "granted_at": "2026-01-02T03:04:05Z", "expires_at": "2026-02-01T00:00:00Z",
       "ended": false},
      {"identity_id": "id-3", "reason": "team", "name": null}
    ]})";
  auto page = readDrivePage(body);
  // ASSERT rather than EXPECT: the lines below dereference the page, which is undefined on an
  // empty optional.
  ASSERT_TRUE(page);
  EXPECT_EQ(page->driveID, "dr1");
  EXPECT_EQ(page->whoCanOpen, "added");
  EXPECT_EQ(page->team, (DriveTeam{"view", 4}));
  // The expected records are filled by position, in the order the fields are declared. Swapping
  // two fields of the same type in the struct would still compile here but compare the wrong
  // values.
  EXPECT_EQ(page->you, (DriveYou{"id-1", "owner", "manage", "owner", std::nullopt,
                                 std::vector<std::string>{"edit", "view"}, true}));
  ASSERT_EQ(page->people.size(), 2u);
  EXPECT_EQ(page->people[0], (DriveRow{"id-2", "Bo", "bo@example.com", "member", "edit", "direct", false, "g1", "edit",
                                       "id-1", "Ada", "2026-01-02T03:04:05Z", "2026-02-01T00:00:00Z", false}));
  // A row with only its two required keys. The null name and the keys left out both give an empty
  // optional, which {} stands for here; an empty text would not compare equal.
  EXPECT_EQ(page->people[1], (DriveRow{"id-3", {}, {}, {}, {}, "team", {}, {}, {}, {}, {}, {}, {}, {}}));
}

TEST(PeopleWire, OrgPagesDecodeFromSnakeCase) {
  const std::string body = R"({"org_id": "o1",
    "you": {"identity_id": "id-1", "role": "admin", "may_change_people": true, "may_change_admins": false},
    "people": [{"identity_id": "id-2", "name": "Bo", "email": null, "role": "guest", "suspended": true,
                "suspended_at": "2026-03-01T00:00:00Z", "can_make_links": false, "joined_at": "2025-12-01T00:00:00Z"}]})";
  auto page = readOrgPage(body);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->orgID, "o1");
  // The final false is a present value: an absent may_change_admins would read as nullopt, which
  // differs from false.
  EXPECT_EQ(page->you, (OrgYou{"id-1", "admin", true, false}));
  ASSERT_EQ(page->people.size(), 1u);
  EXPECT_EQ(page->people[0], (OrgRow{"id-2", "Bo", std::nullopt, "guest", true, "2026-03-01T00:00:00Z", false,
                                     "2025-12-01T00:00:00Z"}));
}

// One bad part spoils the whole page, however deep it sits: the third body fails only because a
// row in people lacks its reason, the fourth because may_add is a text and not a list, the fifth
// because members is the text "4".
TEST(PeopleWire, ShapesThatAreNotRecordsReadAsNone) {
  // A required key missing or null, a wrong type anywhere, not JSON.
  for (std::string body : {
           R"({"you": {"identity_id": "a"}, "people": []})",
           R"({"drive_id": null, "you": {"identity_id": "a"}, "people": []})",
           R"({"drive_id": "d", "you": {"identity_id": "a"}, "people": [{"identity_id": "b"}]})",
           R"({"drive_id": "d", "you": {"identity_id": "a", "may_add": "edit"}, "people": []})",
           R"({"drive_id": "d", "team": {"members": "4"}, "you": {"identity_id": "a"}, "people": []})",
           R"([1, 2])", "not json", ""}) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(readDrivePage(body));
  }
  EXPECT_FALSE(readOrgRow(R"({"identity_id": "a"})"));  // no role
  EXPECT_TRUE(readOrgRow(R"({"identity_id": "a", "role": "member"})"));
}

TEST(PeopleWire, RefusalsReadTheirWordsAndTheirRowApart) {
  // The row that "current" gives when it holds only the two required keys.
  const DriveRow row{"b", {}, {}, {}, {}, "direct", {}, {}, {}, {}, {}, {}, {}, {}};
  struct Row {
    std::string body;
    Refusal refusal;
  };
  // Each expected refusal is written as error, reason, current. An empty {} has all three absent,
  // which is also the result for a body that is not JSON, is an array or is empty.
  const std::vector<Row> rows = {
      {R"({"error": "fresh_sign_in"})", {"fresh_sign_in", std::nullopt, std::nullopt}},
      {R"({"error": "stale", "current": {"identity_id": "b", "reason": "direct"}})", {"stale", std::nullopt, row}},
      // The row lacks its reason: the error still reads.
      {R"({"error": "stale", "current": {"identity_id": "b"}})", {"stale", std::nullopt, std::nullopt}},
      // A wrong type among the words loses both words, not the row.
      {R"({"error": 7, "reason": "x", "current": {"identity_id": "b", "reason": "direct"}})",
       {std::nullopt, std::nullopt, row}},
      {R"({"reason": "x", "current": null})", {std::nullopt, "x", std::nullopt}},
      {"not json", {}},
      {R"(["error"])", {}},
      {"", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.body);
    EXPECT_EQ(decodeRefusal(r.body), r.refusal);
  }
}

TEST(PeopleWire, DatesReadWithOrWithoutAFractionAndWriteAsWholeSecondsOfUTC) {
  using std::chrono::system_clock;
  const auto instant = system_clock::time_point(std::chrono::seconds(1740821400));  // 2025-03-01T09:30:00Z
  // Three spellings of one instant: the fraction is dropped rather than rounded or kept, and 10:30
  // at +01:00 is 09:30 in UTC.
  for (const char* text : {"2025-03-01T09:30:00Z", "2025-03-01T09:30:00.123456Z", "2025-03-01T10:30:00+01:00"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseDate(std::string(text)), instant);
  }
  // In turn: no text, an empty one, a space where the T belongs with no zone, and a date without a
  // time.
  for (std::optional<std::string> text : {std::optional<std::string>(), std::optional<std::string>(""),
                                          std::optional<std::string>("2025-03-01 09:30:00"),
                                          std::optional<std::string>("2025-03-01")}) {
    SCOPED_TRACE(text.value_or("(none)"));
    EXPECT_EQ(parseDate(text), std::nullopt);
  }
  // 999 ms past the second still writes :00, so the writer cuts down to the second; rounding would
  // give 09:30:01.
  EXPECT_EQ(dateValue(instant + std::chrono::milliseconds(999)), nlohmann::json("2025-03-01T09:30:00Z"));
  EXPECT_EQ(dateValue(std::nullopt), nlohmann::json(nullptr));
  // An absent date keeps its key in the body with a null value, instead of leaving the key out.
  const nlohmann::json body = {{"expires_at", dateValue(std::nullopt)}};
  EXPECT_EQ(body.dump(), R"({"expires_at":null})");
}

TEST(PeopleWire, LoggedPathsLeaveOutEveryId) {
  struct Row {
    std::string path, logged;
  };
  // Pieces are judged by their characters, not by their place in the path. Only the exact piece
  // "v1" may hold a digit, so "v2" turns into ":id", and a path without a leading slash does not
  // gain one.
  const std::vector<Row> rows = {
      {"/v1/drives/7f3a/people", "/v1/drives/:id/people"},
      {"/v1/orgs/9c1d/people/4e2b/suspend", "/v1/orgs/:id/people/:id/suspend"},
      {"/v1/drives/abc/who-can-open", "/v1/drives/abc/who-can-open"},  // lowercase pieces stay, whatever they name
      {"/v1/orgs/org1/members/id_bo/revoke", "/v1/orgs/:id/members/:id/revoke"},  // a digit, an underscore
      {"/v1/drives/Plans/people", "/v1/drives/:id/people"},                        // a capital
      {"/v1/drives/équipe/people", "/v1/drives/équipe/people"},                    // accented lowercase
      {"/v1/drives/ÉQUIPE/people", "/v1/drives/:id/people"},
      {"/v1//people/", "/v1//people/"},  // empty pieces stay
      {"v2/x", ":id/x"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(pathForLog(r.path), r.logged);
  }
}

}  // namespace
}  // namespace pelk::app::account::PeopleWire
