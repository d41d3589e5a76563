// The placement of new drives through the drive list's poll against the built daemon that trusts
// this program as the application, with a real ext4 disk as the default disk: a drive the poll
// lists is asked once to move there however many polls fall while the request is out, and its
// store then lives on that disk; a read-only default disk is refused, said and not asked again;
// and with the daemon gone the no-answer line comes once per placement. Needs root (the daemon's
// tmpfs home and the disk's loop device).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/account/testing/keyed_daemon.h"
#include "app/account/testing/trust_file.h"
#include "app/models/default_disk.h"
#include "app/models/new_drive_placement.h"
#include "app/spine/daemon/testing/held_requester.h"
#include "app/models/testing/served_save.h"
#include "app/spine/daemon/store_wire.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/testing/drives_poll.h"
#include "app/spine/mounting/testing/recording_centre.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "testing/eventually.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace pelk::app::models {
namespace {

using pelk::testing::MountedDisk;
constexpr uint64_t MB = 1'000'000;

// The trusting daemon serving one drive with a file in it, a disk "Back" beside it, and the drive
// list polling that daemon with the placement offered every drive it lists. Each request of the
// placement passes a gate the test may hold.
struct PlacedByThePoll : mounting::testing::ScriptedSurroundings {
  explicit PlacedByThePoll(bool readOnlyDisk = false)
      : disk(MountedDisk::make(MountedDisk::Kind::ext4, parent.path(), "Back", 256 * MB, readOnlyDisk)) {}

  bool start() {
    if (!account::testing::writeTrustFile(PELKOS_DAEMON_TRUSTING_PATH, PELK_TEST_TRUST_FILE)) return false;
    keyed.addBareDrive("photos");
    if (!keyed.start().ok() || !keyed.serves(1)) return false;
    id = keyed.driveID("photos");
    if (id.empty()) return false;
    // A store with no file in it has nothing to move, and its move would never end.
    std::string why;
    DaemonClient drive(keyed.driveSocket(id), 30);
    testing::saveThroughDaemon(drive, keyed.home() + "/stage/a.txt", "a.txt", std::string(4096, 'a'), why);
    if (!why.empty()) return false;
    fleet.emplace(keyed.fleetSocket(), 30);
    gate = std::make_shared<app::testing::HeldRequester>(std::make_shared<DaemonClient>(keyed.driveSocket(id), 30));
    placement.emplace(defaults, clients());
    mounting::DrivesServices s =
        mounting::testing::overServedDaemon(*this, defaults, notifiers, *fleet, keyed.home());
    s.placeNewDrive = [this](const std::string& drive, const std::string& name,
                             const std::optional<std::string>& socket) {
      placement->placeNewDriveOnDefaultDisk(drive, name, socket);
    };
    drives.emplace(std::move(s));
    return true;
  }
  // Every socket the placement is asked to use, each through the gate to the drive's own socket.
  NewDrivePlacement::ClientOn clients() {
    return [this](const std::string& socket) -> std::shared_ptr<const DaemonRequesting> {
      sockets.push_back(socket);
      return gate;
    };
  }
  void poll() { EXPECT_TRUE(mounting::testing::pollAndSettle(*drives, *clock)); }
  size_t asked() const { return gate->asked(DaemonOp::storeMove); }
  std::optional<StoreWire::Status> status() const {
    auto reply = DaemonClient(keyed.driveSocket(id), 30).request(DaemonOp::storeStatus,
                                                                 StoreWire::storeStatusRequest(id));
    return reply.ok() ? StoreWire::Status::decode(*reply) : std::nullopt;
  }

  pelk::testing::TempDir parent{"placement-disk"};
  MountedDisk disk;
  account::testing::KeyedDaemon keyed{PELKOS_DAEMON_TRUSTING_PATH};
  std::string id;
  desktop::Defaults defaults{home.path() + "/defaults.json"};
  mounting::testing::RecordingCentre centre;
  mounting::Notifiers notifiers{
      centre, defaults, {[this] { return clock->nowNanos(); }, [] { return int64_t{1'700'000'000'000}; }}};
  std::optional<DaemonClient> fleet;
  std::shared_ptr<app::testing::HeldRequester> gate;
  std::vector<std::string> sockets;
  std::optional<NewDrivePlacement> placement;
  std::optional<mounting::Drives> drives;
};

TEST(NewDrivePlacementServed, ADriveThePollListsMovesOntoTheDefaultDiskAskedOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "the daemon's home is a tmpfs and the disk a loop device";
  PlacedByThePoll p;
  ASSERT_TRUE(p.start()) << p.keyed.log();
  ASSERT_TRUE(saveDefaultDisk(p.disk.path(), "Back", {}, p.defaults));

  // Two polls while the request is held: one request.
  p.gate->hold();
  p.poll();
  ASSERT_TRUE(mounting::testing::spinUntil([&] { return p.asked() == 1; }));
  p.poll();
  EXPECT_EQ(p.asked(), 1u);
  EXPECT_TRUE(p.placement->inFlight(p.id));
  p.gate->release();
  ASSERT_TRUE(mounting::testing::spinUntil([&] { return !p.placement->inFlight(p.id); }));
  EXPECT_EQ(p.sockets, std::vector<std::string>{p.keyed.driveSocket(p.id)});
  ASSERT_EQ(p.drives->mounts().size(), 1u);
  const std::string name = p.drives->mounts()[0]->name();
  EXPECT_EQ(p.log.matching("pelkDrive[storage] default: " + name +
                           " is new to this device and moves to the default disk")
                .size(),
            1u)
      << p.keyed.log();
  EXPECT_FALSE(needsDefaultDiskPlacement(p.id, p.defaults));

  // The daemon carries the store onto Back.
  std::optional<StoreWire::Status> status;
  EXPECT_TRUE(pelk::testing::eventually([&] {
    status = p.status();
    return status && !status->moving && status->away.place == StoreWire::Place::attached;
  })) << (status ? "moving " + std::to_string(status->moving) + " pause " + std::to_string(int(status->pause)) +
                       " to " + status->toPath
                 : std::string("no status"))
      << p.keyed.log();
  EXPECT_TRUE(std::filesystem::is_directory(p.disk.path() + "/PELK Drive/" + p.id + ".noindex"));
  // Placed: later polls ask nothing.
  p.poll();
  EXPECT_EQ(p.asked(), 1u);
  p.keyed.kill();
}

TEST(NewDrivePlacementServed, ARefusalIsSaidAndPlacesTheDrive) {
  if (::geteuid() != 0) GTEST_SKIP() << "the daemon's home is a tmpfs and the disk a loop device";
  PlacedByThePoll p(true);
  ASSERT_TRUE(p.start()) << p.keyed.log();
  ASSERT_TRUE(saveDefaultDisk(p.disk.path(), "Back", {}, p.defaults));
  p.poll();
  ASSERT_TRUE(mounting::testing::spinUntil([&] { return p.asked() == 1 && !p.placement->inFlight(p.id); }));
  ASSERT_EQ(p.drives->mounts().size(), 1u);
  const std::string name = p.drives->mounts()[0]->name();
  EXPECT_EQ(p.log.matching("pelkDrive[storage] error: " + name +
                           " stays on this device's own disk: the default disk refused it (Back is read-only.)")
                .size(),
            1u)
      << p.keyed.log();
  EXPECT_FALSE(needsDefaultDiskPlacement(p.id, p.defaults));
  ASSERT_TRUE(p.status());
  EXPECT_EQ(p.status()->away.place, StoreWire::Place::onThisDevice);
  p.poll();
  EXPECT_EQ(p.asked(), 1u);
  p.keyed.kill();
}

TEST(NewDrivePlacementServed, WithTheDaemonGoneTheNoAnswerLineComesOncePerPlacement) {
  if (::geteuid() != 0) GTEST_SKIP() << "the daemon's home is a tmpfs and the disk a loop device";
  PlacedByThePoll p;
  ASSERT_TRUE(p.start()) << p.keyed.log();
  ASSERT_TRUE(saveDefaultDisk(p.disk.path(), "Back", {}, p.defaults));
  // The drive's socket answers no more; the placement is offered it as a poll would.
  p.keyed.kill();
  const std::string line = "Photos: placing it on the default disk got no answer (";
  const auto offer = [&] {
    p.placement->placeNewDriveOnDefaultDisk(p.id, "Photos", p.keyed.driveSocket(p.id));
    EXPECT_TRUE(mounting::testing::spinUntil([&] { return !p.placement->inFlight(p.id); }));
  };
  offer();
  offer();
  EXPECT_EQ(p.asked(), 2u);
  EXPECT_EQ(p.log.matching(line).size(), 1u);
  p.placement.emplace(p.defaults, p.clients());
  offer();
  offer();
  EXPECT_EQ(p.asked(), 4u);
  EXPECT_EQ(p.log.matching(line).size(), 2u);
  EXPECT_TRUE(needsDefaultDiskPlacement(p.id, p.defaults));
}

}  // namespace
}  // namespace pelk::app::models
