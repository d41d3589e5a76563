// The launch's watch of wakes and of the network path on the drive list's mounts, over scripted
// daemon answers and a clock the test moves: a wake and a network change within two seconds
// re-validate each mount once, and a change after that re-validates again with its own reason.
#include <gtest/gtest.h>

#include <QDBusConnection>

#include "app/spine/mounting/testing/daemon_replies.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/spine/state/app_state.h"
#include "app/spine/state/testing/test_pieces.h"

namespace pelk::spine {
namespace {

using mounting::testing::spinUntil;

const std::string kWork = mounting::testing::kDriveId;
const std::string kDesign = "01hzx3q9k7abcdefghjkmnpqrt";

class Wake : public ::testing::Test, public mounting::testing::ScriptedSurroundings {
 protected:
  Wake() {
    setShares({{kWork, "Work"}, {kDesign, "Design Team"}});
    fleet.set(app::DaemonOp::drives, mounting::testing::drivesReply({{kWork, "Work"}, {kDesign, "Design Team"}}));
    fleet.set(app::DaemonOp::reach, mounting::testing::reachReply({}));
    fleet.set(app::DaemonOp::refusals, mounting::testing::refusalsReply({}));
    fleet.set(app::DaemonOp::driveKeys, mounting::testing::waitingReply({}));
  }

  AppStatePieces pieces() {
    AppStatePieces p = testing::testPieces(home.path());
    p.drives = [this](desktop::Defaults& defaults, mounting::Notifiers& notifiers) {
      mounting::DriveServices d(services());
      d.defaults = &defaults;
      d.clientOn = [](const std::string&) -> std::shared_ptr<const app::DaemonRequesting> { return nullptr; };
      mounting::DrivesServices s(std::move(d));
      s.client = &fleet;
      s.group = places.shared().group();
      s.notifiers = &notifiers;
      s.handDown = [] {};
      return s;
    };
    p.clock = clock;
    // A bus that is not there: the test plays the wake itself.
    p.sleep = [] { return std::make_unique<desktop::SleepWatcher>(QDBusConnection(QStringLiteral("no bus"))); };
    return p;
  }

  size_t revalidations(const std::string& reason) {
    return log.matching("Work: re-validating after " + reason).size() +
           log.matching("Design Team: re-validating after " + reason).size();
  }

  app::testing::HeldRequester fleet;
};

TEST_F(Wake, AWakeAndANetworkChangeWithinTwoSecondsReValidateEachMountOnce) {
  AppState state(pieces());
  state.finishLaunching();
  ASSERT_TRUE(spinUntil([&] { return state.drives()->mounts().size() == 2; }));
  ASSERT_TRUE(state.sleepWatcher());

  emit state.sleepWatcher()->woke();
  emit state.network()->changed(true, {QStringLiteral("eth0")});
  EXPECT_EQ(revalidations("wake from sleep"), 2u);
  EXPECT_EQ(revalidations("network path now satisfied over [eth0]"), 0u);
  ASSERT_TRUE(spinUntil([&] {
    for (auto* m : state.drives()->mounts())
      if (m->smb().revalidating()) return false;
    return true;
  }));

  clock->advance(2000);
  emit state.network()->changed(false, {});
  EXPECT_EQ(revalidations("network path now unsatisfied over []"), 2u);
  EXPECT_EQ(revalidations("wake from sleep"), 2u);
  ASSERT_TRUE(spinUntil([&] {
    for (auto* m : state.drives()->mounts())
      if (m->smb().revalidating()) return false;
    return true;
  }));
  clock->advance(2000);
  emit state.network()->changed(true, {QStringLiteral("eth0"), QStringLiteral("wlan0")});
  EXPECT_EQ(revalidations("network path now satisfied over [eth0,wlan0]"), 2u);
  state.terminating();
}

}  // namespace
}  // namespace pelk::spine
