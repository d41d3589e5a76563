#include "app/services/settings/people/people_bodies.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

using nlohmann::json;

TEST(PeopleBodies, EachChangeWritesTheGatewaysKeys) {
  const PeopleDate end = PeopleDate(std::chrono::seconds(1740821400)) + std::chrono::milliseconds(250);
  struct Row {
    const char* what;
    json body;
    std::string written;  // compact, keys in the writer's order
  };
  const std::vector<Row> rows = {
      {"add, no end", addPeopleBody({"id-2", "id-1"}, DriveAccess::edit, std::nullopt),
       R"({"expires_at":null,"identity_ids":["id-2","id-1"],"level":"edit"})"},
      {"add, an end", addPeopleBody({"id-2"}, DriveAccess::view, end),
       R"({"expires_at":"2025-03-01T09:30:00Z","identity_ids":["id-2"],"level":"view"})"},
      {"change, no end, no grant", changeAccessBody(DriveAccess::manage, std::nullopt, std::nullopt),
       R"({"expect_grant_id":null,"expires_at":null,"level":"manage"})"},
      {"change, an end and a grant", changeAccessBody(DriveAccess::view, end, "g9"),
       R"({"expect_grant_id":"g9","expires_at":"2025-03-01T09:30:00Z","level":"view"})"},
      {"everyone", whoCanOpenBody(WhoCanOpen::everyone), R"({"who_can_open":"team"})"},
      {"only added", whoCanOpenBody(WhoCanOpen::onlyAdded), R"({"who_can_open":"added"})"},
      {"role, no token", roleBody(TeamRole::admin, std::nullopt), R"({"role":"admin"})"},
      {"role, a token", roleBody(TeamRole::owner, "tok"), R"({"role":"owner","sign_in_token":"tok"})"},
      {"role member", roleBody(TeamRole::member, std::nullopt), R"({"role":"member"})"},
      {"role guest", roleBody(TeamRole::guest, std::nullopt), R"({"role":"guest"})"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.body.dump(), r.written);
  }
}

}  // namespace
}  // namespace pelk::app::views
