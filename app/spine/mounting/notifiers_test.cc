// The notifiers on clocks the test sets, over a notice centre that keeps what it was given and the
// person's real defaults file: when each kind of notice is due, its texts with their curly quotes,
// its identifier and user information, and the line each writes when notices are not allowed.
#include "app/spine/mounting/notifiers.h"

#include <gtest/gtest.h>

#include "app/spine/mounting/testing/recording_centre.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "platform/desktop/testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::mounting {
namespace {

constexpr int64_t kSecond = 1'000'000'000;
using Kind = app::Reach::State;

app::Reach reachOf(Kind state, app::Reach::Refusal refusal = app::Reach::Refusal::other) {
  app::Reach r;
  r.state = state;
  r.refusal = refusal;
  return r;
}

class NotifiersTest : public ::testing::Test {
 protected:
  NotifiersTest() { testing::guiApp(); }

  pelk::testing::TempDir dir;
  desktop::Defaults defaults{dir.path() + "/defaults.json"};
  testing::RecordingCentre centre;
  int64_t monotonic = 1000 * kSecond;
  int64_t wall = 1'700'000'000'000;
  desktop::testing::LogCapture log;
  Notifiers notifiers{centre, defaults, {[this] { return monotonic; }, [this] { return wall; }}};
};

using Tallies = std::map<std::string, app::Refusals>;

TEST_F(NotifiersTest, RefusalsAreToldOfFreshGrowthAtMostEveryFiveMinutes) {
  RefusalNotifier& n = notifiers.refusals();
  const std::vector<RefusalRow> offline = {{"Work", reachOf(Kind::unreachable)}};
  n.consider(offline, Tallies{{"Work", {3, 1, 10, "report.pdf"}}});
  ASSERT_EQ(centre.posted.size(), 1u);
  EXPECT_EQ(centre.posted[0].title, "Some files need a connection");
  EXPECT_EQ(centre.posted[0].body,
            "\u201Creport.pdf\u201D isn\u2019t on this device, and Work is offline. It will open again once it reconnects.");
  EXPECT_EQ(centre.posted[0].identifier.size(), 36u);
  EXPECT_EQ(log.matching("refusals: told the user about 1 file(s) on Work").size(), 1u);

  // Grown from 3 to 5, the last refusal 30 s old, the last notice 400 s ago: told.
  monotonic += 400 * kSecond;
  n.consider(offline, Tallies{{"Work", {5, 4, 30, "report.pdf"}}});
  ASSERT_EQ(centre.posted.size(), 2u);
  EXPECT_EQ(centre.posted[1].body,
            "\u201Creport.pdf\u201D and 3 more aren\u2019t on this device, and Work is offline. They will open again once "
            "it reconnects.");
  // A further refusal 60 s later: within the five minutes.
  monotonic += 60 * kSecond;
  n.consider(offline, Tallies{{"Work", {6, 4, 1, "b.txt"}}});
  // Older than two minutes, or not grown, or nothing refused yet: nothing to tell.
  monotonic += 600 * kSecond;
  n.consider(offline, Tallies{{"Work", {7, 4, 121, "b.txt"}}});
  n.consider(offline, Tallies{{"Work", {5, 4, 5, "b.txt"}}});
  n.consider({{"Design", std::nullopt}}, Tallies{{"Design", {0, 0, 5, ""}}});
  n.consider({{"Design", std::nullopt}}, Tallies{{"Design", {2, 1, std::nullopt, ""}}});
  n.consider(offline, std::nullopt);  // an unreadable tally: nothing, and the tables kept
  EXPECT_EQ(centre.posted.size(), 2u);

  // Back online, the drive is forgotten: its next refusal once offline again is told at once.
  n.consider({{"Work", reachOf(Kind::online)}}, Tallies{{"Work", {7, 4, 1, "b.txt"}}});
  n.consider(offline, Tallies{{"Work", {7, 4, 1, "b.txt"}}});
  EXPECT_EQ(centre.posted.size(), 3u);
  // A row without reachability is considered; one signed out is not in trouble.
  n.consider({{"Design", std::nullopt}}, Tallies{{"Design", {1, 1, 1, "x"}}});
  n.consider({{"Other", reachOf(Kind::denied, app::Reach::Refusal::signedOut)}}, Tallies{{"Other", {1, 1, 1, "x"}}});
  EXPECT_EQ(centre.posted.size(), 4u);
}

app::DriveInfo drive(std::string id, std::string name, uint64_t conflicts) {
  app::DriveInfo d;
  d.id = std::move(id);
  d.name = std::move(name);
  d.conflicts = app::DriveInfo::Conflicts{conflicts, "plan.key", "plan (conflict).key"};
  return d;
}

TEST_F(NotifiersTest, ConflictsStartFromACountThenTellEachGrowth) {
  ConflictNotifier& n = notifiers.conflicts();
  n.consider({drive("d1", "Work", 2)});
  EXPECT_TRUE(centre.posted.empty());
  EXPECT_EQ(log.matching("conflicts: no stored tally yet for drive d1; starting from 2 without notifying").size(), 1u);
  EXPECT_EQ(n.seenAt(), (std::map<std::string, uint64_t>{{"d1", 2}}));

  n.consider({drive("d1", "Work", 3)});
  ASSERT_EQ(centre.posted.size(), 1u);
  EXPECT_EQ(centre.posted[0].title, "Both versions kept");
  EXPECT_EQ(centre.posted[0].body,
            "plan.key: another device saved it at the same time. Your version is beside it as \u2018plan (conflict).key\u2019.");
  EXPECT_EQ(centre.posted[0].userInfo.value("com.omberlux.pelkos.conflictDriveID").toString(), "d1");
  EXPECT_EQ(log.matching("conflicts: told the user plan.key on Work is now beside plan (conflict).key").size(), 1u);

  // The poll runs every second: tallies that did not change are not written again, nor is the stamp.
  notifiers.names().consider({});
  int writes = 0;
  defaults.setChangeHandler([&](const std::string&) { ++writes; });
  n.consider({drive("d1", "Work", 3)});
  notifiers.names().consider({});
  EXPECT_EQ(writes, 0);
  defaults.setChangeHandler({});

  // A poll without a readable list empties the tallies: the growth after it is not told.
  n.consider({});
  n.consider({drive("d1", "Work", 4)});
  EXPECT_EQ(centre.posted.size(), 1u);
  EXPECT_EQ(log.matching("no stored tally yet for drive d1; starting from 4").size(), 1u);
  // A stored dictionary holding anything but non-negative integers reads as empty.
  ASSERT_TRUE(defaults.set(ConflictNotifier::kSeenAtKey, desktop::DefaultDictionary{{"d1", int64_t{1}}, {"d2", int64_t{-1}}}));
  EXPECT_TRUE(n.seenAt().empty());
  ASSERT_TRUE(defaults.set(ConflictNotifier::kSeenAtKey, desktop::DefaultDictionary{{"d1", std::string("1")}}));
  EXPECT_TRUE(n.seenAt().empty());
}

TEST_F(NotifiersTest, ThreeNamesRefusedWithinASecondAreOneNotice) {
  NameRefusalNotifier& n = notifiers.names();
  const std::vector<app::NameRefusal> file = {
      {uint64_t(wall), "Work", "a:b"}, {uint64_t(wall + 400), "Work", "con"}, {uint64_t(wall + 900), "Work", "x?"}};
  wall += 900;
  n.consider(file);
  wall += 1999;  // 1999 ms after the last
  n.consider(file);
  EXPECT_TRUE(centre.posted.empty());
  wall += 1;
  n.consider(file);
  ASSERT_EQ(centre.posted.size(), 1u);
  EXPECT_EQ(centre.posted[0].title, "Rename to save them");
  EXPECT_EQ(centre.posted[0].body,
            "PELK DRIVE didn\u2019t save 3 files whose names Windows can\u2019t open: \u201Ca:b\u201D, \u201Ccon\u201D and "
            "\u201Cx?\u201D. Rename them and save again. Your other files weren\u2019t touched.");
  EXPECT_EQ(log.matching("names: refused 3 name(s) Windows cannot open: a:b, con, x?").size(), 1u);
  EXPECT_EQ(defaults.int64Value(NameRefusalNotifier::kSeenKey), int64_t(wall - 2000));

  // The stamp is kept, and a new notifier starts from it.
  n.consider({});
  NameRefusalNotifier again(centre, defaults, [this] { return wall; });
  EXPECT_EQ(again.state().seen, wall - 2000);
  again.consider(file);
  EXPECT_EQ(centre.posted.size(), 1u);
  ASSERT_TRUE(defaults.set(NameRefusalNotifier::kSeenKey, int64_t{-5}));
  EXPECT_EQ(NameRefusalNotifier(centre, defaults, [this] { return wall; }).state().seen, 0);

  const app::NameRefusal one{uint64_t(wall), "Work", "notes."};
  wall += 2000;
  n.consider({one});
  ASSERT_EQ(centre.posted.size(), 2u);
  EXPECT_EQ(centre.posted[1].title, "Rename to save it");
}

app::LandingLine landing(uint64_t id, app::LandingLine::State state) {
  return {"Work", id, 5000, 1000, state, "Reports/q1.pdf", ""};
}

TEST_F(NotifiersTest, ALandingIsToldOncePerStateUnderOneIdentifier) {
  LandingNotifier& n = notifiers.landings();
  using S = app::LandingLine::State;
  n.announce({landing(9, S::finishing)});
  EXPECT_TRUE(centre.posted.empty());
  EXPECT_EQ(n.held(), 0u) << "a save still finishing is not held";
  n.announce({landing(9, S::full)});
  n.announce({landing(9, S::full)});
  ASSERT_EQ(centre.posted.size(), 1u);
  EXPECT_EQ(centre.posted[0].identifier, "com.omberlux.pelkos.landing.Work/9");
  EXPECT_EQ(centre.posted[0].title, "Finishing paused: this device is full");
  EXPECT_TRUE(centre.posted[0].body.starts_with("q1.pdf is safe on this device and finishes on Work once there\u2019s "
                                                "room. Free up space on "));
  EXPECT_EQ(centre.posted[0].userInfo.value("com.omberlux.pelkos.diskRoom"), QVariant(0));
  EXPECT_EQ(log.matching("landing: told the user Finishing paused: this device is full").size(), 1u);

  n.announce({landing(9, S::kept)});
  ASSERT_EQ(centre.posted.size(), 2u);
  EXPECT_EQ(centre.posted[1].identifier, "com.omberlux.pelkos.landing.Work/9");  // replaces the banner
  EXPECT_EQ(centre.posted[1].title, "q1.pdf couldn\u2019t finish");
  EXPECT_EQ(centre.posted[1].body,
            "The file it was saved to isn\u2019t on the drive any more. Your copy is kept on this device; Transfers in "
            "PELK DRIVE shows you where.");
  EXPECT_TRUE(centre.posted[1].userInfo.isEmpty());

  // Turned off in Settings: a kept landing is not announced, yet marked told; one waiting for room is.
  ASSERT_TRUE(defaults.set(LandingNotifier::kSettingKey, false));
  n.announce({landing(11, S::kept), landing(12, S::full)});
  ASSERT_EQ(centre.posted.size(), 3u);
  EXPECT_EQ(centre.posted[2].identifier, "com.omberlux.pelkos.landing.Work/12");
  EXPECT_EQ(log.matching("landing: not announced (turned off in Settings); the Transfers row still says it").size(), 1u);
  ASSERT_TRUE(defaults.set(LandingNotifier::kSettingKey, true));
  n.announce({landing(11, S::kept), landing(12, S::full)});
  EXPECT_EQ(centre.posted.size(), 3u);
  // Told or not, both are saves this device holds, until they leave the board.
  EXPECT_EQ(n.held(), 2u);
  n.announce({landing(12, S::finishing)});
  EXPECT_EQ(n.held(), 0u);
}

// After a restart of the SMB server its board lists the same copies again: none is told twice, and
// two copies of files not known (file id 0) are two banners, not one replacing the other.
TEST_F(NotifiersTest, KeptCopiesAreEachToldOnceUnderTheirOwnBanner) {
  LandingNotifier& n = notifiers.landings();
  auto copy = [](uint64_t file, const std::string& path) {
    app::LandingLine line{"Work", file, 5000, 5000, app::LandingLine::State::kept, "a.txt", path};
    line.neverLanded = true;
    return line;
  };
  const std::vector<app::LandingLine> board = {copy(0, "/r/recovery/1-a-0.part"), copy(0, "/r/recovery/1-b-0.part"),
                                               copy(7, "/r/recovery/1-c-0.part")};
  n.announce(board);
  n.announce({});
  n.announce(board);
  ASSERT_EQ(centre.posted.size(), 3u);
  EXPECT_EQ(centre.posted[0].identifier, "com.omberlux.pelkos.landing.Work/0//r/recovery/1-a-0.part");
  EXPECT_EQ(centre.posted[1].identifier, "com.omberlux.pelkos.landing.Work/0//r/recovery/1-b-0.part");
  EXPECT_EQ(centre.posted[2].identifier, "com.omberlux.pelkos.landing.Work/7");
}

TEST_F(NotifiersTest, DiskRoomDevicesAndAccountResults) {
  DeviceNotices& n = notifiers.devices();
  n.diskRoomNotice(2, DeviceNotices::kAlmostOutOfRoomTitle, "room body");
  n.diskRoomNotice(3, DeviceNotices::kSavesPausedTitle, "paused body");
  n.diskRoomNotice(4, "Other", "never told");
  ASSERT_EQ(centre.posted.size(), 2u);
  EXPECT_EQ(centre.posted[0].identifier, "com.omberlux.pelkos.diskRoom.2");
  EXPECT_EQ(centre.posted[0].title, "Almost out of space");
  EXPECT_EQ(centre.posted[0].userInfo.value("com.omberlux.pelkos.diskRoom"), QVariant(2));
  EXPECT_EQ(centre.posted[1].identifier, "com.omberlux.pelkos.diskRoom.3");
  EXPECT_EQ(centre.posted[1].title, "Saves are paused");

  n.pendingDeviceNotice({"dev-7", "Ada's Laptop", "Ada"}, "Omberlux", true);
  n.pendingDeviceNotice({"dev-8", "Studio", "Grace"}, "Omberlux", false);
  ASSERT_EQ(centre.posted.size(), 4u);
  EXPECT_EQ(centre.posted[2].identifier, "pending-mac-dev-7");
  EXPECT_EQ(centre.posted[2].title, "Ada's Laptop wants to join");
  EXPECT_EQ(centre.posted[2].body, "A new device wants to join your PELK account. Open PELK DRIVE to approve it.");
  EXPECT_EQ(centre.posted[2].userInfo.value("com.omberlux.pelkos.pendingMac").toString(), "dev-7");
  EXPECT_EQ(centre.posted[3].body, "Grace is adding Studio to Omberlux. Open PELK DRIVE to approve it.");
  EXPECT_EQ(log.matching("announced pending device dev-8").size(), 1u);
  n.forgetPendingDevice("dev-7");
  EXPECT_EQ(centre.removed, std::vector<std::string>{"pending-mac-dev-7"});

  n.accountResultNotice("Studio can open your drives", "It was approved.");
  ASSERT_EQ(centre.posted.size(), 5u);
  const std::string id = centre.posted[4].identifier;
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id, QString::fromStdString(id).toUpper().toStdString());
  EXPECT_TRUE(centre.posted[4].userInfo.isEmpty());
}

TEST_F(NotifiersTest, WithNotificationsRefusedEachWritesItsOwnLineAndPostsNothing) {
  centre.permission = {false, "The name org.freedesktop.Notifications was not provided by any .service files"};
  const std::string why = ": " + centre.permission.error;
  notifiers.refusals().consider({{"Work", reachOf(Kind::unreachable)}}, Tallies{{"Work", {1, 1, 1, "a.txt"}}});
  notifiers.conflicts().consider({drive("d1", "Work", 1)});
  notifiers.conflicts().consider({drive("d1", "Work", 2)});
  notifiers.names().consider({{uint64_t(wall - 5000), "Work", "a:b"}});
  notifiers.landings().announce({landing(9, app::LandingLine::State::full)});
  notifiers.devices().diskRoomNotice(3, DeviceNotices::kSavesPausedTitle, "b");
  notifiers.devices().pendingDeviceNotice({"dev-7", "Studio", "Ada"}, "Omberlux", false);
  notifiers.devices().accountResultNotice("t", "b");
  EXPECT_TRUE(centre.posted.empty());
  EXPECT_EQ(centre.asked, 7);
  const std::string lines[] = {
      "refusals: told the user about 1 file(s) on Work",
      "conflicts: not shown (permission not granted<private>); plan.key is still kept beside plan (conflict).key on Work",
      "names: not shown (notifications not allowed" + why + "); Finder refused the save without saying which name",
      "landing: not announced (notifications not allowed" + why + "); the Transfers row still says it",
      "free space: not announced (notifications not allowed" + why + "); the banner in the app still says it",
      "pending Mac dev-7 not announced (notifications not allowed" + why + "); it is still listed on Account",
      "a result was not announced (notifications not allowed" + why + "); it is in its row on Account",
  };
  for (const std::string& line : lines) EXPECT_EQ(log.matching(line).size(), 1u) << line;
  // Without an error text the suffix is empty.
  centre.permission = {false, ""};
  notifiers.devices().accountResultNotice("t", "b");
  EXPECT_EQ(log.matching("a result was not announced (notifications not allowed); it is in its row on Account").size(), 1u);
}

}  // namespace
}  // namespace pelk::mounting
