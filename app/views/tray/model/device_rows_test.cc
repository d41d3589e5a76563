// The devices panel's tiles and questions: what each kind of row offers and shows, and every
// question's kind, action, title, cost and confirming words.
#include <gtest/gtest.h>
#include <unicode/timezone.h>

#include <memory>

#include "app/views/tray/model/device_questions.h"
#include "app/services/settings/model/device_tile.h"

namespace pelk::app::views {
namespace {

using account::ControlPlane::Device;
using account::ControlPlane::Row;
using spine::Safeguard::Action;
using spine::Safeguard::Kind;
using namespace std::chrono_literals;

// A fixed instant that the rows subtract from, so texts such as "Last active 2 hours ago" don't
// depend on when the test runs.
const account::ControlPlane::Date kNow = std::chrono::system_clock::from_time_t(1'750'000'000);
// Stands for the kind of the machine the test pretends to run on. Its second word is the one that
// appears in the tiles' lines.
const DeviceKind kThisKind{"portable", "Laptop", "laptopcomputer"};

// Leaves createdAt at its default, which the look-alike cases rely on as an unknown enrolment; a
// test that needs a date sets it afterwards.
Device device(std::string id, std::string name, int64_t sessions, std::optional<account::ControlPlane::Date> last,
              std::vector<std::string> orgs = {}, std::optional<std::string> owner = std::nullopt) {
  Device d;
  d.id = std::move(id);
  d.name = std::move(name);
  d.identityID = "me";
  d.liveSessions = sessions;
  d.lastActive = last;
  d.approvedIn = std::move(orgs);
  d.owner = std::move(owner);
  return d;
}

// The name lookup handed to the tiles. An id other than o1 and o2 gets the fallback words, as o9
// does below.
std::string orgName(const std::string& id) { return id == "o1" ? "Acme Films" : id == "o2" ? "Nord" : "another organization"; }

// In each Row the first flag is isThisDevice and the second earlierInstall. Together the rows pin
// down that renaming belongs to this device, and that signing out needs another device with a live
// session that is not an earlier install. A device with 0 sessions reads "Signed out" even though
// it was active 30 seconds ago, and "new desktop" gets its kind from its name.
TEST(DeviceTile, WhatAnOwnRowOffers) {
  const struct {
    const char* what;
    Row row;
    bool rename, signOut;
    std::string removeTitle, lineText;
    std::optional<std::string> note;
  } cases[] = {
      {"this device, with sign-ins", {device("me1", "Desk", 2, kNow - 1h), true, false, {}}, true, false,
       "Remove this device", "Laptop \u00b7 Active now", std::nullopt},
      {"another, signed in", {device("d2", "Studio Laptop", 1, kNow - 30s), false, false, {}}, false, true, "Remove",
       "Laptop \u00b7 Active now", std::nullopt},
      {"another, no sign-ins", {device("d3", "Edit Bay", 0, kNow - 30s), false, false, {}}, false, false, "Remove",
       "Signed out", std::nullopt},
      {"an earlier install with a sign-in", {device("d4", "Desk", 1, kNow - 2h), false, true, {}}, false, false,
       "Remove", "Last active 2 hours ago", std::string("An earlier install on this device")},
      {"never active, signed in", {device("d5", "new desktop", 1, std::nullopt), false, false, {}}, false, true,
       "Remove", "Desktop \u00b7 Not active yet", std::nullopt},
  };
  for (const auto& c : cases) {
    // The second argument is the busy flag, off here; the next test turns it on.
    const DeviceTileValue tile = ownDeviceTile(c.row, false, kThisKind, kNow, orgName);
    EXPECT_EQ(tile.canRename, c.rename) << c.what;
    EXPECT_EQ(tile.canSignOut, c.signOut) << c.what;
    EXPECT_TRUE(tile.canRemove) << c.what;
    EXPECT_EQ(tile.removeTitle, c.removeTitle) << c.what;
    EXPECT_EQ(tile.lineText(), c.lineText) << c.what;
    EXPECT_EQ(tile.note, c.note) << c.what;
    EXPECT_EQ(tile.thisDevice, c.row.isThisDevice) << c.what;
    // These devices and rows list no organisations, so there is no button to leave one.
    EXPECT_TRUE(tile.orgButtons.empty()) << c.what;
  }
}

// Both rows bear the name "Edit Bay", so a difference in kind can only come from the this-device
// flag.
TEST(DeviceTile, ThisDeviceHasItsOwnKindOthersTheirNames) {
  const Row self{device("me1", "Edit Bay", 1, kNow), true, false, {}};
  const Row other{device("d2", "Edit Bay", 1, kNow), false, false, {}};
  EXPECT_EQ(ownDeviceTile(self, false, kThisKind, kNow, orgName).kind, kThisKind);
  // "Edit Bay" hints at no kind of machine, so another device of that name keeps the default kind.
  EXPECT_EQ(ownDeviceTile(other, false, kThisKind, kNow, orgName).kind, DeviceKind{});
  const DeviceTileValue tile = ownDeviceTile(self, true, kThisKind, kNow, orgName);
  EXPECT_TRUE(tile.busy);
  // The spoken name joins the device's name, the this-device tag and the line's text with commas,
  // in that order.
  EXPECT_EQ(tile.accessibleName(), "Edit Bay, this device, Laptop \u00b7 Active now");
}

// Buttons keep the order of the ids. An organisation the lookup can't name still gets its button,
// worded with the fallback, so access there can be removed too.
TEST(DeviceTile, OneRemoveFromButtonPerOrganisation) {
  const Row row{device("d2", "Desk", 1, kNow, {"o1", "o2", "o9"}), false, false, {"o1", "o2", "o9"}};
  const DeviceTileValue tile = ownDeviceTile(row, false, kThisKind, kNow, orgName);
  EXPECT_EQ(tile.orgButtons, (std::vector<DeviceTileValue::OrgButton>{{"o1", "Remove from Acme Films\u2026"},
                                                                       {"o2", "Remove from Nord\u2026"},
                                                                       {"o9", "Remove from another organization\u2026"}}));
}

// With 0 sessions a team device still reads "Active now", where an own row would read "Signed
// out"; the sessions decide only whether sign-out is offered. The owner leads the line when there
// is one, and "team laptop", which has none, shows the kind taken from its name.
TEST(DeviceTile, ATeamDevicesLineIgnoresItsSessions) {
  const struct {
    Device device;
    bool signOut;
    std::string lineText;
  } cases[] = {
      {device("t1", "Edit Bay", 0, kNow - 30s, {}, std::string("Rui Costa")), false, "Rui Costa \u00b7 Active now"},
      {device("t2", "Edit Bay", 3, kNow - 3h, {}, std::string("Rui Costa")), true,
       "Rui Costa \u00b7 Last active 3 hours ago"},
      {device("t3", "team laptop", 1, std::nullopt), true, "Laptop \u00b7 Not active yet"},
  };
  for (const auto& c : cases) {
    const DeviceTileValue tile = teamDeviceTile(c.device, false, kNow);
    EXPECT_EQ(tile.canSignOut, c.signOut) << c.device.id;
    EXPECT_EQ(tile.lineText(), c.lineText) << c.device.id;
    // From here on the checks hold for each team row whatever its sessions or owner: a member's
    // device can't be renamed here, never counts as this device, and carries no note.
    EXPECT_FALSE(tile.canRename);
    EXPECT_FALSE(tile.thisDevice);
    EXPECT_EQ(tile.removeTitle, "Remove");
    EXPECT_EQ(tile.note, std::nullopt);
  }
}

// Dates in the tiles' texts read in UTC here, whatever zone the machine is in.
class LookAlikeTiles : public ::testing::Test {
 protected:
  // adoptDefault takes ownership of the zone it is given, so the new zone is not deleted here.
  void SetUp() override { icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC")); }
  // release() gives the saved zone back to ICU. Passing get() instead would leave two owners and
  // delete the zone twice.
  void TearDown() override { icu::TimeZone::adoptDefault(zone_.release()); }
  // Initialised when the fixture is built, before SetUp replaces the default, so it holds the
  // machine's own zone. Each test gets a fresh fixture and so saves and restores for itself.
  std::unique_ptr<icu::TimeZone> zone_{icu::TimeZone::createDefault()};
};

// Tiles on one shelf are alike when name and owner match, with letter case, outer white space and
// the accent's encoding ignored. Each such tile then gets its enrolment time, if known. This
// device is already set apart by its tag: with one other of its name neither is marked, with two
// others only those two are.
TEST_F(LookAlikeTiles, TilesThatReadTheSameSayWhenEachWasAdded) {
  // 2025-06-15 15:06:40 UTC, and days and minutes from it.
  const account::ControlPlane::Date enrolled = std::chrono::system_clock::from_time_t(1'750'000'000);
  // Makes a device enrolled `after` the fixed time. The texts drop the seconds: 15:06:40 plus 7
  // minutes reads 3:13 PM, and 24h, turned into 1440 minutes, reads 3:06 PM a day later.
  const auto added = [&](std::string id, std::string name, std::chrono::minutes after,
                         std::optional<std::string> owner = std::nullopt) {
    Device d = device(std::move(id), std::move(name), 1, kNow, {}, std::move(owner));
    d.createdAt = enrolled + after;
    return d;
  };
  // No createdAt is set, so this device has no date to show even when its name matches; the dated
  // one beside it is still marked.
  Device undated = device("u", "vm", 1, kNow);
  // The same word on screen in different bytes: one code point for the accented letter, or a plain
  // e followed by a combining accent. A byte comparison would take them for two names.
  const std::string composed = "Caf\u00e9", decomposed = "Cafe\u0301";
  const struct {
    const char* what;
    std::vector<Device> shelf;
    std::vector<std::optional<std::string>> added;  // each tile's, in shelf order
  } cases[] = {
      {"one alone", {added("a", "vm", 0min)}, {std::nullopt}},
      {"two of one name",
       {added("a", "vm", 0min), added("b", "vm", 7min)},
       {"Added Jun 15, 2025, 3:06 PM", "Added Jun 15, 2025, 3:13 PM"}},
      {"three of one name beside another",
       {added("a", "vm", 0min), added("b", "Desk", 1min), added("c", "vm", 24h), added("d", "vm", 48h)},
       {"Added Jun 15, 2025, 3:06 PM", std::nullopt, "Added Jun 16, 2025, 3:06 PM", "Added Jun 17, 2025, 3:06 PM"}},
      {"names that differ in letter case and white space",
       {added("a", "VM", 0min), added("b", " vm\n", 7min)},
       {"Added Jun 15, 2025, 3:06 PM", "Added Jun 15, 2025, 3:13 PM"}},
      {"a name composed and decomposed",
       {added("a", composed, 0min), added("b", decomposed, 7min)},
       {"Added Jun 15, 2025, 3:06 PM", "Added Jun 15, 2025, 3:13 PM"}},
      {"names that only begin alike", {added("a", "vm", 0min), added("b", "vm2", 7min)}, {std::nullopt, std::nullopt}},
      {"one name, two owners",
       {added("a", "vm", 0min, "Bo"), added("b", "vm", 7min, "Ana")},
       {std::nullopt, std::nullopt}},
      {"one name, one owner",
       {added("a", "vm", 0min, "Bo"), added("b", "vm", 7min, "Bo")},
       {"Added Jun 15, 2025, 3:06 PM", "Added Jun 15, 2025, 3:13 PM"}},
      {"a look-alike whose enrolment is unknown", {added("a", "vm", 0min), undated},
       {"Added Jun 15, 2025, 3:06 PM", std::nullopt}},
      // Its "This device" tag tells this device from the other.
      {"this device and another of its name", {added("me", "vm", 0min), added("b", "vm", 7min)},
       {std::nullopt, std::nullopt}},
      {"this device and two others of its name",
       {added("me", "vm", 0min), added("b", "vm", 7min), added("c", "vm", 9min)},
       {std::nullopt, "Added Jun 15, 2025, 3:13 PM", "Added Jun 15, 2025, 3:15 PM"}},
  };
  // Each case builds its shelf of tiles afresh, because markLookAlikes changes the tiles it is
  // given.
  for (const auto& c : cases) {
    std::vector<DeviceTileValue> tiles;
    for (const Device& d : c.shelf) {
      // The id "me" alone makes a row this device; the other ids on the shelves are just labels.
      const Row row{d, d.id == "me", false, {}};
      // A device with an owner goes through the team tile and one without through the own tile, so
      // both kinds are checked for look-alikes.
      tiles.push_back(d.owner ? teamDeviceTile(d, false, kNow) : ownDeviceTile(row, false, kThisKind, kNow, orgName));
    }
    // Tiles and devices are passed in the same order: tile i was made from shelf[i], and that is
    // how a tile finds its device's date.
    markLookAlikes(tiles, c.shelf);
    // An assertion, not an expectation: the loop below indexes c.added by tile, and a shorter list
    // would be read past its end.
    ASSERT_EQ(tiles.size(), c.added.size()) << c.what;
    for (size_t i = 0; i < tiles.size(); ++i) {
      EXPECT_EQ(tiles[i].added, c.added[i]) << c.what << ", tile " << i;
      // No row here is an earlier install, so the note's text is the added line alone, or empty
      // when there is none.
      EXPECT_EQ(tiles[i].noteText(), c.added[i].value_or("")) << c.what << ", tile " << i;
    }
  }
}

// A tile with both a note and an added line shows them on two lines, the note first.
TEST_F(LookAlikeTiles, TheAddedLineFollowsTheNoteAndIsReadOut) {
  // This device, and two earlier installs under its name: the installs' note is the same, the
  // tag sets this device apart.
  Device mine = device("me1", "vm", 1, kNow);
  mine.createdAt = std::chrono::system_clock::from_time_t(1'750'000'000);
  // The names differ only in letter case, so all three devices look alike. The earlier installs
  // have 1 and 0 sessions, which shows that being signed out doesn't keep a tile from being
  // marked.
  Device earlier = device("d2", "VM", 1, kNow - 2h), earliest = device("d3", "vm", 0, kNow - 48h);
  // Reads as Feb 19, 2025, 9:20 PM in UTC; the date below it reads as Oct 27, 2024, 3:33 AM.
  earlier.createdAt = std::chrono::system_clock::from_time_t(1'740'000'000);
  earliest.createdAt = std::chrono::system_clock::from_time_t(1'730'000'000);
  std::vector<DeviceTileValue> tiles = {ownDeviceTile({mine, true, false, {}}, false, kThisKind, kNow, orgName),
                                        ownDeviceTile({earlier, false, true, {}}, false, kThisKind, kNow, orgName),
                                        ownDeviceTile({earliest, false, true, {}}, false, kThisKind, kNow, orgName)};
  // The devices are listed in the order of the tiles above; swapping two would put one device's
  // date on another's tile.
  markLookAlikes(tiles, {mine, earlier, earliest});
  // This device has an enrolment date too, yet gets no added line.
  EXPECT_EQ(tiles[0].noteText(), "");
  EXPECT_EQ(tiles[0].accessibleName(), "vm, this device, Laptop \u00b7 Active now");
  EXPECT_EQ(tiles[1].noteText(), "An earlier install on this device\nAdded Feb 19, 2025, 9:20 PM");
  // The spoken name takes in the added line but not the earlier-install note.
  EXPECT_EQ(tiles[1].accessibleName(), "VM, Last active 2 hours ago, Added Feb 19, 2025, 9:20 PM");
  EXPECT_EQ(tiles[2].noteText(), "An earlier install on this device\nAdded Oct 27, 2024, 3:33 AM");
}

// The whole cost is compared, so a change to any of the lines that alertText joins shows up here.
// The last column is the name to type, which only the two "remove everywhere" questions fill; for
// this device it is "Mine" although the title says "this device".
TEST(DeviceQuestion, EachButtonsQuestion) {
  // Three approvals make the counts visible: removing it everywhere says "all 3", and leaving one
  // organisation says "the other 2". The device in the third case has a single approval, and its
  // cost gives no count. Desk is also asked about with 5'000 owed bytes, which must not be
  // mentioned because it is another device.
  const Device desk = device("d2", "Desk", 2, kNow, {"o1", "o2", "o3"});
  // This device and the next differ in name only by the owner. With one, the texts use the full
  // name and then the first name for the notice; without one, they fall back to "its owner".
  const Device owned = device("t1", "Edit Bay", 1, kNow, {"o1"}, std::string("Rui Costa"));
  const Device unowned = device("t2", "Edit Bay", 1, kNow, {"o1"});
  const struct {
    const char* what;
    DeviceQuestion q;
    Kind kind;
    Action action;
    std::string title, cost, verb, name;
  } cases[] = {
      {"own sign out", DeviceQuestion::signOutOwn(desk), Kind::SignOut, Action::signOutAnotherDevice, "Sign Desk out?",
       "Ends the 2 sign-ins open on Desk; it can sign back in any time with no code, and nothing on it is deleted. "
       "Desk only. PELK DRIVE on Desk says it\u2019s signed out the next time it connects.",
       "Sign out", ""},
      {"own remove", DeviceQuestion::removeOwn({desk, false, false, {}}, 5'000), Kind::Revoke,
       Action::revokeAnotherMacEverywhere, "Remove Desk?",
       "Desk loses access to your files in all 3 of your organizations and is signed out now. To use it again, sign "
       "in on it: it shows a 6-character code that has to be approved before your files open. PELK DRIVE on Desk says "
       "its access was removed the next time it connects.",
       "Remove", "Desk"},
      {"this device's remove", DeviceQuestion::removeOwn({device("me", "Mine", 1, kNow, {"o1"}), true, false, {}}, 1'500'000'000),
       Kind::Revoke, Action::revokeThisMacEverywhere, "Remove this device?",
       "This device loses access to your files and is signed out now. To use it again, sign in here: it shows a "
       "6-character code that has to be approved before your files open. 1.5 GB saved on this device hasn't uploaded "
       "yet, and it can't upload until this device is approved again.",
       "Remove this device", "Mine"},
      {"remove from one of three", DeviceQuestion::removeOwnFromOrg(desk, "Nord"), Kind::RemoveMac,
       Action::removeMacFromOrg, "Remove Desk from Nord?",
       "Desk loses access to Nord only, and keeps its access to the other 2 organizations it is in. To use it in Nord "
       "again, it has to be approved there with its 6-character code. PELK DRIVE on Desk says its access was removed "
       "the next time it connects.",
       "Remove from Nord", ""},
      {"team sign out", DeviceQuestion::signOutTeam(owned), Kind::SignOut, Action::signOutAnotherDevice,
       "Sign out Rui Costa's Edit Bay?",
       "Ends the 1 sign-in open on Rui Costa's Edit Bay in this organization; Rui Costa can sign back in any time with "
       "no code. Rui Costa\u2019s Edit Bay only. Rui isn\u2019t sent an email or message. PELK DRIVE on Edit Bay says "
       "it\u2019s signed out the next time it connects.",
       "Sign out", ""},
      {"team sign out, no owner", DeviceQuestion::signOutTeam(unowned), Kind::SignOut, Action::signOutAnotherDevice,
       "Sign out Edit Bay?",
       "Ends the 1 sign-in open on Edit Bay in this organization; its owner can sign back in any time with no code. "
       "Edit Bay only. Its owner isn\u2019t sent an email or message. PELK DRIVE on Edit Bay says it\u2019s signed "
       "out the next time it connects.",
       "Sign out", ""},
      {"team remove", DeviceQuestion::removeTeam(owned), Kind::RemoveMac, Action::removeMacFromOrg,
       "Remove Rui Costa's Edit Bay?",
       "Rui Costa's Edit Bay loses access to this organization's files now. To use it here again, Rui Costa signs in "
       "on it and it has to be approved with its 6-character code. Rui Costa\u2019s Edit Bay, in this organization "
       "only. Rui isn\u2019t sent an email or message. PELK DRIVE on Edit Bay says its access was removed the next "
       "time it connects.",
       "Remove", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.q.kind, c.kind) << c.what;
    EXPECT_EQ(c.q.action, c.action) << c.what;
    EXPECT_EQ(c.q.title(), c.title) << c.what;
    EXPECT_EQ(c.q.cost(), c.cost) << c.what;
    EXPECT_EQ(c.q.verb, c.verb) << c.what;
    EXPECT_EQ(c.q.name, c.name) << c.what;
    // Catches a factory that pairs a kind with an action the safeguard would refuse, even if the
    // table above were changed to match it.
    EXPECT_TRUE(spine::Safeguard::allows(c.q.kind, c.q.action)) << c.what;
  }
  // The table has no column for the id, so it is checked here on one question.
  EXPECT_EQ(DeviceQuestion::removeOwn({desk, false, false, {}}, 0).deviceID, "d2");
}

// Covers both ends of the range: 0 adds no sentence, and the largest unsigned count is still put
// in words.
TEST(DeviceQuestion, OwedBytesAreSaidOnlyForThisDevice) {
  // Approved in no organisation, so the cost is the shortest one for this device and any added
  // sentence stands out.
  const Row self{device("me", "Mine", 1, kNow), true, false, {}};
  const std::string plain = "This device loses access to your files and is signed out now. To use it again, sign in "
                            "here: it shows a 6-character code that has to be approved before your files open.";
  EXPECT_EQ(DeviceQuestion::removeOwn(self, 0).cost(), plain);
  // The count is capped at the largest signed 64-bit number before it is put in words.
  EXPECT_EQ(DeviceQuestion::removeOwn(self, UINT64_MAX).cost(),
            DeviceQuestion::removeOwn(self, static_cast<uint64_t>(INT64_MAX)).cost());
  // Needed beside the equality above, which would also hold if both large counts were dropped and
  // gave the plain text.
  EXPECT_NE(DeviceQuestion::removeOwn(self, UINT64_MAX).cost(), plain);
}

}  // namespace
}  // namespace pelk::app::views
