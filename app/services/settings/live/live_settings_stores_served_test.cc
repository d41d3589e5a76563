// The live stores against the built pelkos-daemon serving a drive: its store status decoded (also
// as the settings service publishes it after a refresh), the
// application's store requests refused by the plain daemon, and, on the daemon that trusts this
// program as the application, a move of the drive's store onto a real ext4 disk, checked, moved,
// watched to its end, and moved back; and a move held open, its source disk pulled out and plugged
// in again, then cancelled. Needs root (the daemon's tmpfs home and the disk's loop).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "app/services/settings/live/live_settings_service.h"
#include "app/services/settings/live/live_settings_stores.h"
#include "app/services/settings/live/testing/served_store.h"
#include "app/account/testing/qt_loop.h"
#include "platform/desktop/testing/log_capture.h"
#include "testing/loop_disk.h"

namespace pelk::app::views {
namespace {

using Served = testing::ServedStore;
using testing::holdMoveOff;
using models::MoveState;
namespace Move = models::Move;

QCoreApplication& app() { return account::testing::guiApp(); }

bool until(const std::function<bool()>& done, int boundMs = 60000) {
  return account::testing::spinUntil(done, boundMs);
}

SettingsOutcome answered(const std::function<void(LiveStores::Answer)>& call) {
  std::optional<SettingsOutcome> got;
  call([&](const SettingsOutcome& o) { got = o; });
  EXPECT_TRUE(until([&] { return got.has_value(); }));
  return got.value_or(SettingsOutcome());
}

TEST(LiveStoresServed, TheSettingsServicePublishesTheStatusARefreshReads) {
  if (::geteuid() != 0) GTEST_SKIP() << "the daemon's home is a tmpfs of its own";
  app();
  Served served(PELKOS_DAEMON_PATH);
  ASSERT_TRUE(served.start()) << served.daemon.log();
  LiveSettingsPieces pieces;
  pieces.stores = served.pieces();
  LiveSettingsService service(std::move(pieces));
  int changes = 0;
  QObject::connect(&service, &LiveSettingsService::changed, &service, [&] { ++changes; });
  service.refresh();
  ASSERT_TRUE(until([&] { return service.stores().contains(served.id); })) << served.daemon.log();
  EXPECT_EQ(service.servesMoves(), std::optional<bool>(true));
  EXPECT_FALSE(service.stores().at(served.id).moving);
  EXPECT_EQ(service.stores().at(served.id).away.place, StoreWire::Place::onThisDevice);
  EXPECT_FALSE(service.soon().contains(SettingsSoon::driveMove));
  EXPECT_EQ(changes, 1);
}

TEST(LiveStoresServed, TheStatusOfADriveTheDaemonServes) {
  if (::geteuid() != 0) GTEST_SKIP() << "the daemon's home is a tmpfs of its own";
  app();
  Served served(PELKOS_DAEMON_PATH);
  ASSERT_TRUE(served.start()) << served.daemon.log();
  LiveStores stores(served.pieces());
  bool done = false;
  stores.refreshStore(served.id, [&] { done = true; });
  ASSERT_TRUE(until([&] { return done; }));
  EXPECT_EQ(stores.servesMoves(), std::optional<bool>(true)) << served.daemon.log();
  ASSERT_TRUE(stores.stores().contains(served.id));
  const StoreWire::Status& status = stores.stores().at(served.id);
  EXPECT_FALSE(status.moving);
  EXPECT_EQ(status.away.place, StoreWire::Place::onThisDevice);
  EXPECT_FALSE(stores.moves().contains(served.id));
  EXPECT_FALSE(stores.watching(served.id));

  // The store requests are the application's: this daemon refuses them, told in its words.
  desktop::testing::LogCapture log;
  answered([&](auto a) { stores.checkMove(served.id, DiskChoice{"Back", 0, false, true, std::nullopt, "/mnt"}, a); });
  ASSERT_TRUE(std::holds_alternative<Move::Failed>(stores.moves().at(served.id)));
  EXPECT_EQ(log.matching("OP_STORE_CHECK for Photos failed: daemonError(").size(), 1u);
}

TEST(LiveStoresServed, AStoreMovesToAnExt4DiskAndBack) {
  if (::geteuid() != 0) GTEST_SKIP() << "the daemon's home is a tmpfs and the disk a loop device";
  app();
  testing::StoreBesideADisk beside(PELKOS_DAEMON_TRUSTING_PATH, PELK_TEST_TRUST_FILE);
  ASSERT_TRUE(beside.start()) << beside.served.daemon.log();
  Served& served = beside.served;
  const DiskChoice home = beside.home, back = beside.back;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) ASSERT_EQ(served.save(name, std::string(4096, name[0])), "");
  LiveStores stores(served.pieces());
  desktop::testing::LogCapture log;

  EXPECT_EQ(answered([&](auto a) { stores.checkMove(served.id, back, a); }), SettingsOutcome::started(""));
  ASSERT_TRUE(std::holds_alternative<Move::Ready>(stores.moves().at(served.id))) << served.daemon.log();
  EXPECT_EQ(std::get<Move::Ready>(stores.moves().at(served.id)).disk, "Back");

  EXPECT_EQ(answered([&](auto a) { stores.moveStore(served.id, back, a); }), SettingsOutcome::started(""));
  ASSERT_TRUE(std::holds_alternative<Move::Moving>(stores.moves().at(served.id))) << served.daemon.log();
  EXPECT_EQ(log.matching("Photos is moving its files to Back").size(), 1u);
  // Watched each second until the daemon reports it over.
  ASSERT_TRUE(until([&] { return !stores.watching(served.id); }))
      << "pause " << int(stores.stores().at(served.id).pause) << " moved " << stores.stores().at(served.id).moved
      << " of " << stores.stores().at(served.id).toMove << served.daemon.log();
  EXPECT_EQ(stores.moves().at(served.id), MoveState(Move::Done{"Back"}));
  EXPECT_EQ(stores.stores().at(served.id).away.place, StoreWire::Place::attached);
  EXPECT_EQ(stores.storeDiskName(served.id), "Back");
  stores.forgetMove(served.id);
  EXPECT_FALSE(stores.moves().contains(served.id));

  // Back onto this device's own disk: judged here, then moved with an empty path.
  EXPECT_EQ(answered([&](auto a) { stores.checkMove(served.id, home, a); }), SettingsOutcome::started(""));
  ASSERT_TRUE(std::holds_alternative<Move::Ready>(stores.moves().at(served.id)));
  EXPECT_EQ(answered([&](auto a) { stores.moveStore(served.id, home, a); }), SettingsOutcome::started(""));
  ASSERT_TRUE(until([&] { return !stores.watching(served.id); }))
      << "pause " << int(stores.stores().at(served.id).pause) << " moved " << stores.stores().at(served.id).moved
      << " of " << stores.stores().at(served.id).toMove << " from " << stores.stores().at(served.id).from << " to "
      << stores.stores().at(served.id).toPath << " figure " << stores.stores().at(served.id).figure;
  EXPECT_EQ(stores.moves().at(served.id), MoveState(Move::Done{"Home"})) << served.daemon.log();
  EXPECT_EQ(stores.stores().at(served.id).away.place, StoreWire::Place::onThisDevice);
  served.daemon.kill();
}

TEST(LiveStoresServed, AMoveHeldMidWayIsFollowedThroughAnUnplugAndCancelled) {
  if (::geteuid() != 0) GTEST_SKIP() << "the daemon's home is a tmpfs and the disk a loop device";
  app();
  testing::StoreBesideADisk beside(PELKOS_DAEMON_TRUSTING_PATH, PELK_TEST_TRUST_FILE);
  ASSERT_TRUE(beside.start()) << beside.served.daemon.log();
  Served& served = beside.served;
  pelk::testing::MountedDisk& disk = beside.disk;
  const DiskChoice home = beside.home, back = beside.back;
  ASSERT_EQ(served.save("a.txt", std::string(4096, 'a')), "");
  LiveStores stores(served.pieces());
  const auto pause = [&] { return stores.stores().at(served.id).pause; };

  // Onto Back, to the end; then held on the way home.
  answered([&](auto a) { stores.checkMove(served.id, back, a); });
  answered([&](auto a) { stores.moveStore(served.id, back, a); });
  ASSERT_TRUE(until([&] { return !stores.watching(served.id); })) << testing::toldStatus(stores, served.id);
  ASSERT_EQ(stores.moves().at(served.id), MoveState(Move::Done{"Back"})) << served.daemon.log();
  stores.forgetMove(served.id);
  ASSERT_EQ(holdMoveOff(disk.path(), served.id), "");
  answered([&](auto a) { stores.checkMove(served.id, home, a); });
  EXPECT_EQ(answered([&](auto a) { stores.moveStore(served.id, home, a); }), SettingsOutcome::started(""));
  ASSERT_TRUE(until([&] { return pause() == StoreWire::Pause::anotherDevicesSaves; }))
      << testing::toldStatus(stores, served.id) << served.daemon.log();
  EXPECT_TRUE(stores.watching(served.id));
  EXPECT_TRUE(std::holds_alternative<Move::Moving>(stores.moves().at(served.id)));

  // The disk it empties pulled out: the move waits for it, and goes on when it is back. The daemon's
  // mover looks again at most 30 s after its last pass, so each of these waits takes up to that.
  constexpr int moverLooksAgain = 120000;  // a hang's bound, four of the mover's waits
  disk.unplug();
  ASSERT_TRUE(until([&] { return pause() == StoreWire::Pause::sourceAway; }, moverLooksAgain))
      << testing::toldStatus(stores, served.id);
  EXPECT_TRUE(stores.watching(served.id));
  desktop::testing::LogCapture log;
  disk.plug_in();
  ASSERT_TRUE(until([&] { return pause() == StoreWire::Pause::anotherDevicesSaves; }, moverLooksAgain))
      << testing::toldStatus(stores, served.id);
  EXPECT_TRUE(std::holds_alternative<Move::Moving>(stores.moves().at(served.id)));

  // Cancelled: the files go back to Back, and the move settles there.
  EXPECT_EQ(answered([&](auto a) { stores.cancelMove(served.id, a); }), SettingsOutcome::started(""));
  EXPECT_EQ(log.matching("moving Photos was cancelled; what came over goes back").size(), 1u);
  ASSERT_TRUE(until([&] { return !stores.watching(served.id); })) << testing::toldStatus(stores, served.id) << served.daemon.log();
  const auto* cancelled = std::get_if<Move::Cancelled>(&stores.moves().at(served.id));
  ASSERT_NE(cancelled, nullptr) << testing::toldStatus(stores, served.id);
  EXPECT_EQ(cancelled->back, "Back");
  EXPECT_TRUE(cancelled->settled);
  EXPECT_FALSE(stores.stores().at(served.id).moving);
  EXPECT_EQ(stores.stores().at(served.id).away.place, StoreWire::Place::attached);
  EXPECT_EQ(stores.storeDiskName(served.id), "Back");
  // Nothing more to cancel.
  EXPECT_EQ(answered([&](auto a) { stores.cancelMove(served.id, a); }),
            SettingsOutcome::failed("Photos isn\u2019t moving any more."));
  served.daemon.kill();
}

}  // namespace
}  // namespace pelk::app::views
