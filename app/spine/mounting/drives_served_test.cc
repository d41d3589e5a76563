// The drive list against the built pelkos-daemon serving two drives over a temporary home: the
// mounts it makes from the daemon's own answers, a rename on disk followed while the reachability
// stays with the drive, a drive the daemon serves after a restart, a drive whose index an older
// daemon still writes, the names to fix each drive's socket answers, and re-validation's probe
// reaching the daemon. The mounts' tools stay scripted:
// nothing is mounted for real here.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/key_waiting_records.h"
#include "app/spine/daemon/testing/recording_requester.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/eject/drive_activity.h"
#include "app/spine/mounting/eject/eject_approval.h"
#include "app/spine/mounting/testing/drives_poll.h"
#include "app/spine/mounting/testing/recording_centre.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "platform/text.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/bare_key.h"
#include "testing/child_program.h"
#include "testing/daemon_client.h"
#include "testing/eventually.h"

namespace pelk::mounting {
namespace {

using smb::adapter::testing::ServedDaemon;
using testing::spinUntil;

class ServedDrives : public ::testing::Test, public testing::ScriptedSurroundings {
 protected:
  void SetUp() override {
    drives_dir = served.drive_root().substr(0, served.drive_root().rfind('/'));
    ASSERT_TRUE(platform::replace_file(served.drive_root() + "/label", "Work"));
    addDrive("design", "Design Team", 'd');
    auto started = served.start();
    ASSERT_TRUE(started.ok()) << started.error();
    ASSERT_TRUE(bothListed()) << served.log();
    setShares({{served.drive_id(), "Work"}, {idOf("design"), "Design Team"}});
  }

  void addDrive(const std::string& folder, const std::string& label, char fill) {
    const std::string root = drives_dir + "/" + folder;
    ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
    ASSERT_TRUE(pelk::testing::bare_drive_key(root, fill));
    ASSERT_TRUE(platform::replace_file(root + "/label", label));
  }
  std::string idOf(const std::string& folder) {
    auto id = platform::read_file(drives_dir + "/" + folder + "/id");
    return id.ok() ? std::string(platform::trim_white_space(*id)) : std::string();
  }
  // The ids of operation 8, in the daemon's order, once it lists `count` drives.
  std::vector<std::string> listedIds(size_t count = 2) {
    std::vector<std::string> ids;
    pelk::testing::eventually([&] {
      auto r = fleet.request(app::DaemonOp::drives);
      auto list = r.ok() ? app::decodeDriveList(*r) : std::nullopt;
      ids.clear();
      for (const auto& d : list.value_or(std::vector<app::DriveInfo>{})) ids.push_back(d.id);
      return ids.size() == count;
    });
    return ids;
  }
  bool bothListed() { return listedIds().size() == 2; }

  DrivesServices drivesServices() { return testing::overServedDaemon(*this, defaults, notifiers, fleet, served.home()); }
  void poll() { EXPECT_TRUE(testing::pollAndSettle(*drives, *clock)); }
  DriveMount* mountOf(const std::string& id) {
    for (DriveMount* m : drives->mounts())
      if (m->id() == id) return m;
    return nullptr;
  }

  // A file saved into the drive's root through the daemon's whole-file commit.
  void save(const std::string& name) {
    const std::string staged = served.stage_dir() + "/staged";
    ASSERT_TRUE(platform::replace_file(staged, "bytes of " + name));
    app::Bytes body;
    wire::put_u64(body, 0);
    wire::put_text(body, name);
    wire::put_text(body, staged);
    auto r = app::DaemonClient(served.drive_socket(), 30).request(app::DaemonOp::commit, body);
    ASSERT_TRUE(r.ok()) << r.error().description() << served.log();
  }

  ServedDaemon served{PELKOS_DAEMON_PATH};
  std::string drives_dir;
  app::DaemonClient fleet{served.fleet_socket(), 30};
  desktop::Defaults defaults{home.path() + "/defaults.json"};
  testing::RecordingCentre centre;
  Notifiers notifiers{centre, defaults, {[this] { return clock->nowNanos(); }, [] { return int64_t{1'700'000'000'000}; }}};
  std::optional<Drives> drives;
};

TEST_F(ServedDrives, TheDaemonsDrivesAreMountedInItsOrderAndFollowedThroughARenameAndARestart) {
  const std::vector<std::string> order = listedIds();
  {
    std::lock_guard hold(lock);
    listed.push_back(mountRoot() + "/" + served.drive_id());  // Work is mounted
  }
  drives.emplace(drivesServices());
  poll();
  ASSERT_EQ(drives->mounts().size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(drives->mounts()[i]->id(), order[i]);
    EXPECT_TRUE(drives->mounts()[i]->started());
    // Each is reachable as the daemon names it: no credentials yet.
    ASSERT_TRUE(drives->mounts()[i]->reach());
    EXPECT_EQ(drives->mounts()[i]->reach()->state, app::Reach::State::unconfigured);
    EXPECT_FALSE(drives->mounts()[i]->refusalNote());  // its own socket refused nothing
  }
  EXPECT_EQ(drives->note(), "Connecting\u2026");
  EXPECT_EQ(clock->sleeping(), 2u);  // one watch each
  poll();
  EXPECT_EQ(drives->mounts().size(), 2u);
  EXPECT_EQ(clock->sleeping(), 2u);

  // Renamed on disk while the daemon runs: relabelled once, still reachable.
  ASSERT_TRUE(platform::replace_file(served.drive_root() + "/label", "Studio"));
  poll();
  DriveMount* work = mountOf(served.drive_id());
  ASSERT_TRUE(work);
  EXPECT_EQ(work->name(), "Studio");
  ASSERT_TRUE(work->reach()) << "the renamed drive lost its reachability";
  const std::string line = "Work is now called Studio; relabelling the Locations row, the mount stays at " +
                           mountRoot() + "/" + served.drive_id();
  EXPECT_EQ(log.matching(line).size(), 1u);
  ASSERT_TRUE(spinUntil([&] {
    auto rows = platform::read_file(places.gtkBookmarks());
    return rows.ok() && rows->find(" Studio\n") != std::string::npos;
  }));
  EXPECT_EQ(*platform::read_file(places.smbServedNames()), "Design Team\nStudio\nWork\n");  // it only grows
  poll();
  EXPECT_EQ(log.matching(line).size(), 1u);

  // A drive the daemon serves after a restart is appended after the others.
  addDrive("zz-third", "Third", 't');
  ASSERT_TRUE(pelk::testing::bare_drive_key(drives_dir + "/design", 'd'));  // opened again without the app
  ASSERT_TRUE(served.restart().ok()) << served.log();
  ASSERT_EQ(listedIds(3).size(), 3u) << served.log();
  poll();
  ASSERT_EQ(drives->mounts().size(), 3u);
  EXPECT_EQ(drives->mounts()[0]->id(), order[0]);
  EXPECT_EQ(drives->mounts()[1]->id(), order[1]);
  EXPECT_EQ(drives->mounts()[2]->id(), idOf("zz-third"));
  EXPECT_EQ(drives->mounts()[2]->name(), "Third");
}

// A logout that left the older session's daemon running: it still writes the Design Team drive's
// index when the next session's daemon starts. That drive is busy elsewhere, not closed: the new
// daemon does not list it as waiting on this device's key, so no key is handed down for it and
// the tray offers no Recovery Kit; it says why once and serves the drive when the older one ends.
TEST_F(ServedDrives, ADriveAnOlderDaemonStillWritesIsNotClosedAndIsServedOnceThatOneEnds) {
  const std::string design = drives_dir + "/design";
  served.kill();
  ASSERT_TRUE(pelk::testing::bare_drive_key(design, 'd'));
  const std::string older_socket = served.home() + "/older.sock";
  pid_t older = pelk::testing::spawn_program(
      {PELKOS_DAEMON_PATH, "--root", design, "--socket", older_socket},
      {"HOME=" + served.home(), "PATH=/usr/bin:/bin", "PELKOS_STAGE_DIRS=" + served.stage_dir()}, served.home(),
      served.home() + "/older.err");
  ASSERT_TRUE(pelk::testing::wait_until_serving(older, older_socket, std::chrono::seconds(60), [&] {
                return platform::read_file(served.home() + "/older.err").value_or("");
              }).ok());
  ASSERT_TRUE(served.start().ok()) << served.log();
  ASSERT_EQ(listedIds(1), std::vector<std::string>{served.drive_id()});

  auto waiting = fleet.request(app::DaemonOp::driveKeys);
  ASSERT_TRUE(waiting.ok());
  EXPECT_EQ(app::decodeDrivesWaitingOnKey(*waiting), std::vector<app::DriveWaitingOnKey>{}) << served.log();
  int handed = 0;
  DrivesServices s = drivesServices();
  s.handDown = [&] { ++handed; };
  drives.emplace(std::move(s));
  for (int i = 0; i < 2; ++i) poll();  // a second poll is where a hand-down that opened nothing shows
  QCoreApplication::processEvents();
  EXPECT_EQ(handed, 0);
  EXPECT_EQ(drives->closedAfterHandover(), 0) << "the tray would offer the Recovery Kit for a busy drive";
  ASSERT_EQ(drives->mounts().size(), 1u);
  EXPECT_EQ(log.matching("waiting on this Mac's key").size(), 0u);
  const std::string said = platform::read_file(platform::Places::for_home(served.home()).daemon_log()).value_or("");
  const std::string why = "design: another process is writing this drive's index, so this daemon waits for it to "
                          "let go and serves the drive then";
  const size_t first = said.find(why);
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find(why, first + 1), std::string::npos) << "said more than once:\n" << said;

  // The older daemon ends (its session's supervisor stopped it): the drive is served here.
  ::kill(older, SIGKILL);
  ::waitpid(older, nullptr, 0);
  ASSERT_TRUE(pelk::testing::bare_drive_key(design, 'd'));  // it sealed the bare key at its own open
  ASSERT_EQ(listedIds(2).size(), 2u) << served.log();
  poll();
  EXPECT_EQ(drives->mounts().size(), 2u);
  EXPECT_EQ(drives->closedAfterHandover(), 0);
  EXPECT_EQ(handed, 0);
}

TEST_F(ServedDrives, EachDrivesSocketAnswersItsNamesToFix) {
  save("a:b");
  save("con");
  drives.emplace(drivesServices());
  poll();
  DriveMount* work = mountOf(served.drive_id());
  DriveMount* design = mountOf(idOf("design"));
  ASSERT_TRUE(work && design);
  ASSERT_TRUE(spinUntil([&] { return work->namesToFix() && design->namesToFix(); }));
  EXPECT_EQ(work->namesToFix()->total, 2u) << served.log();
  std::set<std::string> names;
  for (const auto& n : work->namesToFix()->items) names.insert(n.name);
  EXPECT_EQ(names, (std::set<std::string>{"a:b", "con"}));
  EXPECT_EQ(design->namesToFix()->total, 0u);

  // A drive with nothing to fix clears its rename note at the next question.
  design->setRenameNote("Renaming con");
  work->setRenameNote("Renaming con");
  clock->advance(60'000);
  poll();
  ASSERT_TRUE(spinUntil([&] { return !design->renameNote(); }));
  EXPECT_TRUE(work->renameNote());
}

TEST_F(ServedDrives, RevalidationProbesEveryDriveAgain) {
  app::testing::RecordingRequester recorded(fleet);
  MountServices s = services();
  s.daemon = [&]() -> const app::DaemonRequesting* { return &recorded; };
  SmbMount mount(served.drive_id(), "Work", s);
  bool done = false;
  mount.revalidateNow([&] { done = true; });
  ASSERT_TRUE(spinUntil([&] { return done; }));
  const auto sent = recorded.sent(app::DaemonOp::reach, false);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, app::Bytes{0x01});
  // The daemon took the probe: it answers the next question as before.
  auto reach = fleet.request(app::DaemonOp::reach);
  ASSERT_TRUE(reach.ok());
  EXPECT_EQ(app::decodeReachList(*reach)->size(), 2u);
}

}  // namespace
}  // namespace pelk::mounting

namespace pelk::mounting {
namespace {

// The eject's two questions of the built daemon: a drive's activity with nothing reporting to it,
// and the saves still owed across the drives.
TEST_F(ServedDrives, TheDaemonAnswersTheEjectsQuestions) {
  auto activity = fetchDriveActivity(served.drive_socket(), kActivitySeconds);
  ASSERT_TRUE(activity.has_value()) << served.log();
  EXPECT_EQ(*activity, (DriveActivity{false, 0, 0, {}}));
  const auto config = EjectDissenter::Config::forApp(desktop::AppPlaces::forHome(served.home()));
  auto owed = config.saving();
  ASSERT_TRUE(owed.has_value());
  EXPECT_EQ(ejectApprovalLine("/Volumes/pelk/x", owed), "/Volumes/pelk/x: nothing staged and no commit in flight; approving the eject");
}

}  // namespace
}  // namespace pelk::mounting
