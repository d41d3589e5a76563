// The root view over a drive the built daemon serves, through the real drive list and the real
// browser on the drive's own socket, with the beat on the test's clock: the window opens on the
// drive and lists its root, each beat rebuilds the drive rows and relists quietly without
// stacking, the drive is remembered, and the hand-offs (the tray's request, the file manager's
// versions question before and after the drives arrive, a socket no drive has) land as they
// should.
#include <gtest/gtest.h>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/testing/drives_poll.h"
#include "app/spine/mounting/testing/recording_centre.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/views/main-window/main_window_view.h"
#include "app/views/main-window/page_fields.h"
#include "app/views/main-window/testing/manual_beat_clock.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "smb/adapter/testing/served_daemon.h"

namespace pelk::app::views {
namespace {

using mounting::testing::spinUntil;

template <typename Phase>
bool is(const MWPage& page) {
  return std::holds_alternative<Phase>(page.phase.state);
}
using smb::adapter::testing::ServedDaemon;

class RootViewFlow : public ::testing::Test, public mounting::testing::ScriptedSurroundings {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::replace_file(served.drive_root() + "/label", "Work"));
    auto started = served.start();
    ASSERT_TRUE(started.ok()) << started.error();
    setShares({{served.drive_id(), "Work"}});
  }

  mounting::DrivesServices drivesServices() {
    mounting::DriveServices d(services());
    d.defaults = &defaults;
    d.firstLaunchSinceBoot = [] { return false; };
    d.clientOn = mounting::daemonClients();
    mounting::DrivesServices s(std::move(d));
    s.client = &fleet;
    s.group = group();
    s.notifiers = &notifiers;
    s.handDown = [] {};
    return s;
  }
  std::string group() const { return platform::Places::for_home(served.home()).group(); }

  std::unique_ptr<MainWindowView> makeView(mounting::Drives& drives) {
    MainWindowModels m;
    m.drives = &drives;
    m.navigator = &navigator;
    m.defaults = &defaults;
    m.container = group();
    MainWindowPieces p;
    p.browser.clientFor = [](const std::string& socket) -> BrowserPieces::Client {
      return std::make_shared<DaemonClient>(socket, kBrowserRequestSeconds);
    };
    p.browser.defaults = &defaults;
    auto beat = std::make_unique<testing::ManualBeatClock>();
    this->beat = beat.get();
    p.beat = std::move(beat);
    return std::make_unique<MainWindowView>(std::move(m), std::move(p));
  }

  // Until no listing of the browser runs and its page is loaded.
  bool listed(MainWindowView& view) {
    return spinUntil([&] { return view.browser().running() == 0 && is<MWPhase::Loaded>(view.browser().page()); });
  }

  SettingsNavigator navigator;
  ServedDaemon served{PELKOS_DAEMON_PATH};
  DaemonClient fleet{served.fleet_socket(), 30};
  desktop::Defaults defaults{home.path() + "/defaults.json"};
  mounting::testing::RecordingCentre centre;
  mounting::Notifiers notifiers{centre, defaults, {[this] { return clock->nowNanos(); }, [] { return int64_t{1'700'000'000'000}; }}};
  testing::ManualBeatClock* beat = nullptr;
};

TEST_F(RootViewFlow, OpensTheDriveAndRelistsQuietlyOnEveryBeat) {
  mounting::Drives drives(drivesServices());
  ASSERT_TRUE(mounting::testing::pollAndSettle(drives, *clock)) << served.log();
  ASSERT_EQ(drives.mounts().size(), 1u);
  auto view = makeView(drives);
  view->appeared();
  ASSERT_TRUE(beat->running());

  ASSERT_EQ(view->browser().driveID(), served.drive_id());
  EXPECT_EQ(view->browser().socket(), group() + "/" + platform::drive_socket_name(served.drive_id()));
  ASSERT_TRUE(listed(*view)) << served.log();
  EXPECT_TRUE(is<MWPhase::Loaded>(view->browser().page()));
  EXPECT_EQ(defaults.textValue("mainWindow.drive"), served.drive_id()) << "the drive is remembered";
  EXPECT_EQ(view->shell()->page().toMap().value("title").toString(), "Work");
  ASSERT_EQ(view->shell()->drives().size(), 1);

  // The rows are made afresh on the beat alone: a colour stored behind the window's back shows
  // only once the beat comes.
  ASSERT_TRUE(defaults.set("driveColour." + served.drive_id(), std::string("cobalt")).ok());
  EXPECT_EQ(view->shell()->drives().front().toMap().value("colour").toString(), "pitch");
  const uint64_t before = view->browser().generation();
  beat->tick();
  EXPECT_EQ(view->beat(), 1);
  EXPECT_EQ(view->shell()->drives().front().toMap().value("colour").toString(), "cobalt");
  EXPECT_EQ(view->browser().generation(), before + 1) << "a beat relists";
  EXPECT_TRUE(is<MWPhase::Loaded>(view->browser().page())) << "quietly: the page stays while it lists";

  // A beat while the listing still runs starts none.
  beat->tick();
  EXPECT_EQ(view->browser().running(), 1);
  EXPECT_EQ(view->browser().generation(), before + 1);
  ASSERT_TRUE(listed(*view));

  view->disappeared();
  EXPECT_FALSE(beat->running());
  EXPECT_FALSE(drives.shown());
}

TEST_F(RootViewFlow, AVersionsAskWaitsForTheDrivesThenOpensTheSheet) {
  mounting::Drives drives(drivesServices());
  auto view = makeView(drives);
  navigator.askVersions({platform::drive_socket_name(served.drive_id()), "Dailies/clip.mov"});
  WindowNavigation nav;
  nav.route = {MWPlace::team};
  nav.overlay = MWOverlay::workspaces;
  view->state()->setNavigation(nav);
  view->appeared();

  // No drives yet: the no-drive page, and the ask still waits.
  EXPECT_TRUE(is<MWPhase::NoDrive>(view->browser().page()));
  EXPECT_TRUE(navigator.versionsAsked());
  EXPECT_EQ(view->sheetName(), "");

  ASSERT_TRUE(mounting::testing::pollAndSettle(drives, *clock)) << served.log();
  ASSERT_TRUE(spinUntil([&] { return view->sheetName() == "versions"; }));
  EXPECT_FALSE(navigator.versionsAsked());
  EXPECT_EQ(view->browser().driveID(), served.drive_id());
  EXPECT_EQ(view->versionsSubject().value("path").toString(), "Dailies/clip.mov");
  EXPECT_EQ(view->versionsSubject().value("drive").toString(), "Work");
  EXPECT_EQ(view->state()->navigation().route, MWRoute{});
  EXPECT_FALSE(view->state()->navigation().overlay);
  view->closeSheet();
  EXPECT_EQ(view->sheetName(), "");
  ASSERT_TRUE(listed(*view));
}

TEST_F(RootViewFlow, HandOffsForDrivesThisDeviceLacks) {
  mounting::Drives drives(drivesServices());
  ASSERT_TRUE(mounting::testing::pollAndSettle(drives, *clock)) << served.log();
  auto view = makeView(drives);
  view->appeared();
  ASSERT_TRUE(listed(*view));

  // The file manager asks about a drive no one here has: a note, no sheet.
  navigator.askVersions({"drive-99999999.sock", "Reels/clip.mov"});
  ASSERT_TRUE(spinUntil([&] { return !navigator.versionsAsked(); }));
  EXPECT_EQ(view->sheetName(), "");
  EXPECT_EQ(view->browser().noteText(),
            QString::fromUtf8("Files asked for the versions of clip.mov, on a drive this device doesn\u2019t have."));

  // The tray asks for a drive the list lacks: dropped, the route stays; for the drive: browsing.
  view->state()->setRoute("settings");
  drives.requestWindow("d-gone");
  EXPECT_FALSE(drives.windowRequest());
  EXPECT_EQ(view->state()->route(), "settings");
  drives.requestWindow(served.drive_id());
  EXPECT_FALSE(drives.windowRequest()) << "a request is used once";
  EXPECT_EQ(view->state()->route(), "");

  // A place asked through the navigator is taken once.
  navigator.ask(WindowAsk{WindowAsk::Account{}});
  ASSERT_TRUE(spinUntil([&] { return !navigator.asked(); }));
  EXPECT_EQ(view->state()->route(), "account");
  ASSERT_TRUE(listed(*view));
}

}  // namespace
}  // namespace pelk::app::views
