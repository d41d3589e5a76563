// The file manager's menu and its keep offline and make online only against the built
// pelkos-daemon: the menu's entries from the drive's listings and metadata, at most 256 files asked
// again, and items on a drive served through the shared socket left out; the runs resolve the selection through the drive's listings, send one request a job through the
// drive's own socket, and end in one notice worded from what the daemon answered, including its
// refusal of an item inside a folder kept offline.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/testing/recording_requester.h"
#include "extensions/finder/core/finder_menu.h"
#include "daemon/service/serve/wire/put.h"
#include "extensions/finder/core/finder_sync.h"
#include "extensions/finder/core/pin_run.h"
#include "extensions/finder/core/work_queue.h"
#include "platform/paths.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/eventually.h"

namespace pelk::finder {
namespace {

using smb::adapter::testing::ServedDaemon;

const std::string kTop = "/run/pelk/drive";
const std::string kShared = "/media/elsewhere";

struct Notice {
  std::string identifier, title, body;
};

class ServedPinRun : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = served.start();
    ASSERT_TRUE(started.ok()) << started.error();
    socketFolder = served.drive_socket().substr(0, served.drive_socket().rfind('/'));
    FinderSync::Surroundings s;
    s.now = [this] { return now; };
    s.showBadge = [](const std::string&, const std::string&) {};
    s.later = [](Seconds, std::function<void()>) {};
    s.localSize = [](const std::string&) { return std::optional<uint64_t>(); };
    s.client = [this](const std::string& socket, Seconds limit) -> std::shared_ptr<const app::DaemonRequesting> {
      clients.push_back(std::make_unique<app::DaemonClient>(socket, limit));
      return recorders[socket] = std::make_shared<app::testing::RecordingRequester>(*clients.back());
    };
    s.freeing = [](const std::string& socket) { return app::freeingStatus(socket); };
    s.log = [](bool, const std::string&) {};
    sync = std::make_shared<FinderSync>(std::move(s));
    const std::string socketName = served.drive_socket().substr(socketFolder.size() + 1);
    // The same drive once more where only the shared socket could serve it.
    queue.post([this, socketName] {
      sync->applyMounts({{kTop, {}, socketName, false}, {kShared, {}, "pelkos.sock", true}}, socketFolder);
    });

    auto r = std::make_shared<PinRunSurroundings>();
    r->onWorkQueue = [this](std::function<void()> work) { queue.post(std::move(work)); };
    r->concurrently = [](std::function<void()> work) { std::thread(std::move(work)).detach(); };
    r->after = [](Seconds, std::function<void()>) {};  // the still notices are the host test's
    r->client = [](const std::string& socket, Seconds limit) -> std::shared_ptr<const app::DaemonRequesting> {
      return std::make_shared<app::DaemonClient>(socket, limit);
    };
    r->freeing = [](const std::string& socket) { return app::freeingStatus(socket); };
    r->postNotice = [this](const std::string& id, const std::string& title, const std::string& body) {
      std::lock_guard hold(lock);
      notices.push_back({id, title, body});
    };
    r->newIdentifier = [] { return std::string("RUN"); };
    r->log = [this](bool error, const std::string& line) {
      std::lock_guard hold(lock);
      if (error) errors.push_back(line);
    };
    r->disk = "Home";
    run = r;
  }

  uint64_t make(uint64_t parent, const std::string& name, bool folder) {
    app::DaemonClient drive(served.drive_socket(), 30);
    app::Bytes body;
    wire::put_u64(body, parent);
    wire::put_u8(body, folder ? 1 : 0);
    wire::put_text(body, name);
    auto r = drive.request(app::DaemonOp::create, body);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().description()) << served.log();
    return r.ok() && r->size() >= 8 ? app::readWireU64(*r, 0) : 0;
  }

  // Runs the paths (under the drive's top) and answers the run's one notice.
  Notice runOf(const std::vector<std::string>& names, bool on) {
    std::vector<std::string> paths;
    for (const std::string& n : names) paths.push_back(n.empty() ? kTop : kTop + "/" + n);
    const size_t before = count();
    now += FinderSync::kListingFresh;  // every run reads the drive afresh
    PinRun::start(sync, run, paths, on);
    EXPECT_TRUE(pelk::testing::eventually([&] { return count() > before; })) << served.log();
    queue.drain();
    std::lock_guard hold(lock);
    return notices.back();
  }
  size_t count() {
    std::lock_guard hold(lock);
    return notices.size();
  }

  ServedDaemon served{PELKOS_DAEMON_PATH};
  std::vector<std::unique_ptr<app::DaemonClient>> clients;
  std::map<std::string, std::shared_ptr<app::testing::RecordingRequester>> recorders;  // by socket
  std::string socketFolder;
  Seconds now = 100;
  WorkQueue queue;
  std::shared_ptr<FinderSync> sync;
  std::shared_ptr<const PinRunSurroundings> run;
  std::mutex lock;
  std::vector<Notice> notices;
  std::vector<std::string> errors;
};

TEST_F(ServedPinRun, KeepOfflineThenMakeOnlineOnly) {
  make(0, "a.txt", false);
  make(0, "b.txt", false);
  const uint64_t film = make(0, "Film", true);
  make(film, "clip.mov", false);

  // The drive's own top is in no listing: not found, nothing sent.
  Notice root = runOf({""}, true);
  EXPECT_EQ(root.title, "Not kept offline");
  EXPECT_EQ(root.body, "1 failed");

  Notice files = runOf({"a.txt", "b.txt"}, true);
  EXPECT_EQ(files.identifier, "RUN");
  EXPECT_EQ(files.title, "Kept offline");
  EXPECT_EQ(files.body, "2 files, 0 bytes kept on this device");
  // Only files kept offline already: no job, an empty body.
  Notice again = runOf({"a.txt"}, true);
  EXPECT_EQ(again.title, "Kept offline");
  EXPECT_EQ(again.body, "");

  // The daemon answers readiness questions: the folder is one request.
  Notice folder = runOf({"Film"}, true);
  EXPECT_EQ(folder.title, "Kept offline");
  EXPECT_EQ(folder.body, "\u201CFilm\u201D kept offline, with anything added to it later");

  // A file inside the folder kept offline is refused, and worded as covered, not failed.
  Notice covered = runOf({"Film/clip.mov"}, false);
  EXPECT_EQ(covered.title, "Nothing freed up");  // the file reads as kept offline with its folder
  EXPECT_EQ(covered.body,
            "1 item stays offline because the folder \u201CFilm\u201D is kept offline. Free up space on \u201CFilm\u201D "
            "instead");

  // A kept-offline file with nothing held here: online only, nothing was on this device.
  Notice freed = runOf({"a.txt"}, false);
  EXPECT_EQ(freed.title, "a.txt is online only");
  EXPECT_EQ(freed.body, "Nothing of it was on this device; it stays on the drive");
  std::lock_guard hold(lock);
  for (const std::string& e : errors)
    EXPECT_TRUE(e.find("not found on a mounted drive") != std::string::npos ||
                e.find("free-up of clip.mov refused: ") == 0)
        << e;
}

TEST_F(ServedPinRun, TheMenuOfADrivesItems) {
  make(0, "a.txt", false);
  make(0, "b.txt", false);
  const uint64_t many = make(0, "Many", true);
  for (int i = 0; i < 300; i++) make(many, "f" + std::to_string(i), false);
  std::vector<std::string> lines;
  std::mutex linesLock;
  FinderMenu::Surroundings ms;
  ms.now = [this] { return now; };
  ms.onWorkQueue = [this](std::function<void()> work) { queue.post(std::move(work)); };
  ms.concurrently = [](std::function<void()> work) { std::thread(std::move(work)).detach(); };
  ms.log = [&](bool, const std::string& line) {
    std::lock_guard hold(linesLock);
    lines.push_back(line);
  };
  ms.budget = 30.0;  // the figures, not the budget, are what this test reads
  FinderMenu menu(sync, ms);

  EXPECT_EQ(menu.menuFor(0, {kTop + "/a.txt"}),
            (std::vector<MenuEntry>{{"Online only (0 bytes)", false, ""},
                                    {"Keep offline (0 bytes)", true, "keepOffline"},
                                    {"Versions\u2026", true, "showVersions"}}));
  EXPECT_EQ(menu.menuFor(0, {kTop + "/a.txt", kTop + "/b.txt"}),
            (std::vector<MenuEntry>{{"2 items: 2 online only", false, ""}, {"Keep offline (0 bytes)", true, "keepOffline"}}));
  // Other menus, and the same file seen on the shared socket's drive: none.
  EXPECT_TRUE(menu.menuFor(1, {kTop + "/a.txt"}).empty());
  EXPECT_TRUE(menu.menuFor(0, {kShared + "/a.txt"}).empty());

  // Kept offline, the file is offered to make online only, with the figure the daemon gives.
  runOf({"a.txt"}, true);
  now += FinderSync::kListingFresh;
  const auto kept = menu.menuFor(0, {kTop + "/a.txt"});
  ASSERT_GE(kept.size(), 2u);
  EXPECT_EQ(kept[1], (MenuEntry{"Make Online Only (0 bytes)", true, "freeUpSpace"}));
  EXPECT_EQ(menu.freeUpAsk().get(), (FreeUpAsk{{kTop + "/a.txt"}, 0}));

  // 300 files of unknown held bytes: the first 256 are asked again.
  const auto& own = recorders.at(served.drive_socket());
  const size_t before = own->sent(app::DaemonOp::metadata, false).size();
  ASSERT_FALSE(menu.menuFor(0, {kTop + "/Many"}).empty());
  EXPECT_EQ(own->sent(app::DaemonOp::metadata, false).size() - before, 256u);
  std::lock_guard hold(linesLock);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "menu: more than 256 files selected; later partly cached ones are not counted in the cache line"),
            lines.end());
}

}  // namespace
}  // namespace pelk::finder
