// A drive's own limit on the daemon that trusts this program as the application, serving a drive
// whose home is a small disk: asked more than the disk can give, the grant is what the answer
// names and what the key keeps; given back to the automatic limit, the key goes. Needs root (the
// daemon's home is a tmpfs).
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/account/testing/keyed_daemon.h"
#include "app/account/testing/qt_loop.h"
#include "app/account/testing/trust_file.h"
#include "app/spine/daemon/free_up_space.h"
#include "app/services/settings/live/live_settings_drive_actions.h"
#include "platform/desktop/testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

TEST(DriveLimitServed, AskingMoreThanTheDiskCanGiveKeepsTheGrant) {
  if (::geteuid() != 0) GTEST_SKIP() << "the daemon's home is a tmpfs";
  account::testing::guiApp();
  ASSERT_TRUE(account::testing::writeTrustFile(PELKOS_DAEMON_TRUSTING_PATH, PELK_TEST_TRUST_FILE));
  account::testing::KeyedDaemon daemon(PELKOS_DAEMON_TRUSTING_PATH);
  daemon.addBareDrive("photos");
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();
  ASSERT_TRUE(daemon.serves(1));
  const std::string id = daemon.driveID("photos");
  pelk::testing::TempDir dir("drive-limit-served");
  desktop::Defaults defaults(dir.path() + "/defaults.json");
  DriveActionPieces pieces;
  pieces.drives = [&] { return std::vector<ActionDrive>{{id, "Photos", daemon.driveSocket(id), {}}}; };
  pieces.defaults = &defaults;
  LiveDriveActions actions(std::move(pieces));
  desktop::testing::LogCapture log;
  auto answered = [&](std::optional<int64_t> gigabytes) {
    std::optional<SettingsOutcome> got;
    actions.setDriveLimit(id, gigabytes, [&](const SettingsOutcome& o) { got = o; });
    EXPECT_TRUE(account::testing::spinUntil([&] { return got.has_value(); }));
    return got.value_or(SettingsOutcome::failed("no answer"));
  };

  const int64_t asked = 1000000;  // a petabyte: no test machine's disk gives that
  const SettingsOutcome got = answered(asked);
  const std::optional<int64_t> granted = actions.driveLimit(id);
  ASSERT_TRUE(granted) << got.text();
  EXPECT_LT(*granted, asked);
  EXPECT_EQ(got, SettingsOutcome::done("Saved at " + byteCountText(static_cast<uint64_t>(*granted) * 1000000000) +
                                       ", the most this disk can give Photos now."));
  EXPECT_EQ(log.matching("drive limit for").size(), 1u);

  EXPECT_EQ(answered(std::nullopt), SettingsOutcome::done("Saved. Photos shares the automatic limit again."));
  EXPECT_EQ(actions.driveLimit(id), std::nullopt);
}

}  // namespace
}  // namespace pelk::app::views
