// The root view over a drive the built daemon serves, through the real drive list and the real
// browser on the drive's own socket, with the beat on the test's clock: the window opens on the
// drive and lists its root, each beat rebuilds the drive rows and relists quietly without
// stacking, the drive is remembered, and the hand-offs (the tray's request, the file manager's
// versions question before and after the drives arrive, a socket no drive has) land as they
// should; the shell hears when the browser goes offline and comes back, and is given the art of a
// drive that is not mounted. Over two drives, the window's own actions move through a folder, its crumb and the view
// switch, and a new window reopens the drive shown last. The actions that reach the drive's share
// (copying in, a chosen folder among them, showing in the file manager, mounting) run over the scripted mount tools, with a
// local folder standing as the share's mount point; the shell hears the share start and end a mount
// the moment it does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>

#include <filesystem>
#include <map>

#include "app/models/testing/served_save.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/wire_text.h"
#include "app/spine/mounting/background.h"
#include "app/spine/mounting/drives.h"
#include "app/spine/mounting/testing/drives_poll.h"
#include "app/spine/mounting/testing/recording_centre.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/spine/tokens/safeguards.h"
#include "app/updates/testing/fake_update_source.h"
#include "app/updates/testing/manual_update_clock.h"
#include "app/updates/update_controller.h"
#include "app/views/columns/column_browser_model.h"
#include "app/views/columns/model/column_navigator.h"
#include "app/views/columns/model/column_row.h"
#include "app/views/main-window/main_window_view.h"
#include "app/views/main-window/shell/folder_state_values.h"
#include "platform/desktop/file_manager.h"
#include "platform/desktop/network_path_watcher.h"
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

  // `team`: the settings service holds a team, over a control plane nothing here asks.
  std::unique_ptr<MainWindowView> makeView(mounting::Drives& drives, updates::UpdateController* updates = nullptr,
                                           bool team = false) {
    MainWindowModels m;
    m.drives = &drives;
    m.updates = updates;
    if (team) m.settingsPieces = [] {
      LiveSettingsPieces pieces;
      pieces.control = LiveControlPieces{};
      return pieces;
    };
    m.navigator = &navigator;
    m.defaults = &defaults;
    m.container = group();
    m.safeguards = &safeguards;
    m.files = files;
    MainWindowPieces p;
    p.browser.clientFor = [](const std::string& socket) -> BrowserPieces::Client {
      return std::make_shared<DaemonClient>(socket, kBrowserRequestSeconds);
    };
    p.browser.defaults = &defaults;
    p.browser.network = network;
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
  spine::Safeguards safeguards;
  // The file manager is not on the test's bus: every hand-off falls back to xdg-open, kept here.
  std::vector<std::string> handedOver;
  std::shared_ptr<const desktop::FileManager> files = std::make_shared<const desktop::FileManager>(
      QDBusConnection(QStringLiteral("none")), [this](const std::string& target) { handedOver.push_back(target); });
  ServedDaemon served{PELKOS_DAEMON_PATH};
  DaemonClient fleet{served.fleet_socket(), 30};
  desktop::Defaults defaults{home.path() + "/defaults.json"};
  mounting::testing::RecordingCentre centre;
  mounting::Notifiers notifiers{centre, defaults, {[this] { return clock->nowNanos(); }, [] { return int64_t{1'700'000'000'000}; }}};
  testing::ManualBeatClock* beat = nullptr;
  // The network path the browser follows; none: always online.
  desktop::NetworkPathWatcher* network = nullptr;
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

// A beat that finds the drive as it was tells no view anything, so the window draws nothing at
// rest; a file saved between beats, or a drive's colour, is still heard on the next one.
TEST_F(RootViewFlow, ABeatThatFindsNothingNewTellsTheViewsNothing) {
  DaemonClient client(served.drive_socket(), 30);
  std::string why;
  for (const char* name : {"notes.txt", "plan.pdf"})
    ASSERT_NE(models::testing::saveThroughDaemon(client, served.stage_dir() + "/staged", name, "lines", why), 0u) << why;
  mounting::Drives drives(drivesServices());
  PollsSettled settled;
  ASSERT_TRUE(mounting::testing::pollAndSettle(drives, *clock)) << served.log();
  auto view = makeView(drives);
  view->appeared();
  ASSERT_TRUE(listed(*view)) << served.log();
  ASSERT_EQ(view->browser().page().items.size(), 2u);

  std::map<std::string, int> heard;
  const auto count = [&](auto* sender, auto signal, const char* name) {
    QObject::connect(sender, signal, view.get(), [&heard, name] { ++heard[name]; });
  };
  count(&view->browser(), &MainBrowser::pageChanged, "browser.page");
  count(view->shell(), &MainWindowShell::pageChanged, "shell.page");
  count(view->shell(), &MainWindowShell::inputsChanged, "shell.inputs");
  count(view->shell(), &MainWindowShell::derivedChanged, "shell.derived");
  count(view->shell(), &MainWindowShell::motionChanged, "shell.motion");
  count(view->shell(), &MainWindowShell::workspaceMenuChanged, "shell.workspaceMenu");
  count(view->sheets(), &WindowSheets::sheetChanged, "sheets.sheet");
  count(view->sheets(), &WindowSheets::fieldsChanged, "sheets.fields");
  count(view.get(), &MainWindowView::rootChanged, "view.root");
  const auto beatUntilListed = [&] {
    const uint64_t before = view->browser().generation();
    beat->tick();
    return view->browser().generation() == before + 1 && listed(*view);
  };
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(beatUntilListed()) << "beat " << i;
  EXPECT_TRUE(heard.empty()) << "heard " << heard.begin()->first << " " << heard.begin()->second << " time(s)";

  ASSERT_NE(models::testing::saveThroughDaemon(client, served.stage_dir() + "/staged", "more.txt", "more", why), 0u) << why;
  ASSERT_TRUE(beatUntilListed());
  EXPECT_EQ(view->browser().page().items.size(), 3u);
  EXPECT_GT(heard["browser.page"], 0);
  EXPECT_GT(heard["shell.page"], 0);
  ASSERT_TRUE(defaults.set("driveColour." + served.drive_id(), std::string("cobalt")).ok());
  ASSERT_TRUE(beatUntilListed());
  EXPECT_GT(heard["shell.inputs"], 0);
  view->disappeared();
}

TEST_F(RootViewFlow, TheShellHearsWhetherTheBrowserIsOnlineAndHowADriveNotMountedIsDrawn) {
  desktop::NetworkPathWatcher watcher;
  network = &watcher;
  mounting::Drives drives(drivesServices());
  PollsSettled settled;
  ASSERT_TRUE(mounting::testing::pollAndSettle(drives, *clock)) << served.log();
  auto view = makeView(drives);
  EXPECT_EQ(view->shell()->browserOffline(), !watcher.path().satisfied) << "from the start";
  const struct {
    bool satisfied;
    bool offline;
  } cases[] = {{false, true}, {true, false}, {true, false}, {false, true}};
  for (const auto& c : cases) {
    emit watcher.changed(c.satisfied, {});
    EXPECT_EQ(view->shell()->browserOffline(), c.offline) << "path satisfied: " << c.satisfied;
  }
  // The art a drive that is not mounted is drawn with, both appearances, and it is in the program.
  const QVariantMap ghost = view->shell()->driveGhost();
  for (const char* side : {"dark", "light"}) {
    const QString url = ghost.value(QLatin1String(side)).toString();
    ASSERT_TRUE(url.startsWith(QLatin1String("qrc:/"))) << side;
    EXPECT_TRUE(QFile::exists(url.mid(3))) << url.toStdString();
  }
  EXPECT_NE(ghost.value("dark"), ghost.value("light"));
  view->appeared();
  ASSERT_TRUE(listed(*view));
  ASSERT_EQ(view->shell()->drives().size(), 1);
  EXPECT_FALSE(view->shell()->drives().front().toMap().value("mounted").toBool()) << "the share is not mounted";
  view->disappeared();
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

// The versions sheet up on a file while four saves land on it (as through the mount): the next
// drive-list poll sees the drive's change journal move, and the sheet reads its list again, so
// its count and its current version are the drive's, not those it opened with.
TEST_F(RootViewFlow, AnOpenVersionsSheetFollowsSavesToItsFile) {
  DaemonClient client(served.drive_socket(), 30);
  int saves = 0;
  auto save = [&](const std::string& content) {
    ++saves;
    const std::string n = std::to_string(saves);
    return models::testing::saveOverThroughDaemon(client, 0, "clip.mov", "clip.mov.saving-" + n,
                                                  served.stage_dir() + "/staged-" + n, content);
  };
  for (const char* take : {"one", "two!", "three!!"}) ASSERT_EQ(save(take), "") << served.log();
  mounting::Drives drives(drivesServices());
  PollsSettled settled;
  ASSERT_TRUE(mounting::testing::pollAndSettle(drives, *clock)) << served.log();
  auto view = makeView(drives);
  view->appeared();
  ASSERT_TRUE(listed(*view));
  navigator.askVersions({platform::drive_socket_name(served.drive_id()), "/clip.mov"});
  ASSERT_TRUE(spinUntil([&] { return view->sheets()->versions() != nullptr; }));
  VersionsController* sheet = view->sheets()->versions();
  sheet->load();  // as the sheet does when it shows
  ASSERT_TRUE(spinUntil([&] { return sheet->model().phase.kind == VersionsPhase::loaded; }))
      << sheet->model().phase.sentence;
  ASSERT_EQ(sheet->model().versions.size(), 3u);
  // The poll the window's appearance started has ended before the saves.
  ASSERT_TRUE(spinUntil([&] { return !drives.asking(); }));

  for (const char* take : {"four", "five!", "six!!", "seven!!!"}) ASSERT_EQ(save(take), "") << served.log();
  ASSERT_TRUE(mounting::testing::pollAndSettle(drives, *clock)) << served.log();
  ASSERT_TRUE(spinUntil([&] { return sheet->model().versions.size() == 7u; }))
      << sheet->model().versions.size() << " versions shown";
  ASSERT_TRUE(sheet->model().current());
  EXPECT_EQ(sheet->model().current()->size, 8u);
  EXPECT_EQ(sheet->earlierRows()->count(), 6);
  EXPECT_EQ(sheet->model().phase.kind, VersionsPhase::loaded);
  view->sheets()->close();
  view->disappeared();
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

TEST_F(RootViewFlow, ThePlacesReadTheShownDriveAndAskTheWindow) {
  DaemonClient client(served.drive_socket(), 30);
  std::string why;
  const uint64_t notes = models::testing::saveThroughDaemon(client, served.stage_dir() + "/staged", "notes.txt", "lines", why);
  ASSERT_NE(notes, 0u) << why << served.log();
  Bytes body;
  wire::put_u64(body, notes);
  ASSERT_TRUE(client.request(DaemonOp::del, body).ok()) << served.log();
  mounting::Drives drives(drivesServices());
  PollsSettled settled;
  ASSERT_TRUE(mounting::testing::pollAndSettle(drives, *clock)) << served.log();
  auto view = makeView(drives);
  view->appeared();
  ASSERT_TRUE(listed(*view)) << served.log();

  // The Trash place: the shown drive's page over the window's model of that drive's socket.
  WindowPlaces* places = view->places();
  EXPECT_EQ(places->trash(), nullptr) << "no trash page while browsing";
  view->state()->setRoute("trash");
  ASSERT_TRUE(spinUntil([&] { return places->trash() && places->trash()->trash().rows().size() == 1; }))
      << served.log();
  EXPECT_EQ(places->trash()->trash().rows()[0].value<TrashRowValue>().name(), "notes.txt");
  EXPECT_EQ(places->trashDrive().value("name").toString(), "Work");
  EXPECT_EQ(places->trash()->trash().count(), QString::number(view->shell()->trashCount()));

  view->state()->setRoute("links");
  EXPECT_EQ(places->trash(), nullptr);
  EXPECT_EQ(places->links().value("drive").toString(), "Work");
  EXPECT_EQ(places->driveID().toString().toStdString(), served.drive_id());

  // What the place pages ask lands in the window.
  places->openDrive(QString::fromStdString(served.drive_id()), "access");
  EXPECT_EQ(view->state()->route(), "drive");
  EXPECT_EQ(navigator.driveTab(), DriveTab::access);
  places->showMeAround();
  EXPECT_EQ(view->tourIndex(), 0);
  places->backToFiles();
  EXPECT_EQ(view->state()->route(), "");
  places->newDrive();
  EXPECT_TRUE(view->creating());
  EXPECT_FALSE(places->takeOverOffered()) << "the application hands the window no take-over";
  ASSERT_TRUE(listed(*view));
  view->disappeared();
}

// A person shown from a drive's Access tab: the window leaves the drive place for the team place,
// People tab whatever tab it showed last, with that person's card open.
TEST_F(RootViewFlow, APersonShownFromADrivePageOpensTheirCardOnTheTeam) {
  mounting::Drives drives(drivesServices());
  PollsSettled settled;
  ASSERT_TRUE(mounting::testing::pollAndSettle(drives, *clock)) << served.log();
  auto view = makeView(drives, nullptr, true);
  view->appeared();
  ASSERT_TRUE(listed(*view)) << served.log();
  LiveTeam* team = view->placesLive()->service().liveTeam();
  ASSERT_NE(team, nullptr);
  navigator.setTeam(TeamTab::plan);
  view->places()->openDrive(QString::fromStdString(served.drive_id()), "access");
  ASSERT_EQ(view->state()->route(), "drive");

  view->places()->openPerson("id_ana");
  ASSERT_TRUE(spinUntil([&] { return !navigator.asked(); }));
  EXPECT_EQ(view->state()->route(), "team");
  EXPECT_EQ(view->places()->teamTab(), "people");
  EXPECT_EQ(navigator.person(), "id_ana");
  EXPECT_EQ(team->team().selected, "id_ana");
  ASSERT_TRUE(listed(*view));
  view->disappeared();
}

// The window's appearing asks the feed when a check is due, as the tray's opening does: once, and
// not again within the 900 s.
TEST_F(RootViewFlow, AppearingAsksTheUpdateFeedWhenACheckIsDue) {
  mounting::Drives drives(drivesServices());
  PollsSettled settled;
  auto feed = std::make_shared<updates::testing::FakeUpdateSourceState>();
  auto updateClock = std::make_shared<updates::testing::ManualUpdateClock>();
  updates::UpdateControllerServices services;
  services.clock = updateClock;
  services.source = std::make_unique<updates::testing::FakeUpdateSource>(feed);
  updates::UpdateController updates(std::move(services));
  auto view = makeView(drives, &updates);
  view->appeared();
  EXPECT_EQ(feed->checks.size(), 1u);
  feed->checks.front()(Err(updates::UpdateError{updates::kUpdaterDomain, updates::kNothingNewer, "none", nullptr}));
  view->disappeared();
  updateClock->advance(60'000);
  view->appeared();
  EXPECT_EQ(feed->checks.size(), 1u);
  view->disappeared();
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
  // A folder made in the served drive through its own socket (0: its root); 0 when it fails.
  uint64_t folder(uint64_t parent, const std::string& name) {
    auto made = models::testing::makeFolderThroughDaemon(DaemonClient(served.drive_socket(), 30), parent, name);
    return made.ok() ? *made : 0;
  }
  // A file saved into a folder of the served drive; 0 when it fails.
  uint64_t save(uint64_t parent, const std::string& name, const std::string& content) {
    auto saved = models::testing::saveIntoThroughDaemon(DaemonClient(served.drive_socket(), 30), parent, name,
                                                        served.stage_dir() + "/staged-" + name, content);
    return saved.ok() ? *saved : 0;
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

// The served drive's share "mounted" by the scripted tools at its mount point, a local folder the
// test makes and takes away.
class ShareActions : public TwoDrives {
 protected:
  void SetUp() override {
    TwoDrives::SetUp();
    if (HasFatalFailure()) return;
    point = mountRoot() + "/" + served.drive_id();
    std::filesystem::create_directories(point + "/Projects/Raw");
    projects = folder(0, "Projects");
    ASSERT_NE(projects, 0u) << served.log();
    ASSERT_NE(folder(projects, "Raw"), 0u) << served.log();
    drives = std::make_unique<mounting::Drives>(drivesServices());
    ASSERT_TRUE(mounting::testing::pollAndSettle(*drives, *clock)) << served.log();
    view = makeView(*drives);
    view->appeared();
    ASSERT_TRUE(listed(*view));
    view->shell()->openDrive(QString::fromStdString(served.drive_id()));
    ASSERT_TRUE(listed(*view));
  }
  void TearDown() override {
    if (view) view->disappeared();
    mounting::backgroundPool().waitForDone();
    QCoreApplication::processEvents();
    view.reset();
    drives.reset();
    std::error_code ignored;
    std::filesystem::remove_all(point, ignored);
  }
  mounting::DriveMount& served_mount() {
    for (mounting::DriveMount* m : drives->mounts())
      if (m->id() == served.drive_id()) return *m;
    throw std::logic_error("the served drive is listed");
  }
  void mountShare() {
    view->actions().mount(served.drive_id());
    ASSERT_TRUE(spinUntil([&] { return served_mount().smb().mounted(); }));
  }
  std::optional<MWItem> item(const std::string& name) {
    for (const MWItem& i : view->browser().page().items)
      if (i.name == name) return i;
    return std::nullopt;
  }
  void openProjects() {
    auto p = item("Projects");
    ASSERT_TRUE(p);
    view->actions().openFolder(*p);
    ASSERT_TRUE(listed(*view));
  }
  std::string source(const std::string& name, const std::string& content) {
    const std::string path = home.path() + "/" + name;
    EXPECT_TRUE(platform::replace_file(path, content));
    return path;
  }
  std::string note() { return view->browser().noteText().toStdString(); }
  bool noCopyRuns() { return spinUntil([&] { return view->browser().running() == 0; }); }

  std::string point;
  uint64_t projects = 0;
  std::unique_ptr<mounting::Drives> drives;
  std::unique_ptr<MainWindowView> view;
};

TEST_F(ShareActions, CopiesInWhereTheDropLandsSayingWhatGoesWhere) {
  mountShare();
  openProjects();
  const struct {
    std::vector<std::string> names;
    const char* target;  // a folder row of the shown folder, or the folder itself
    std::string note;
    std::string lands;
  } cases[] = {
      {{"report.pdf"}, nullptr, "Copying report.pdf into Projects\u2026", "/Projects"},
      {{"a.mov", "b.mov", "c.mov"}, "Raw", "Copying 3 items into Raw\u2026", "/Projects/Raw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    FilePaths sources;
    for (const std::string& n : c.names) sources.push_back(source(n, "bytes of " + n));
    std::optional<MWItem> target;
    if (c.target) target = item(c.target);
    view->actions().copyIn(sources, target);
    EXPECT_EQ(note(), c.note) << "said at once, the share being there";
    ASSERT_TRUE(spinUntil([&] { return note() != c.note && view->browser().running() == 0; }));
    for (const std::string& n : c.names)
      EXPECT_EQ(platform::read_file(point + c.lands + "/" + n).value_or(""), "bytes of " + n);
  }
  // Nothing to copy, or no drive shown: nothing happens and nothing is said.
  view->browser().showNote("as it was");
  view->actions().copyIn({}, std::nullopt);
  EXPECT_EQ(note(), "as it was");
}

TEST_F(ShareActions, AnUnmountedShareIsMountedFirstWithoutAQuestion) {
  safeguards.refuse("an old refusal");
  openProjects();
  const std::string from = source("report.pdf", "%PDF-1.4\n");
  view->actions().copyIn({from}, std::nullopt);
  EXPECT_EQ(log.matching("mount: tier 0, no prompt").size(), 1u);
  EXPECT_EQ(safeguards.refusal(), "") << "the old refusal goes";
  EXPECT_NE(note(), "Copying report.pdf into Projects\u2026") << "nothing said until the share is there";
  ASSERT_TRUE(spinUntil([&] { return platform::read_file(point + "/Projects/report.pdf").ok(); }));
  EXPECT_TRUE(served_mount().smb().mounted());
  ASSERT_TRUE(noCopyRuns());
}

TEST_F(ShareActions, AShareThatDoesNotMountSaysSoAndCopiesNothing) {
  mount_answer = failing("Permission denied", 13);
  openProjects();
  const std::string from = source("report.pdf", "%PDF-1.4\n");
  view->actions().copyIn({from}, std::nullopt);
  ASSERT_TRUE(spinUntil([&] { return note().find("didn\u2019t mount") != std::string::npos; }));
  const std::string failure = served_mount().smb().failure().failure.value_or("");
  ASSERT_FALSE(failure.empty());
  EXPECT_EQ(note(), "Work didn\u2019t mount, so it can\u2019t open yet. " + failure);
  EXPECT_FALSE(std::filesystem::exists(point + "/Projects/report.pdf"));
}

TEST_F(ShareActions, TheOpenPanelAsksWithTheShownFolderAndACancelCopiesNothing) {
  mountShare();
  openProjects();
  int asked = 0;
  QObject::connect(view.get(), &MainWindowView::chooseCopyAsked, [&] { ++asked; });
  view->actions().chooseCopy();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(view->chooseCopyTitle(), "Choose what to copy into Projects.");
  view->browser().showNote("as it was");
  view->chooseCopyCancelled();
  view->copyChosen({});
  EXPECT_EQ(note(), "as it was");
  EXPECT_EQ(view->chooseCopyTitle(), "");

  view->actions().chooseCopy();
  view->copyChosen({QUrl::fromLocalFile(QString::fromStdString(source("chosen.txt", "chosen")))});
  ASSERT_TRUE(spinUntil([&] { return platform::read_file(point + "/Projects/chosen.txt").ok(); }));
  ASSERT_TRUE(noCopyRuns());
}

TEST_F(ShareActions, TheFolderChooserAsksWithTheShownFolderAndCopiesTheFolderWhole) {
  mountShare();
  openProjects();
  int files = 0;
  int folders = 0;
  QObject::connect(view.get(), &MainWindowView::chooseCopyAsked, [&] { ++files; });
  QObject::connect(view.get(), &MainWindowView::chooseCopyFolderAsked, [&] { ++folders; });
  view->actions().chooseCopyFolder();
  EXPECT_EQ(folders, 1);
  EXPECT_EQ(files, 0) << "the file chooser stays closed";
  EXPECT_EQ(view->chooseCopyTitle(), "Choose what to copy into Projects.");
  view->chooseCopyCancelled();
  EXPECT_EQ(view->chooseCopyTitle(), "");

  const std::string takes = home.path() + "/Takes";
  std::filesystem::create_directories(takes + "/Day 1");
  ASSERT_TRUE(platform::replace_file(takes + "/Day 1/take.mov", "a take"));
  view->actions().chooseCopyFolder();
  view->copyChosen({QUrl::fromLocalFile(QString::fromStdString(takes))});
  EXPECT_EQ(note(), "Copying Takes into Projects\u2026");
  ASSERT_TRUE(spinUntil([&] { return platform::read_file(point + "/Projects/Takes/Day 1/take.mov").ok(); }));
  EXPECT_EQ(platform::read_file(point + "/Projects/Takes/Day 1/take.mov").value_or(""), "a take");
  ASSERT_TRUE(noCopyRuns());
}

TEST_F(ShareActions, TheFileManagerIsHandedWhatIsThereAndARefusalBecomesTheNote) {
  mountShare();
  // The shown folder, at the drive's root: the root itself is shown.
  view->actions().reveal(std::nullopt);
  ASSERT_EQ(handedOver.size(), 1u);
  EXPECT_EQ(handedOver.back(), point);
  // An item not on this device any more: its name on the left, the drive's on the right.
  std::filesystem::remove_all(point);
  view->actions().reveal(std::nullopt);
  EXPECT_EQ(note(), "Work isn\u2019t in Work on this device any more, so Files can\u2019t show it.");
  auto p = item("Projects");
  ASSERT_TRUE(p);
  view->actions().openFile(*p);
  EXPECT_EQ(note(), "Projects isn\u2019t in Work on this device any more, so it can\u2019t open.");
  EXPECT_EQ(handedOver.size(), 1u);
}

TEST_F(ShareActions, RevealingADriveKeepsOrMovesTheWindowAndDropsALateNote) {
  mountShare();
  const std::string other = drives->mounts()[0]->id() == served.drive_id() ? drives->mounts()[1]->id()
                                                                            : drives->mounts()[0]->id();
  // Mounted: shown at once, the window stays where it is.
  view->actions().openDrive(other);
  view->actions().revealDrive(served.drive_id());
  EXPECT_EQ(view->browser().driveID(), other);
  ASSERT_EQ(handedOver.size(), 1u);
  EXPECT_EQ(handedOver.back(), point);

  // Not mounted: the window goes to it and mounts it; the failure is said there, unless the window
  // has moved on by then. (The scripted server has no share for the other drive: it does not mount.)
  view->actions().openDrive(served.drive_id());
  view->state()->setRoute("settings");
  view->actions().revealDrive(other);
  EXPECT_EQ(view->browser().driveID(), other);
  EXPECT_EQ(view->state()->navigation().route, MWRoute{});
  view->actions().openDrive(served.drive_id());
  mounting::SmbMount& smb = (drives->mounts()[0]->id() == other ? drives->mounts()[0] : drives->mounts()[1])->smb();
  ASSERT_TRUE(spinUntil([&] { return !smb.working() && !smb.status().empty(); }));
  ASSERT_TRUE(listed(*view));
  EXPECT_EQ(note().find("didn\u2019t mount"), std::string::npos) << "the late note of the other drive is dropped";
  // Staying on it, the same failure is said.
  view->actions().revealDrive(other);
  ASSERT_TRUE(spinUntil([&] { return note().find("didn\u2019t mount") != std::string::npos; }));
  EXPECT_EQ(view->browser().driveID(), other);
}

TEST_F(ShareActions, OpeningAFolderFromAColumnCutsTheTrailToThatColumn) {
  const uint64_t other = folder(projects, "Other");
  ASSERT_NE(other, 0u);
  ASSERT_NE(save(projects, "notes.txt", "notes"), 0u);
  openProjects();
  const uint64_t before = view->browser().generation();
  view->actions().openFolder(*item("notes.txt"));
  EXPECT_EQ(view->browser().generation(), before) << "a file is not a folder to open";
  view->actions().openFolder(*item("Raw"));
  ASSERT_TRUE(listed(*view));
  view->actions().pickView(MWView::columns);
  ASSERT_TRUE(spinUntil([&] {
    return view->browser().running() == 0 && !view->browser().page().columns.empty() &&
           !view->browser().page().columns.front().items.empty();
  }));
  std::optional<MWItem> inColumn;
  for (const MWColumn& c : view->browser().page().columns)
    for (const MWItem& i : c.items)
      if (i.name == "Other") inColumn = i;
  ASSERT_TRUE(inColumn) << "the Projects column lists Other beside Raw";
  view->actions().openFolder(*inColumn);
  ASSERT_TRUE(listed(*view));
  EXPECT_EQ(view->browser().page().trail, (std::vector<MWCrumb>{{projects, "Projects"}, {other, "Other"}}));
  view->actions().pickView(MWView::list);
}

// The column view opened and left again and again while the drive's share mounts, goes from under
// the program and fails to mount: each round a column model is fed the window's page and actions
// as the folder area feeds it (one made each time the columns state is entered), picks Deep,
// Level 1 and Level 2 and a file in Level 2 through its columns, and is left at a different step
// each round, before or after the folder area that fed it, while the share's change and the
// listings land; now and then the folder is shown as a mosaic, whose shapes are asked for, and
// left as well. A bounded number of rounds; under ASan a pointer kept past its object ends the
// run at once.
TEST_F(ShareActions, ColumnsOpenedAndLeftWhileTheShareMountsAndGoes) {
  const uint64_t deep = folder(0, "Deep");
  const uint64_t level1 = folder(deep, "Level 1");
  const uint64_t level2 = folder(level1, "Level 2");
  ASSERT_NE(level2, 0u) << served.log();
  ASSERT_NE(save(level2, "still.jpg", "jpeg"), 0u) << served.log();
  std::filesystem::create_directories(point + "/Deep/Level 1/Level 2");
  view->actions().pickView(MWView::columns);
  ASSERT_TRUE(listed(*view));

  // Picks the item of that id where the model shows it; false when no column shows it.
  const auto pickIn = [](ColumnBrowserModel& columns, uint64_t id) {
    const std::optional<int> c = columnHolding(columns.page(), id);
    if (!c) return false;
    for (const MWItem& item : shownColumnItems(columns.page(), static_cast<size_t>(*c))) {
      if (item.id != id) continue;
      columns.pick(MWItemValue(item), *c);
      return true;
    }
    return false;
  };
  const auto shareGoes = [&] {
    {
      std::lock_guard hold(lock);
      ScriptedSurroundings::listed.clear();
    }
    served_mount().smb().refreshState();
  };
  const std::vector<uint64_t> walk = {deep, level1, level2};
  constexpr int kRounds = 24;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    view->actions().openCrumb(-1);
    view->actions().pickView(MWView::columns);
    ASSERT_TRUE(listed(*view));
    // The share's change starts with the round and lands while the columns are worked.
    switch (round % 4) {
      case 0:
      case 2:
        view->actions().mount(served.drive_id());
        break;
      case 1:
        shareGoes();
        break;
      case 3: {
        std::lock_guard hold(lock);
        mount_answers.push_back(failing("mount error(113): No route to host"));
      }
        view->actions().mount(served.drive_id());
        break;
    }
    auto values = std::make_unique<FolderStateValues>();
    values->setShell(view->shell());
    values->setPreviews(view->previews());
    auto columns = std::make_unique<ColumnBrowserModel>();
    values->feedColumns(columns.get());
    // Left after this many of the walk's steps: at once, partway, or at its end with the file
    // picked.
    const size_t steps = static_cast<size_t>(round) % (walk.size() + 2);
    for (size_t step = 0; step < walk.size() + 1 && step < steps; ++step) {
      if (step < walk.size()) {
        ASSERT_TRUE(pickIn(*columns, walk[step])) << "step " << step;
        // Every other round leaves while its last listing runs; the others wait for it.
        if (round % 2 == 0 || step + 1 < steps) {
          ASSERT_TRUE(listed(*view));
        }
      } else {
        ASSERT_TRUE(listed(*view));
        for (const MWItem& item : columns->page().items)
          if (item.name == "still.jpg") columns->pick(MWItemValue(item), static_cast<int>(walk.size()));
      }
    }
    // Now and then the walk's end is shown as a mosaic too, its shapes asked for, and left.
    if (round % 5 == 4) {
      view->actions().pickView(MWView::mosaic);
      columns.reset();
    }
    if (round % 3 == 0) values.reset();
    columns.reset();
    values.reset();
    ASSERT_TRUE(listed(*view));
    ASSERT_TRUE(spinUntil([&] { return !served_mount().smb().working(); }));
    if (steps >= walk.size() + 1) {
      EXPECT_EQ(view->browser().page().trail,
                (std::vector<MWCrumb>{{deep, "Deep"}, {level1, "Level 1"}, {level2, "Level 2"}}));
    }
  }
  // The share ends mounted or not as the last round left it; the columns still walk it.
  shareGoes();
  view->actions().pickView(MWView::list);
  ASSERT_TRUE(listed(*view));
}

TEST_F(ShareActions, TheSheetsAreAboutWhatTheyWereAskedFor) {
  ASSERT_NE(save(projects, "clip.mov", "frames"), 0u);
  openProjects();
  view->actions().versions(*item("clip.mov"));
  ASSERT_TRUE(view->sheets()->sheet());
  const auto* versions = std::get_if<LiveSheet::Versions>(&view->sheets()->sheet()->sheet);
  ASSERT_TRUE(versions);
  EXPECT_EQ(versions->subject.path, "/Projects/clip.mov");
  EXPECT_EQ(versions->subject.drive, "Work");
  EXPECT_EQ(versions->subject.driveID, served.drive_id());

  view->actions().openFolder(*item("Raw"));
  ASSERT_TRUE(listed(*view));
  view->actions().share(std::nullopt);
  const auto* share = std::get_if<LiveSheet::Share>(&view->sheets()->sheet()->sheet);
  ASSERT_TRUE(share);
  EXPECT_EQ(share->subject.name, "Raw");
  EXPECT_EQ(share->subject.detail, "Work, Empty");

  view->state()->setRoute("settings");
  view->actions().invite();
  EXPECT_TRUE(std::holds_alternative<LiveSheet::Invite>(view->sheets()->sheet()->sheet));
  EXPECT_EQ(view->state()->navigation().route, MWRoute{MWPlace::team});
  view->sheets()->close();
  EXPECT_FALSE(view->sheets()->sheet());
}

TEST_F(ShareActions, TheMountKeyShowsTheShareWorkingTheMomentItStartsAndEnds) {
  // What the window draws each time the share's busy flag turns, with no beat ticking: the page's
  // unmounted bar (its spinner) and the drive's row in the rail.
  struct Seen {
    bool working;
    bool pageWorking;
    bool rowWorking;
    bool pageMounted;
  };
  std::vector<Seen> seen;
  mounting::SmbMount& smb = served_mount().smb();
  QObject::connect(&smb, &mounting::SmbMount::workingChanged, view.get(), [&] {
    const MWPage& page = view->shell()->pageValue();
    bool row = false;
    for (const QVariant& d : view->shell()->drives()) {
      const QVariantMap fields = d.toMap();
      if (fields.value("id").toString().toStdString() == served.drive_id()) row = fields.value("working").toBool();
    }
    seen.push_back({smb.working(), page.drive && page.drive->working, row, page.drive && page.drive->mounted});
  });
  view->shell()->mount(QString::fromStdString(served.drive_id()));
  ASSERT_TRUE(spinUntil([&] { return smb.mounted() && !smb.working(); }));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].working && seen[0].pageWorking && seen[0].rowWorking) << "the spinner shows as the mount starts";
  EXPECT_FALSE(seen[0].pageMounted);
  EXPECT_FALSE(seen[1].working || seen[1].pageWorking || seen[1].rowWorking) << "and goes as it ends";
  EXPECT_TRUE(seen[1].pageMounted) << "the bar gives way to the mounted drive at once";
}

TEST_F(ShareActions, ADrivesRowShowsOnlyAFailureMetWhileNotMounted) {
  // A failure met while the share was mounted is not the row's to show.
  const struct {
    const char* failure;  // none: no failure kept
    bool whileMounted;
    const char* shown;
  } cases[] = {{"Mount failed: Permission denied", false, "Mount failed: Permission denied"},
               {"Mount failed: Permission denied", true, nullptr},
               {nullptr, false, nullptr}};
  for (const auto& c : cases) {
    mounting::MountFailureMemo memo;
    if (c.failure) memo.failure = c.failure;
    memo.whileMounted = c.whileMounted;
    served_mount().smb().setFailure(memo);
    const std::optional<std::string> shown = view->rowOf(served_mount()).mountFailure;
    EXPECT_EQ(shown.value_or("(none)"), c.shown ? c.shown : "(none)");
  }
}

}  // namespace
}  // namespace pelk::app::views
