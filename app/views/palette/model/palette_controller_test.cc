// The palette's controller over three drives of the built daemon, each searched through its own
// socket: sections come in the drive list's order, typing within the wait sends nothing for the
// earlier text, an emptied query shows the recent places and drops late answers, and a hit of a
// drive that is not mounted mounts the drive its id names, then reaches the file manager. The
// clock is the test's, so the waits move only when the test says.
#include "app/views/palette/model/palette_controller.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <filesystem>

#include "app/account/testing/keyed_daemon.h"
#include "app/spine/daemon/testing/recording_requester.h"
#include "app/spine/daemon/wire_text.h"
#include "app/spine/mounting/testing/watch_fixture.h"
#include "app/spine/tokens/safeguards.h"
#include "app/models/recent_place.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace pelk::app::views {
namespace {

namespace fs = std::filesystem;
using account::testing::KeyedDaemon;
using mounting::testing::spinUntil;

Bytes u64(uint64_t v) {
  Bytes out(8);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
  return out;
}

// A client that records what it sent, over the drive's real socket.
struct Recorded : DaemonRequesting {
  explicit Recorded(std::string socket) : client(std::move(socket), 30), record(client) {}
  Result<Bytes, DaemonError> request(DaemonOp op, BodyView payload) const override { return record.request(op, payload); }
  DaemonClient client;
  testing::RecordingRequester record;
};

class Palette : public ::testing::Test, public mounting::testing::ScriptedSurroundings {
 protected:
  void SetUp() override {
    for (const char* folder : {"one", "two", "three"}) daemon.addBareDrive(folder);
    auto started = daemon.start();
    ASSERT_TRUE(started.ok()) << started.error() << daemon.log();
    ASSERT_TRUE(daemon.serves(3)) << daemon.log();
    // Drives one and three share a name; drive two's name is its own.
    const char* names[] = {"Studio", "Archive", "Studio"};
    int i = 0;
    for (const char* folder : {"one", "two", "three"}) {
      const std::string id = daemon.driveID(folder);
      ASSERT_FALSE(id.empty());
      auto* m = new mounting::DriveMount(app::DriveInfo{id, names[i++], {}, {}, {}, {}},
                                         mounting::DriveServices(services()), &owner);
      mounts.push_back(m);
    }
    container = fs::path(daemon.driveSocket(mounts[0]->id())).parent_path().string();
  }
  void TearDown() override { daemon.kill(); }

  const DaemonRequesting& drive(int i) {
    if (!plain[i]) plain[i] = std::make_unique<DaemonClient>(daemon.driveSocket(mounts[i]->id()), 30);
    return *plain[i];
  }
  uint64_t make(int i, uint64_t parent, bool folder, const std::string& name) {
    Bytes body = u64(parent);
    body.push_back(folder ? 1 : 0);
    appendWireString(name, body);
    auto r = drive(i).request(DaemonOp::create, body);
    EXPECT_TRUE(r.ok()) << daemon.log();
    return r.ok() && r->size() >= 8 ? readWireU64(*r, 0) : 0;
  }

  PaletteServices paletteServices(bool withSafeguards = true) {
    PaletteServices s;
    s.mounts = [this] { return mounts; };
    if (withSafeguards) s.safeguards = &safeguards;
    s.container = container;
    s.clientOn = [this](const std::string& socket) -> std::shared_ptr<const DaemonRequesting> {
      auto r = std::make_shared<Recorded>(socket);
      std::lock_guard hold(sentLock);
      clients.push_back(r);
      return r;
    };
    s.recentsFile = home.path() + "/recent-places.json";
    s.files = std::make_shared<const desktop::FileManager>(QDBusConnection(QStringLiteral("none")),
                                                           [this](const std::string& t) { shown.push_back(t); });
    s.clock = clock;
    s.now = [] { return 1000.0; };
    s.mount = [this](mounting::SmbMount& smb, std::function<void(int32_t)> done) {
      mountedIDs.push_back(smb.driveID());
      if (mountFails) return done(61);
      const std::string at = mountRoot() + "/" + smb.driveID();
      fs::create_directories(at + "/Renders");
      (void)platform::replace_file(at + "/Renders/shot.exr", "EXR");
      {
        std::lock_guard hold(lock);
        listed.push_back(at);
      }
      done(0);
    };
    return s;
  }

  // Types `text` and lets the wait pass; true once the search has landed.
  bool search(PaletteController& palette, const std::string& text) {
    palette.setQuery(text);
    clock->advance(PaletteController::kWaitMs);
    return spinUntil([&] { return !palette.content().searching; });
  }
  std::vector<std::string> searchedFor() {
    std::vector<std::string> out;
    std::lock_guard hold(sentLock);
    for (const auto& c : clients)
      for (const auto& s : c->record.sent(DaemonOp::search, false))
        out.push_back(std::string(s.body.begin() + 26, s.body.end()));
    return out;
  }

  KeyedDaemon daemon{PELKOS_DAEMON_PATH};
  QObject owner;
  std::vector<mounting::DriveMount*> mounts;
  std::string container;
  std::unique_ptr<DaemonClient> plain[3];
  spine::Safeguards safeguards;
  std::mutex sentLock;
  std::vector<std::shared_ptr<Recorded>> clients;
  std::vector<std::string> shown;
  std::vector<std::string> mountedIDs;
  bool mountFails = false;
};

TEST_F(Palette, HitsComeByDriveInTheListsOrderWithTheirFolders) {
  const uint64_t renders = make(2, 0, true, "Renders");
  make(2, renders, false, "shot-final.exr");
  make(0, 0, true, "shots");
  make(1, 0, false, "shot list.txt");
  PaletteController palette(paletteServices());
  ASSERT_TRUE(search(palette, "  shot\n"));

  const auto& c = palette.content();
  ASSERT_EQ(c.sections.size(), 3u);
  EXPECT_EQ(c.sections[0].title, "Studio");
  EXPECT_EQ(c.sections[1].title, "Archive");
  EXPECT_EQ(c.sections[2].title, "Studio");
  const PaletteItem& folder = c.sections[0].items.at(0);
  EXPECT_EQ(folder.detail, "Folder on Studio");
  EXPECT_TRUE(folder.isFolder);
  EXPECT_FALSE(folder.badge.has_value());
  const PaletteItem& deep = c.sections[2].items.at(0);
  EXPECT_EQ(deep.id.substr(0, deep.id.find('/')), mounts[2]->socketName());
  EXPECT_EQ(deep.inside, (std::vector<std::string>{"Renders", "shot-final.exr"}));
  EXPECT_FALSE(deep.path.has_value()) << "the drive is not mounted";
  EXPECT_EQ(deep.detail.substr(0, 9), "Renders, ");
  EXPECT_FALSE(c.nothing);
  EXPECT_FALSE(c.note.has_value());
  EXPECT_EQ(searchedFor(), (std::vector<std::string>(3, "shot"))) << "the trimmed text, once a drive";
}

TEST_F(Palette, TypingWithinTheWaitSendsNothingForTheEarlierText) {
  make(0, 0, false, "plate.dpx");
  PaletteController palette(paletteServices());
  palette.setQuery("pl");
  clock->advance(PaletteController::kWaitMs - 20);
  palette.setQuery("plate");
  clock->advance(PaletteController::kWaitMs - 1);
  EXPECT_TRUE(searchedFor().empty());
  clock->advance(1);
  ASSERT_TRUE(spinUntil([&] { return !palette.content().searching; }));
  EXPECT_EQ(searchedFor(), (std::vector<std::string>(3, "plate")));
  ASSERT_EQ(palette.content().sections.size(), 1u);
  EXPECT_EQ(palette.content().sections[0].items[0].name, "plate.dpx");
}

TEST_F(Palette, NothingFoundAndAnEmptiedQuery) {
  PaletteController palette(paletteServices());
  ASSERT_TRUE(search(palette, "nowhere"));
  EXPECT_TRUE(palette.content().nothing);
  EXPECT_TRUE(palette.content().sections.empty());
  EXPECT_FALSE(palette.content().note.has_value());

  // Emptied while a search runs: the recent places show, and the late answers are dropped.
  palette.setQuery("again");
  clock->advance(PaletteController::kWaitMs);
  palette.setQuery(" \n");
  ASSERT_TRUE(spinUntil([&] { return mounting::backgroundPool().activeThreadCount() == 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(palette.content().note,
            "Type a name to search every drive on this device. Folders you open land here.");
  EXPECT_FALSE(palette.content().searching);
  EXPECT_FALSE(palette.searchRunning());
}

TEST_F(Palette, AHitOfAnUnmountedDriveMountsTheDriveItsIdNames) {
  // The same name on the first and the third drive: only the third holds the hit.
  const uint64_t renders = make(2, 0, true, "Renders");
  make(2, renders, false, "shot.exr");
  desktop::testing::LogCapture log;
  PaletteController palette(paletteServices());
  palette.show();
  ASSERT_TRUE(search(palette, "shot.exr"));
  ASSERT_EQ(palette.content().sections.size(), 1u);
  palette.openRow(0);
  EXPECT_EQ(mountedIDs, (std::vector<std::string>{mounts[2]->id()}));
  const std::string at = mountRoot() + "/" + mounts[2]->id();
  EXPECT_EQ(shown, (std::vector<std::string>{at + "/Renders"})) << "without the bus, the item's folder opens";
  EXPECT_FALSE(palette.presented());
  EXPECT_EQ(log.matching("mount: tier 0, no prompt").size(), 1u);
  const auto recents = RecentPlace::load(home.path() + "/recent-places.json");
  ASSERT_EQ(recents.size(), 1u);
  EXPECT_EQ(recents[0].path, at + "/Renders/shot.exr");
  EXPECT_FALSE(recents[0].isFolder);
}

TEST_F(Palette, WaysAResultDoesNotOpen) {
  struct Case {
    const char* what;
    bool safeguards;
    bool mountFails;
    std::optional<std::string> path;
    std::string note;
  };
  const std::string gone = mountRoot() + "/gone/plate.dpx";
  const Case cases[] = {
      {"moved away", true, false, gone, "Can\u2019t find plate.dpx in Studio right now. It may have moved."},
      {"no safeguards", false, false, std::nullopt,
       "plate.dpx is on Studio, which isn\u2019t mounted. Mount it from the top bar to open this."},
      {"the mount fails", true, true, std::nullopt,
       "Studio didn\u2019t mount, so it can\u2019t open yet. Press Mount to try again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mountFails = c.mountFails;
    PaletteController palette(paletteServices(c.safeguards));
    palette.show();
    PaletteItem item{mounts[0]->socketName() + "/9", "plate.dpx", "", false, std::nullopt, "Studio", c.path,
                     std::vector<std::string>{"plate.dpx"}};
    palette.open(item);
    EXPECT_EQ(palette.content().note, c.note);
    EXPECT_TRUE(palette.presented()) << "the palette stays open";
    EXPECT_TRUE(shown.empty());
  }
}

TEST_F(Palette, ShowHideAndTheExitFallback) {
  PaletteController palette(paletteServices());
  palette.show();
  EXPECT_TRUE(palette.presented());
  palette.setQuery("x");
  palette.hide();
  EXPECT_FALSE(palette.presented());
  EXPECT_FALSE(palette.searchRunning()) << "hiding cancels the search";
  // Shown again while leaving: the fallback does nothing and the late exit neither.
  palette.toggle();
  EXPECT_TRUE(palette.presented());
  EXPECT_EQ(palette.query(), "");
  clock->advance(PaletteController::kExitFallbackMs);
  palette.exited();
  EXPECT_TRUE(palette.presented());
  palette.toggle();
  EXPECT_FALSE(palette.presented());
}

TEST_F(Palette, RecentPlacesKeepFiveOfEachInsideMountedDrives) {
  const std::string at = mountRoot() + "/" + mounts[1]->id();
  {
    std::lock_guard hold(lock);
    listed.push_back(at);
  }
  fs::create_directories(at);
  mounts[1]->smb().refreshState();
  ASSERT_TRUE(mounts[1]->smb().mounted());
  const std::string file = home.path() + "/recent-places.json";
  for (int i = 0; i < 7; ++i) {
    fs::create_directories(at + "/Renders/f" + std::to_string(i));
    ASSERT_FALSE(RecentPlace::remember(at + "/Renders/f" + std::to_string(i), true, file, i));
  }
  // A folder at the drive's top: its parent is the mount root's folder of the drive's id.
  fs::create_directories(at + "/Plates");
  ASSERT_FALSE(RecentPlace::remember(at + "/Plates", true, file, 7));
  for (const char* name : {"a.txt", "b.txt"}) {
    (void)platform::replace_file(at + "/" + name, "x");
    ASSERT_FALSE(RecentPlace::remember(at + "/" + name, false, file, 10));
  }
  ASSERT_FALSE(RecentPlace::remember(at, true, file, 11)) << "the root itself is left out";
  PaletteController palette(paletteServices());
  palette.show();
  const auto& c = palette.content();
  ASSERT_EQ(c.sections.size(), 2u);
  EXPECT_EQ(c.sections[0].title, "Recent folders");
  ASSERT_EQ(c.sections[0].items.size(), 5u);
  EXPECT_EQ(c.sections[0].items[0].name, "Plates");
  EXPECT_EQ(c.sections[0].items[0].detail, "Archive, Archive") << "the drive's top folder is named as the drive";
  EXPECT_EQ(c.sections[0].items[1].name, "f6");
  EXPECT_EQ(c.sections[0].items[1].detail, "Archive, Renders");
  EXPECT_EQ(c.sections[1].title, "Recent files");
  ASSERT_EQ(c.sections[1].items.size(), 2u);
  for (const auto& item : c.sections[1].items)
    EXPECT_EQ(item.detail, "Archive, Archive") << item.name << " lies at the drive's top folder";
  EXPECT_FALSE(c.note.has_value());

  mounts[0]->setReach(app::Reach{app::Reach::State::unreachable});
  palette.show();
  EXPECT_EQ(palette.content().note, "You\u2019re offline. Files on this device open. Files in the cloud need internet.");
  EXPECT_EQ(palette.content().sections.size(), 2u);
}

}  // namespace
}  // namespace pelk::app::views
