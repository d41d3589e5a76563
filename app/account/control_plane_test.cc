// The device and organisation readers, the rows and groups made of them, the device calls and the
// device name check, with the gateway's dates as they are read.
#include "app/account/control_plane.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/account/internet_date.h"

namespace pelk::app::account::ControlPlane {
namespace {

using Json = nlohmann::json;
using std::chrono::seconds;

// For texts that must be readable: value() has nothing to give for one that is not, so a mistyped
// date cannot slip into an expectation.
Date at(const char* text) { return readInternetDate(text).value(); }

Json deviceJson(const std::string& id, const std::string& identity, const std::string& name) {
  return Json{{"id", id}, {"identity_id", identity}, {"name", name}};
}

TEST(InternetDate, ReadsWithAndWithoutAFractionAndRefusesOtherShapes) {
  const Date whole = Date(std::chrono::sys_days(std::chrono::year(2026) / 3 / 4)) + std::chrono::hours(5) +
                     std::chrono::minutes(6) + seconds(7);
  struct Case {
    const char* text;
    std::optional<Date> date;
  };
  // The offset rows name the same second as the first: 07:06:07 less two hours and 04:36:07 plus
  // thirty minutes both give 05:06:07 UTC. Among the refused ones, a missing zone, a point without
  // digits and 30 February are each enough on their own.
  const std::vector<Case> cases = {
      {"2026-03-04T05:06:07Z", whole},
      {"2026-03-04T05:06:07.250Z", whole + std::chrono::milliseconds(250)},
      {"2026-03-04T07:06:07+02:00", whole},
      {"2026-03-04T04:36:07.5-00:30", whole + std::chrono::milliseconds(500)},
      {"2026-03-04 05:06:07Z", std::nullopt},
      {"2026-03-04T05:06:07", std::nullopt},
      {"2026-03-04T05:06:07.Z", std::nullopt},
      {"2026-02-30T05:06:07Z", std::nullopt},
      {"2026-03-04T24:00:00Z", std::nullopt},
      {"2026-03-04T05:06:07Zjunk", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(readInternetDate(c.text), c.date) << c.text;
}

TEST(ReadDevices, AListReadsWholeOrNotAtAll) {
  struct Case {
    const char* name;
    std::string body;
    std::optional<size_t> devices;  // nothing: no list
  };
  // A count of 0 and nothing are different answers: 0 means a list was read with no usable device
  // in it, nothing means the body held no usable list.
  const std::vector<Case> cases = {
      {"two devices", R"({"devices":[{"id":"a","identity_id":"p"},{"id":"b","identity_id":"p"}]})", 2},
      {"one without an identity is skipped", R"({"devices":[{"id":"a"},{"id":"b","identity_id":"p"}]})", 1},
      {"an id that is a number is skipped", R"({"devices":[{"id":1,"identity_id":"p"}]})", 0},
      {"empty", R"({"devices":[]})", 0},
      {"an element that is a string", R"({"devices":[{"id":"a","identity_id":"p"},"b"]})", std::nullopt},
      {"an element that is a number", R"({"devices":[{"id":"a","identity_id":"p"},3]})", std::nullopt},
      {"no key", R"({"orgs":[]})", std::nullopt},
      {"not an array", R"({"devices":{}})", std::nullopt},
      {"an array at the top", R"([{"id":"a","identity_id":"p"}])", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = readDevices(c.body);
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read->has_value(), c.devices.has_value());
    if (c.devices) {
      EXPECT_EQ((*read)->size(), *c.devices);
    }
  }
  // Cut off in the middle, this is not JSON at all and so takes the error path, with the parser's
  // own wording passed on.
  auto broken = readDevices("{\"devices\": [");
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error().find("parse error"), std::string::npos) << broken.error();
  EXPECT_FALSE(readOrgs("not json").ok());
}

TEST(ReadDevice, ValuesOfTheWrongTypeTakeTheDefaults) {
  auto d = readDevice(R"({"id":"a","identity_id":"p","name":7,"approved_in":["o1",2],"owner":false,
                         "created_at":"soon","extra":"ignored"})");
  ASSERT_TRUE(d);
  // Values are positional, in the order id, name, identity, approvals, last activity, sessions,
  // creation, owner. The one number in approved_in empties that whole field, and the unreadable
  // created_at becomes no date without costing the device.
  EXPECT_EQ(*d, (Device{"a", "Unnamed device", "p", {}, std::nullopt, 0, std::nullopt, std::nullopt}));
  auto full = readDevice(R"({"id":"a","identity_id":"p","name":"Desk","approved_in":["o1","o2"],"owner":"Ann",
                            "created_at":"2026-01-01T00:00:00Z","last_active":"2026-01-02T00:00:00.5Z","live_sessions":2})");
  ASSERT_TRUE(full);
  EXPECT_EQ(*full, (Device{"a", "Desk", "p", {"o1", "o2"}, at("2026-01-02T00:00:00.5Z"), 2, at("2026-01-01T00:00:00Z"), "Ann"}));
  EXPECT_FALSE(readDevice("[]"));
  EXPECT_FALSE(readDevice("nope"));
}

TEST(ReadDevice, LiveSessionsFromANumberOrAWholeNumberText) {
  struct Case {
    Json value;
    int64_t live;
  };
  // Numbers are cut toward zero, so 3.9 gives 3 and -2.5 gives -2, but text has to be a whole
  // number: "3.0" gives 0. The two longest accepted texts sit exactly on the int64_t limits, while
  // the row of nines exceeds even uint64_t.
  const std::vector<Case> cases = {
      {3, 3},         {3.9, 3},         {-2.5, -2},       {"3", 3},     {"+4", 4},        {"-2", -2},
      {"3.0", 0},     {"3a", 0},        {"", 0},          {"+", 0},     {" 3", 0},        {"99999999999999999999", 0},
      {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN}, {true, 0}, {nullptr, 0},
      {Json::array({3}), 0},  {1e300, 0},
  };
  for (const Case& c : cases) {
    // The value goes through dump and the parser, so a plain 3 arrives as an unsigned integer, as
    // it does from reply text.
    Json j = deviceJson("a", "p", "n");
    j["live_sessions"] = c.value;
    EXPECT_EQ(readDevice(j.dump())->liveSessions, c.live) << c.value.dump();
  }
  EXPECT_EQ(readDevice(deviceJson("a", "p", "n").dump())->liveSessions, 0);
}

TEST(ReadDevice, LastActiveFallsBackToLastSignedInOnlyWhenMissing) {
  struct Case {
    const char* name;
    Json last_active;  // null: the key left out
    Json last_signed_in;
    std::optional<Date> read;
  };
  const char* signedIn = "2026-05-01T10:00:00Z";
  // Whether last_active is text decides the fallback, not whether it can be read: "last tuesday"
  // is text and leaves no date, while 12 is treated as missing.
  const std::vector<Case> cases = {
      {"with a fraction", "2026-05-02T10:00:00.125Z", signedIn, at("2026-05-02T10:00:00.125Z")},
      {"without a fraction", "2026-05-02T10:00:00Z", signedIn, at("2026-05-02T10:00:00Z")},
      {"unreadable does not fall back", "last tuesday", signedIn, std::nullopt},
      {"missing falls back", nullptr, signedIn, at(signedIn)},
      {"not a text falls back", 12, signedIn, at(signedIn)},
      {"neither", nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json j = deviceJson("a", "p", "n");
    // JSON null in the table stands for an absent key and is never written into the object.
    if (!c.last_active.is_null()) j["last_active"] = c.last_active;
    if (!c.last_signed_in.is_null()) j["last_signed_in"] = c.last_signed_in;
    EXPECT_EQ(readDevice(j.dump())->lastActive, c.read);
  }
}

TEST(ReadOrgs, RoleDefaultsToMemberAndOrgsWithoutIdOrNameAreSkipped) {
  auto read = readOrgs(R"({"orgs":[{"id":"o1","name":"Acme","role":"Owner"},{"id":"o2","name":"B","role":3},
                                     {"id":"o3"},{"name":"x"}]})");
  ASSERT_TRUE(read.ok() && read->has_value());
  // The stored role keeps its capital; letter case is ignored only later, in teamGroups. A role of
  // 3 is not text and becomes member.
  EXPECT_EQ(**read, (std::vector<Org>{{"o1", "Acme", "Owner"}, {"o2", "B", "member"}}));
  EXPECT_FALSE(readOrgs(R"({"orgs":[1]})")->has_value());
  EXPECT_EQ(readOrg(R"({"id":"o","name":"n"})"), (Org{"o", "n", "member"}));
}

// Takes identity before name, whereas Device declares name first; the initializer swaps them back.
Device device(std::string id, std::string identity, std::string name, std::optional<Date> lastActive = std::nullopt,
              std::optional<Date> createdAt = std::nullopt, std::vector<std::string> approvedIn = {}) {
  return Device{std::move(id), std::move(name), std::move(identity), std::move(approvedIn), lastActive, 0, createdAt,
                std::nullopt};
}

TEST(Rows, ThisDeviceFirstThenTheMostRecentlyActive) {
  // Listed in an order that differs from the expected one: me was active longest ago yet leads,
  // never has no date and goes last, and theirs is the most recent but belongs to identity q.
  const std::vector<Device> devices = {
      device("old", "p", "Old", at("2026-01-01T00:00:00Z")),
      device("never", "p", "Never"),
      device("me", "p", "Me", at("2025-01-01T00:00:00Z"), at("2025-01-01T00:00:00Z")),
      device("theirs", "q", "Theirs", at("2026-06-01T00:00:00Z")),
      device("new", "p", "New", at("2026-02-01T00:00:00Z")),
  };
  std::vector<std::string> order;
  for (const Row& r : rows(devices, std::string("me"))) order.push_back(r.device.id);
  EXPECT_EQ(order, (std::vector<std::string>{"me", "new", "old", "never"})) << "another person's device is not listed";
  EXPECT_TRUE(rows(devices, std::string("me"))[0].isThisDevice);
}

TEST(Rows, WithoutThisDeviceInTheListEveryDeviceShowsUnmarked) {
  // The two share a name and belong to different identities. With no this-device found, neither
  // the identity filter nor the earlier-install test applies, so both rows appear unmarked.
  const std::vector<Device> devices = {
      device("a", "p", "Desk", std::nullopt, at("2026-01-01T00:00:00Z")),
      device("b", "q", "Desk", at("2025-01-01T00:00:00Z")),
  };
  for (const std::optional<std::string>& id : {std::optional<std::string>("gone"), std::optional<std::string>()}) {
    auto r = rows(devices, id);
    ASSERT_EQ(r.size(), 2u);
    for (const Row& row : r) {
      EXPECT_FALSE(row.isThisDevice);
      EXPECT_FALSE(row.earlierInstall);
    }
    // Even an owner gets no groups, because other people's devices can only be told apart by this
    // device's identity.
    EXPECT_TRUE(teamGroups(devices, id, {{"o", "Org", "owner"}}).empty());
  }
}

TEST(Rows, EarlierInstallsHaveThisNameAndNoSignOfLifeSinceThisOneWasEnrolled) {
  const Date enrolled = at("2026-03-01T12:00:00Z");
  struct Case {
    const char* name;
    Device other;
    bool earlier;
  };
  // The last activity, or the creation date when there is none, is compared with the enrolment of
  // this device. Created five seconds before but active five seconds after is therefore not
  // earlier; without either date the distant past is used, which is earlier.
  const std::vector<Case> cases = {
      {"active before, name in another case with a trailing space", device("x", "p", "work LAPTOP ", enrolled - seconds(1)), true},
      {"enrolled before, never active", device("x", "p", "Work Laptop", std::nullopt, enrolled - seconds(60)), true},
      {"no dates at all", device("x", "p", "\tWork Laptop\n"), true},
      {"active after", device("x", "p", "Work Laptop", enrolled + seconds(1)), false},
      {"active at the same moment", device("x", "p", "Work Laptop", enrolled), false},
      {"enrolled before but active after", device("x", "p", "Work Laptop", enrolled + seconds(5), enrolled - seconds(5)), false},
      {"another name", device("x", "p", "Work Laptop 2", enrolled - seconds(1)), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Device> devices = {device("me", "p", "Work Laptop", std::nullopt, enrolled), c.other};
    auto r = rows(devices, std::string("me"));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FALSE(r[0].earlierInstall) << "this device is never an earlier install";
    EXPECT_EQ(r[1].earlierInstall, c.earlier);
  }
  // Without this device's enrolment date nothing is an earlier install.
  auto undated = rows({device("me", "p", "Work Laptop"), device("x", "p", "Work Laptop")}, std::string("me"));
  EXPECT_FALSE(undated[1].earlierInstall);
}

TEST(Rows, OrgRowsOnlyForTwoOrMoreOrganisations) {
  // One approval leaves orgRows empty; two are copied in the device's own order, here o2 before
  // o1, without sorting.
  auto r = rows({device("me", "p", "Me", std::nullopt, std::nullopt, {"o1"}),
                 device("b", "p", "B", std::nullopt, std::nullopt, {"o2", "o1"})},
                std::string("me"));
  EXPECT_TRUE(r[0].orgRows.empty());
  EXPECT_EQ(r[1].orgRows, (std::vector<std::string>{"o2", "o1"}));
}

TEST(TeamGroups, OnlyOrganisationsThePersonRunsWithOtherPeoplesDevices) {
  // Identity p is the person. mine is approved in o1 too but must stay out of its group, and o3
  // holds one other person's device, r.
  const std::vector<Device> devices = {
      device("me", "p", "Me", std::nullopt, std::nullopt, {"o1", "o2", "o3"}),
      device("mine", "p", "Mine", std::nullopt, std::nullopt, {"o1"}),
      device("q1", "q", "Q old", at("2026-01-01T00:00:00Z"), std::nullopt, {"o1", "o2"}),
      device("q2", "q", "Q new", at("2026-02-01T00:00:00Z"), std::nullopt, {"o1"}),
      device("r", "r", "R", std::nullopt, std::nullopt, {"o3"}),
  };
  auto ids = [](const TeamGroup& g) {
    std::vector<std::string> out;
    for (const Row& r : g.rows) out.push_back(r.device.id);
    return out;
  };
  // Owner (with a capital) of one, member of another: one group, without the name.
  auto one = teamGroups(devices, std::string("me"), {{"o1", "Acme", "Owner"}, {"o3", "Other", "member"}});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].org.id, "o1");
  EXPECT_FALSE(one[0].showsOrgName);
  EXPECT_EQ(ids(one[0]), (std::vector<std::string>{"q2", "q1"}));
  // q1 is approved in two organisations, yet its row lists none: team rows leave orgRows empty.
  for (const Row& r : one[0].rows) EXPECT_TRUE(!r.isThisDevice && !r.earlierInstall && r.orgRows.empty());
  // Runs two, one of which has no other person's device: one group, with the name.
  auto named = teamGroups(devices, std::string("me"), {{"o4", "Empty", "owner"}, {"o3", "Other", "ADMIN"}});
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].org.id, "o3");
  // Shown because two organisations are run, though o4 yielded no group.
  EXPECT_TRUE(named[0].showsOrgName);
  EXPECT_EQ(ids(named[0]), (std::vector<std::string>{"r"}));
}

TEST(DeviceCalls, PathsAndBodies) {
  struct Case {
    Call call;
    Call expected;
  };
  // The slash in d/1 reaches the path unescaped. revokeEverywhere is given a web session and
  // leaves it out of the body, so only the sign-out carries it.
  const std::vector<Case> cases = {
      {deviceCall(DeviceCallKind::signOut(), "d/1", std::string("ws")), {"POST", "/v1/devices/d/1/sign-out", {{"web_session", "ws"}}}},
      {deviceCall(DeviceCallKind::signOut(), "d1", std::nullopt), {"POST", "/v1/devices/d1/sign-out", {}}},
      {deviceCall(DeviceCallKind::revokeEverywhere(), "d1", std::string("ws")), {"POST", "/v1/devices/d1/revoke", {}}},
      {deviceCall(DeviceCallKind::removeFromOrg("o1"), "d1", std::nullopt), {"POST", "/v1/devices/d1/revoke", {{"org_id", "o1"}}}},
      {renameCall("d1", "Desk"), {"POST", "/v1/devices/d1/rename", {{"name", "Desk"}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call, c.expected) << c.expected.path;
}

TEST(DeviceCalls, SessionsEndedIsReadOnlyAsAWholeNumber) {
  EXPECT_EQ(readSessionsEnded(R"({"sessions_ended":2})"), 2);
  EXPECT_EQ(readSessionsEnded(R"({"sessions_ended":0})"), 0);
  // Stricter than live_sessions: a count written as text or with a fraction is refused, not
  // converted.
  EXPECT_EQ(readSessionsEnded(R"({"sessions_ended":"2"})"), std::nullopt);
  EXPECT_EQ(readSessionsEnded(R"({"sessions_ended":1.5})"), std::nullopt);
  EXPECT_EQ(readSessionsEnded(R"({})"), std::nullopt);
  // An empty body is not JSON; the failed parse gives nothing rather than an exception.
  EXPECT_EQ(readSessionsEnded(""), std::nullopt);
}

TEST(ValidDeviceName, TrimmedOneToSixtyFourScalarsWithoutControls) {
  // Both strings show 64 accented letters, but e with U+0301 is two scalars while U+00E9 is one.
  // The second string is 128 bytes of UTF-8 and still passes, as the limit counts scalars.
  std::string accented64, letters64;
  for (int i = 0; i < 64; ++i) {
    accented64 += "e\u0301";
    letters64 += "\u00e9";
  }
  struct Case {
    const char* name;
    std::string typed;
    std::optional<std::string> sent;
  };
  // White space is removed only at the ends, so the tab between letters remains and is refused as
  // a control character. U+00A0 and U+3000 count as white space and are trimmed like ordinary
  // spaces.
  const std::vector<Case> cases = {
      {"spaces around", "  Desk \n", "Desk"},
      {"64 scalars", letters64, letters64},
      {"65 scalars", letters64 + "x", std::nullopt},
      {"64 letters with combining marks are 128 scalars", accented64, std::nullopt},
      {"spaces only", "   ", std::nullopt},
      {"empty", "", std::nullopt},
      {"a tab inside", "De\tsk", std::nullopt},
      {"a delete inside", "De\x7fsk", std::nullopt},
      {"no-break spaces around", "\u00a0Desk\u3000", "Desk"},
  };
  for (const Case& c : cases) EXPECT_EQ(validDeviceName(c.typed), c.sent) << c.name;
}

}  // namespace
}  // namespace pelk::app::account::ControlPlane
