// A drive renamed for everyone, at the gateway stand-in, while the daemon that trusts this program
// as the application serves it: through its settings here, or on another device, which this one
// learns at the account's next check of the team's drives. The drive list, polled from that
// daemon's own answers, shows the new name once the daemon has it. Needs root (the daemon's home
// is a tmpfs).
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include "app/account/account_model.h"
#include "app/account/testing/at_standin.h"
#include "app/account/testing/keyed_daemon.h"
#include "app/account/testing/model_rig.h"
#include "app/account/testing/team_at_standin.h"
#include "app/account/testing/trust_file.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/drive_records.h"
#include "app/spine/mounting/testing/drives_poll.h"
#include "app/spine/mounting/testing/recording_centre.h"
#include "app/services/settings/live/live_settings_drive_actions.h"

namespace pelk::app::views {
namespace {

using account::testing::spinUntil;

class RenameServed : public account::testing::AtStandin<RenameServed> {
 public:
  static constexpr const char* kFolder = "drive-rename-served";
  static void populate() { account::testing::addAnaAndBo(*gateway); }
};

TEST_F(RenameServed, TheDriveListShowsTheNewNameOnceTheDaemonHasIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "the daemon's home is a tmpfs";
  ASSERT_TRUE(account::testing::writeTrustFile(PELKOS_DAEMON_TRUSTING_PATH, PELK_TEST_TRUST_FILE));
  account::testing::KeyedDaemon daemon(PELKOS_DAEMON_TRUSTING_PATH);
  daemon.addBareDrive("photos");
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();
  ASSERT_TRUE(daemon.serves(1)) << daemon.log();
  const std::string id = daemon.driveID("photos");
  const std::string org = account::testing::newTeam(*gateway);
  gateway->add_drive(org, id, "Photos");
  account::testing::ModelRig rig;
  const std::optional<account::SignedIn> session = rig.storedSession(*gateway, std::chrono::seconds(2592000), org);
  ASSERT_TRUE(session);

  // The drive list over the same daemon; only the rename asks it to poll again.
  mounting::testing::ScriptedSurroundings around;
  desktop::Defaults defaults(around.home.path() + "/defaults.json");
  mounting::testing::RecordingCentre centre;
  mounting::Notifiers notifiers{centre, defaults, {[&] { return around.clock->nowNanos(); }, [] {
                                                     return int64_t{1'700'000'000'000};
                                                   }}};
  auto fleet = std::make_shared<DaemonClient>(daemon.fleetSocket(), 30.0);
  mounting::Drives drives(mounting::testing::overServedDaemon(around, defaults, notifiers, *fleet, daemon.home()));
  auto shownName = [&]() -> std::optional<std::string> {
    for (const mounting::DriveMount* m : drives.mounts())
      if (m->id() == id) return m->name();
    return std::nullopt;
  };
  ASSERT_TRUE(mounting::testing::pollAndSettle(drives, *around.clock));
  ASSERT_TRUE(shownName()) << daemon.log();
  ASSERT_NE(shownName(), "Plans");

  DriveActionPieces p;
  p.drives = [&] { return std::vector<ActionDrive>{{id, "Photos", daemon.driveSocket(id), {}}}; };
  int refreshes = 0;
  p.refreshDrives = [&] {
    ++refreshes;
    drives.refresh();
  };
  p.fleet = fleet;
  p.control.link = account::GatewayRetry::Link::live();
  p.control.vault = [&] { return session; };
  p.control.drives = [&] { return std::vector<ListedDrive>{{id, "Photos"}}; };
  LiveDriveActions actions(std::move(p));

  std::optional<SettingsOutcome> got;
  actions.renameDrive(id, "Plans", [&](const SettingsOutcome& o) { got = o; });
  ASSERT_TRUE(spinUntil([&] { return got.has_value(); }));
  ASSERT_EQ(got->kind(), SettingsOutcome::Done) << got->text();
  ASSERT_EQ(gateway->requests("drives/{id}").size(), 1u);

  // The list is read again once, after the daemon was handed the name: that one poll shows it.
  EXPECT_TRUE(spinUntil([&] { return shownName() == std::optional<std::string>("Plans"); }))
      << "shown " << shownName().value_or("nothing") << "\n"
      << daemon.log();
  EXPECT_EQ(refreshes, 1);
  mounting::backgroundPool().waitForDone();
  daemon.kill();
}

// Renamed on another of Ana's devices: nothing here asks for it, and the gateway's drive list is the
// only place the new name shows. The account's first pass checks the team's drives, hands the
// daemon the drive again under that name, and asks the drive list to poll; the poll shows it.
TEST_F(RenameServed, ARenameMadeOnAnotherDeviceReachesTheDaemonAndTheDriveListAtTheTeamCheck) {
  if (::geteuid() != 0) GTEST_SKIP() << "the daemon's home is a tmpfs";
  ASSERT_TRUE(account::testing::writeTrustFile(PELKOS_DAEMON_TRUSTING_PATH, PELK_TEST_TRUST_FILE));
  account::testing::KeyedDaemon daemon(PELKOS_DAEMON_TRUSTING_PATH);
  daemon.addBareDrive("photos");
  ASSERT_TRUE(daemon.start().ok()) << daemon.log();
  ASSERT_TRUE(daemon.serves(1)) << daemon.log();
  const std::string id = daemon.driveID("photos");
  const std::string org = account::testing::newTeam(*gateway);
  gateway->add_drive(org, id, "Photos");
  auto fleet = std::make_shared<DaemonClient>(daemon.fleetSocket(), 30.0);
  account::testing::ModelRig rig;
  rig.daemon = fleet.get();
  ASSERT_TRUE(rig.storedSession(*gateway, std::chrono::seconds(2592000), org));

  mounting::testing::ScriptedSurroundings around;
  desktop::Defaults defaults(around.home.path() + "/defaults.json");
  mounting::testing::RecordingCentre centre;
  mounting::Notifiers notifiers{centre, defaults, {[&] { return around.clock->nowNanos(); }, [] {
                                                     return int64_t{1'700'000'000'000};
                                                   }}};
  mounting::Drives drives(mounting::testing::overServedDaemon(around, defaults, notifiers, *fleet, daemon.home()));
  auto shownName = [&]() -> std::optional<std::string> {
    for (const mounting::DriveMount* m : drives.mounts())
      if (m->id() == id) return m->name();
    return std::nullopt;
  };
  auto servedName = [&]() -> std::optional<std::string> {
    auto list = fleet->request(DaemonOp::drives, {});
    auto decoded = list.ok() ? decodeDriveList(*list) : std::nullopt;
    for (const DriveInfo& d : decoded.value_or(std::vector<DriveInfo>{}))
      if (d.id == id) return d.name;
    return std::nullopt;
  };
  ASSERT_TRUE(mounting::testing::pollAndSettle(drives, *around.clock));
  ASSERT_TRUE(shownName()) << daemon.log();
  ASSERT_NE(shownName(), "Plans");

  // Ana renames it on another device: answered 200 there, and nothing reaches this one yet.
  httplib::Client elsewhere("127.0.0.1", gateway->port());
  auto renamed = elsewhere.Patch(("/v1/drives/" + id).c_str(),
                                 httplib::Headers{{"Authorization", "Bearer " + gateway->sign_in_token("id_ana")}},
                                 R"({"display_name":"Plans"})", "application/json");
  ASSERT_TRUE(renamed);
  ASSERT_EQ(renamed->status, 200) << renamed->body;
  ASSERT_NE(servedName(), "Plans");

  auto model = rig.make(gateway->base());
  int refreshes = 0;
  model->hooks().refreshDrives = [&] {
    ++refreshes;
    drives.refresh();
  };
  model->runPasses();
  ASSERT_TRUE(spinUntil([&] { return model->tick() == 1; }));
  EXPECT_EQ(servedName(), "Plans") << daemon.log();
  EXPECT_TRUE(spinUntil([&] { return shownName() == std::optional<std::string>("Plans"); }))
      << "shown " << shownName().value_or("nothing") << "\n"
      << daemon.log();
  EXPECT_EQ(refreshes, 1);
  EXPECT_NE(daemon.log().find("pelkos-daemon: drive " + id + " is called \"Plans\" now"), std::string::npos)
      << daemon.log();
  model->stopPasses();
  mounting::backgroundPool().waitForDone();
  daemon.kill();
}

}  // namespace
}  // namespace pelk::app::views
