// The root view over a drive the built daemon serves, through the real drive list and the real
// browser on the drive's own socket, with the beat on the test's clock: the window opens on the
// drive and lists its root, each beat rebuilds the drive rows and relists quietly without
// stacking, the drive is remembered, and the hand-offs (the tray's request, the file manager's
// versions question before and after the drives arrive, a socket no drive has) land as they
// should. Over two drives, the window's own actions move through a folder, its crumb and the view
// switch, and a new window reopens the drive shown last.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/wire_text.h"
#include "app/spine/mounting/background.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/testing/drives_poll.h"
#include "app/spine/mounting/testing/recording_centre.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/views/main-window/main_window_view.h"
#include "app/views/main-window/page_fields.h"
#include "app/views/main-window/testing/manual_beat_clock.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/bare_key.h"
#include "testing/eventually.h"

namespace pelk::app::views {
namespace {

using mounting::testing::spinUntil;
using smb::adapter::testing::ServedDaemon;

// The window's appearance starts a drive-list poll on the mounting pool; it ends before the list
// it reads from goes (declared after the list, this goes first).
struct PollsSettled {
  ~PollsSettled() {
    mounting::backgroundPool().waitForDone();
    QCoreApplication::processEvents();
  }
};

template <typename Phase>
bool is(const MWPage& page) {
  return std::holds_alternative<Phase>(page.phase.state);
}

class RootViewFlow : public ::testing::Test, public mounting::testing::ScriptedSurroundings {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::replace_file(served.drive_root() + "/label", "Work"));
    auto started = served.start();
    ASSERT_TRUE(started.ok()) << started.error();
    setShares({{served.drive_id(), "Work"}});
  }

  mounting::DrivesServices drivesServices() {
    return mounting::testing::overServedDaemon(*this, defaults, notifiers, fleet, served.home());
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
  PollsSettled settled;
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
  PollsSettled settled;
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
  EXPECT_EQ(view->sheets()->sheetName(), "");

  ASSERT_TRUE(mounting::testing::pollAndSettle(drives, *clock)) << served.log();
  ASSERT_TRUE(spinUntil([&] { return view->sheets()->sheetName() == "versions"; }));
  EXPECT_FALSE(navigator.versionsAsked());
  EXPECT_EQ(view->browser().driveID(), served.drive_id());
  const auto* asked = std::get_if<LiveSheet::Versions>(&view->sheets()->sheet()->sheet);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->subject.path, "Dailies/clip.mov");
  EXPECT_EQ(asked->subject.drive, "Work");
  EXPECT_EQ(asked->subject.driveID, served.drive_id());
  EXPECT_EQ(view->state()->navigation().route, MWRoute{});
  EXPECT_FALSE(view->state()->navigation().overlay);
  view->sheets()->close();
  EXPECT_EQ(view->sheets()->sheetName(), "");
  ASSERT_TRUE(listed(*view));
}

TEST_F(RootViewFlow, HandOffsForDrivesThisDeviceLacks) {
  mounting::Drives drives(drivesServices());
  PollsSettled settled;
  ASSERT_TRUE(mounting::testing::pollAndSettle(drives, *clock)) << served.log();
  auto view = makeView(drives);
  view->appeared();
  ASSERT_TRUE(listed(*view));

  // The file manager asks about a drive no one here has: a note, no sheet.
  navigator.askVersions({"drive-99999999.sock", "Reels/clip.mov"});
  ASSERT_TRUE(spinUntil([&] { return !navigator.versionsAsked(); }));
  EXPECT_EQ(view->sheets()->sheetName(), "");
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

// The served daemon with a second drive beside its own, both listed by the drive list.
class TwoDrives : public RootViewFlow {
 protected:
  void SetUp() override {
    const std::string dir = served.drive_root().substr(0, served.drive_root().rfind('/'));
    const std::string second = dir + "/drive-2";
    ::mkdir(second.c_str(), 0700);
    ASSERT_TRUE(pelk::testing::bare_drive_key(second, 'b'));
    RootViewFlow::SetUp();
    ASSERT_TRUE(pelk::testing::eventually(
        [&] {
          auto r = fleet.request(DaemonOp::drives);
          auto list = r.ok() ? decodeDriveList(*r) : std::nullopt;
          return list && list->size() == 2;
        },
        std::chrono::minutes(2)))
        << served.log();
  }
  // A folder made in the served drive through its own socket (0: its root).
  uint64_t folder(uint64_t parent, const std::string& name) {
    Bytes body;
    wire::put_u64(body, parent);
    wire::put_u8(body, 1);
    wire::put_text(body, name);
    auto r = DaemonClient(served.drive_socket(), 30).request(DaemonOp::create, body);
    return r.ok() && r->size() >= 8 ? readWireU64(*r, 0) : 0;
  }
  // A file saved into a folder of the served drive.
  uint64_t save(uint64_t parent, const std::string& name, const std::string& content) {
    const std::string staged = served.stage_dir() + "/staged-" + name;
    if (!platform::replace_file(staged, content).ok()) return 0;
    Bytes body;
    wire::put_u64(body, parent);
    wire::put_text(body, name);
    wire::put_text(body, staged);
    auto r = DaemonClient(served.drive_socket(), 30).request(DaemonOp::commit, body);
    return r.ok() && r->size() >= 8 ? readWireU64(*r, 0) : 0;
  }

};

TEST_F(TwoDrives, AFolderItsCrumbTheViewSwitchAndTheDriveShownLast) {
  const uint64_t dailies = folder(0, "Dailies");
  ASSERT_NE(dailies, 0u) << served.log();
  // A document: the folder's automatic view is the list, so the mosaic is a choice kept.
  ASSERT_NE(save(dailies, "Call sheet.pdf", "%PDF-1.4\n"), 0u) << served.log();
  mounting::Drives drives(drivesServices());
  PollsSettled settled;
  ASSERT_TRUE(mounting::testing::pollAndSettle(drives, *clock)) << served.log();
  ASSERT_EQ(drives.mounts().size(), 2u);
  const std::string first = drives.mounts()[0]->id();
  const std::string other = drives.mounts()[1]->id();
  {
    auto view = makeView(drives);
    view->appeared();
    ASSERT_EQ(view->browser().driveID(), first) << "none mounted, nothing remembered: the first drive";
    ASSERT_TRUE(listed(*view));
    // The folder lives on the served drive; open that one through the rail when it is not first.
    if (first != served.drive_id()) {
      view->shell()->openDrive(QString::fromStdString(served.drive_id()));
      ASSERT_TRUE(listed(*view));
    }
    std::optional<MWItem> folder;
    for (const MWItem& item : view->browser().page().items)
      if (item.name == "Dailies") folder = item;
    ASSERT_TRUE(folder) << "the root lists Dailies";

    view->shell()->openItem(MWItemValue(*folder));
    ASSERT_TRUE(listed(*view));
    ASSERT_EQ(view->browser().page().trail.size(), 1u);
    EXPECT_EQ(view->browser().page().trail[0], (MWCrumb{dailies, "Dailies"}));
    EXPECT_EQ(view->shell()->page().toMap().value("title").toString(), "Dailies");

    const std::string key = "mainWindow.view." + served.drive_id() + "." + std::to_string(dailies);
    view->shell()->pickView("mosaic");
    EXPECT_EQ(defaults.textValue(key), "mosaic");
    EXPECT_NE(platform::read_file(defaults.path()).value_or("").find(key), std::string::npos) << "kept in the file";
    EXPECT_EQ(view->browser().page().picked, MWView::mosaic);
    view->shell()->pickView("list");
    EXPECT_FALSE(defaults.textValue(key)) << "back on the automatic view, nothing is kept";
    EXPECT_EQ(platform::read_file(defaults.path()).value_or("").find(key), std::string::npos);
    EXPECT_FALSE(view->browser().page().picked);

    view->shell()->openCrumb(-1);
    ASSERT_TRUE(listed(*view));
    EXPECT_TRUE(view->browser().page().trail.empty()) << "the drive's crumb returns to the root";

    // The other drive, opened from the rail, is the one shown last.
    const std::string last = first == served.drive_id() ? other : first;
    view->shell()->openDrive(QString::fromStdString(last));
    EXPECT_EQ(view->browser().driveID(), last);
    EXPECT_EQ(view->state()->navigation().route, MWRoute{});
    ASSERT_TRUE(spinUntil([&] { return view->browser().running() == 0; }));
    view->disappeared();
  }
  // A window made again (as after quitting and starting again) reopens the drive shown last.
  auto again = makeView(drives);
  again->appeared();
  const std::string last = first == served.drive_id() ? other : first;
  EXPECT_EQ(again->browser().driveID(), last);
  EXPECT_EQ(defaults.textValue("mainWindow.drive"), last);
  ASSERT_TRUE(spinUntil([&] { return again->browser().running() == 0; }));
}

}  // namespace
}  // namespace pelk::app::views
