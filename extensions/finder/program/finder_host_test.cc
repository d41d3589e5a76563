// pelk-finder's host over a real socketpair, the test standing for the file manager's module: the
// roots it is told, badges coming back under the very URIs it handed, a settling badge through the
// host's timers on a test clock, one poll waiting behind a silent daemon, rescans, mount-table
// changes heard through mountinfo, and a module that goes away or breaks the line format.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "extensions/finder/program/finder_host.h"
#include "extensions/finder/testing/scripted_drive.h"

namespace pelk::finder {
namespace {

using testing::ScriptedDrive;
using File = ScriptedDrive::File;

constexpr uint8_t kResident = 0x08;
const std::string kRoot = "/run/pelk/0123456789abcdefghjkmnpqrs";
const std::string kRootUri = "file://" + kRoot;
const std::string kShare = "smb://127.0.0.1:14459/Work";

int argc = 1;
char arg0[] = "finder_host_tests";
char* argv[] = {arg0, nullptr};

struct Rig {
  QCoreApplication& app() {
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
  }

  ScriptedDrive drive;
  Seconds now = 1000;
  std::vector<std::pair<Seconds, std::function<void()>>> timers;  // due, work (main thread)
  std::vector<Mount> mounts{{kRoot, {kShare}, "drive-jkmnpqrs.sock", false}};
  std::atomic<int> scans{0};
  std::vector<std::string> errors;
  int module = -1;
  std::unique_ptr<FinderHost> host;
  bool gone = false;
  std::string received;

  explicit Rig(std::string mountinfo = "") {
    app();
    int pair[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    module = pair[0];
    HostInputs in;
    in.relayFd = pair[1];
    in.now = [this] { return now; };
    in.timer = [this](Seconds delay, std::function<void()> work) { timers.emplace_back(now + delay, std::move(work)); };
    in.drives = [this] {
      ++scans;
      return mounts;
    };
    in.mountRoot = "/run/pelk";
    in.socketFolder = "/run/group";
    in.mountinfo = std::move(mountinfo);
    in.periodic = false;
    in.localSize = [](const std::string&) { return std::optional<uint64_t>(); };
    in.client = [this](const std::string&, Seconds) {
      return std::shared_ptr<const app::DaemonRequesting>(&drive, [](const app::DaemonRequesting*) {});
    };
    in.freeing = [](const std::string&) { return std::optional<app::Freeing>(); };
    in.log = [this](bool error, const std::string& line) {
      if (error) errors.push_back(line);
    };
    host = std::make_unique<FinderHost>(std::move(in));
    QObject::connect(host.get(), &FinderHost::peerGone, [this] { gone = true; });
  }
  ~Rig() {
    host.reset();
    if (module >= 0) ::close(module);
  }

  void write(const std::string& bytes) { ASSERT_EQ(::write(module, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }

  // Runs the event loop (queued badges, the relay) until `holds`, within a bound no machine reaches.
  template <typename Condition>
  bool until(Condition holds) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!holds()) {
      if (std::chrono::steady_clock::now() > bound) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      char bytes[4096];
      const ssize_t got = ::recv(module, bytes, sizeof bytes, MSG_DONTWAIT);
      if (got > 0) received.append(bytes, static_cast<size_t>(got));
    }
    return true;
  }
  // One turn of the loop, taking what was sent meanwhile.
  void pump() {
    host->drain();
    QCoreApplication::processEvents();
    char bytes[4096];
    const ssize_t got = ::recv(module, bytes, sizeof bytes, MSG_DONTWAIT);
    if (got > 0) received.append(bytes, static_cast<size_t>(got));
  }
  // The next whole line the module was sent.
  std::optional<std::string> line() {
    if (!until([&] { return received.find('\n') != std::string::npos; })) return std::nullopt;
    const size_t end = received.find('\n');
    std::string out = received.substr(0, end);
    received.erase(0, end + 1);
    return out;
  }
  // Moves the test clock, firing the host's timers that fall due and letting their work run.
  void advance(Seconds by) {
    const Seconds until = now + by;
    for (;;) {
      host->drain();
      QCoreApplication::processEvents();
      auto due = std::min_element(timers.begin(), timers.end(), [](auto& a, auto& b) { return a.first < b.first; });
      if (due == timers.end() || due->first > until) break;
      now = due->first;
      auto work = std::move(due->second);
      timers.erase(due);
      work();
    }
    now = until;
  }
};

TEST(FinderHost, TellsTheRootsAndAnswersUnderTheUriTheModuleHanded) {
  Rig rig;
  rig.drive.put(0, File{2, "a b.txt", false, 10, kResident});
  rig.drive.put(0, File{3, "two.txt", false, 10, kResident});
  EXPECT_EQ(rig.line(), "roots\t" + kRootUri + "\t" + kShare);

  // An escape the file manager chose ("%61" for "a") comes back as it was handed.
  rig.write("request\t" + kRootUri + "/%61%20b.txt\nrequest\t" + kRootUri + "/two.txt\n");
  EXPECT_EQ(rig.line(), "badge\t" + kRootUri + "/%61%20b.txt\tcached");
  EXPECT_EQ(rig.line(), "badge\t" + kRootUri + "/two.txt\tcached");
  EXPECT_EQ(rig.drive.asked(app::DaemonOp::list), 1u);  // one listing for the folder's items
  // The drive's address form is answered in its own form.
  rig.write("request\t" + kShare + "/two.txt\n");
  EXPECT_EQ(rig.line(), "badge\t" + kShare + "/two.txt\tcached");

  // Items of another scheme or host are no drive's: nothing is asked and nothing comes back.
  rig.write("request\ttrash:///a.txt\nrequest\tfile://elsewhere" + kRoot + "/two.txt\nrequest\n");
  rig.write("request\t" + kRootUri + "/two.txt\n");
  EXPECT_EQ(rig.line(), "badge\t" + kRootUri + "/two.txt\tcached");
  EXPECT_FALSE(rig.gone);
}

TEST(FinderHost, AFolderOfFiveHundredCostsOneListing) {
  Rig rig;
  std::string burst;
  for (uint64_t i = 0; i < 500; i++) {
    rig.drive.put(0, File{i + 2, "f" + std::to_string(i), false, 10, kResident});
    burst += "request\t" + kRootUri + "/f" + std::to_string(i) + "\n";
  }
  rig.line();
  rig.write(burst);
  size_t badges = 0;
  while (badges < 500 && rig.line()) badges++;
  EXPECT_EQ(badges, 500u);
  EXPECT_EQ(rig.drive.asked(app::DaemonOp::list), 1u);
}

TEST(FinderHost, AnEmptyNewFileSettlesThroughTheHostsTimers) {
  Rig rig;
  rig.drive.put(0, File{2, "new.txt", false, 0, 0});
  rig.line();
  rig.write("request\t" + kRootUri + "/new.txt\n");
  ASSERT_TRUE(rig.until([&] {
    rig.host->drain();
    return !rig.host->sync().pending().empty();
  }));
  rig.advance(4.9);
  EXPECT_TRUE(rig.received.empty());
  rig.advance(0.5);
  EXPECT_EQ(rig.line(), "badge\t" + kRootUri + "/new.txt\tcloud");
}

TEST(FinderHost, ObservingFollowsTheModulesFolders) {
  Rig rig;
  rig.line();
  rig.write("begin\t" + kRootUri + "/Projects/\n");
  EXPECT_TRUE(rig.until([&] {
    rig.host->drain();
    return rig.host->sync().observed().contains(kRoot + "/Projects");
  }));
  rig.write("end\t" + kRootUri + "/Projects\n");
  EXPECT_TRUE(rig.until([&] {
    rig.host->drain();
    return rig.host->sync().observed().empty();
  }));
}

TEST(FinderHost, AtMostOnePollWaitsBehindASilentDaemon) {
  Rig rig;
  rig.drive.put(0, File{2, "a.txt", false, 10, kResident});
  rig.line();
  rig.drive.hold();
  rig.write("request\t" + kRootUri + "/a.txt\n");
  ASSERT_TRUE(rig.until([&] { return rig.drive.asked(app::DaemonOp::list) == 1u; }));
  for (int i = 0; i < 15; i++) rig.host->tick();
  EXPECT_EQ(rig.host->waitingWork(), 1u);
  // A badge request still gets in behind the one poll.
  rig.write("request\t" + kRootUri + "/a.txt\n");
  ASSERT_TRUE(rig.until([&] { return rig.host->waitingWork() == 2u; }));
  rig.drive.release();
  rig.host->drain();
  EXPECT_EQ(rig.host->waitingWork(), 0u);
  // Once the poll has started the next tick may queue another.
  rig.host->tick();
  rig.host->drain();
  EXPECT_EQ(rig.drive.asked(app::DaemonOp::list), 3u);  // the request's, the poll's, the next poll's
}

TEST(FinderHost, ARescanResetsAndRetellsOnlyWhenTheDrivesChanged) {
  Rig rig;
  rig.drive.put(0, File{2, "a.txt", false, 10, kResident});
  rig.line();
  rig.write("request\t" + kRootUri + "/a.txt\n");
  rig.line();
  rig.host->rescan();
  rig.host->drain();
  EXPECT_EQ(rig.host->sync().shown().size(), 1u);
  rig.pump();
  EXPECT_TRUE(rig.received.empty());

  rig.mounts.clear();
  rig.host->rescan();
  EXPECT_EQ(rig.line(), "roots");
  rig.host->drain();
  EXPECT_TRUE(rig.host->sync().shown().empty());
}

TEST(FinderHost, AMountTableChangeIsHeardThroughMountinfo) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  Rig rig("/proc/self/mountinfo");
  rig.line();
  const int before = rig.scans;
  char folder[] = "/tmp/finder-host-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  ASSERT_EQ(::mount("none", folder, "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
  rig.mounts.clear();
  const bool heard = rig.until([&] { return rig.scans > before; });
  ::umount(folder);
  ::rmdir(folder);
  EXPECT_TRUE(heard);
  EXPECT_EQ(rig.line(), "roots");
}

TEST(FinderHost, AModuleThatLeavesOrBreaksTheFormatIsDropped) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> act;
  };
  const std::vector<Case> cases = {
      {"closes its end", [](Rig& r) { ::shutdown(r.module, SHUT_WR); }},
      {"never ends a line", [](Rig& r) { r.write(std::string(PELK_RELAY_MAX_LINE + 1, 'x')); }},
      {"sends a NUL", [](Rig& r) { r.write(std::string("request\tfile:///a\0b\n", 20)); }},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.line();
    c.act(rig);
    EXPECT_TRUE(rig.until([&] { return rig.gone; })) << c.what;
  }
}

}  // namespace
}  // namespace pelk::finder
