// The extension's core against the built pelkos-daemon serving two drives, found from recorded
// mount lines of both forms the desktop route makes (a kernel mount at the drive's mount point, and
// the desktop's FUSE folder with the application's link to it), the mount root and the FUSE folder
// being real folders and links on a tmpfs over /Volumes in a mount namespace of the scan's own. On a
// test clock: each drive listed through its own socket, listings reused for under 3 seconds, a new
// empty file given its badge once its 5 seconds are up, the seventeenth folder asked about pushing
// out the oldest, and an unmount forgetting all but the folders on screen.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>
#include <variant>

#include "app/spine/daemon/drive_records.h"
#include "app/spine/daemon/testing/recording_requester.h"
#include "daemon/service/serve/wire/put.h"
#include "extensions/finder/core/drive_mounts.h"
#include "extensions/finder/core/finder_sync.h"
#include "platform/paths.h"
#include "platform/volumes.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/bare_key.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::finder {
namespace {

using smb::adapter::testing::ServedDaemon;

const std::string kMountRoot = "/Volumes/pelk";
const std::string kGvfs = "/Volumes/gvfs";
const std::string kFuseFolder = "smb-share:port=14459,server=127.0.0.1,share=Second,user=bench";

// The recorded mount lines: the first drive mounted by the kernel at its own mount point, the
// desktop's FUSE mount that holds the second's share folder, and a share of the suite's server
// mounted somewhere no drive id can be read from.
std::string kernelLine(const std::string& id) {
  return "40 22 0:41 / " + kMountRoot + "/" + id +
         " rw - cifs //127.0.0.1/Work rw,username=bench,addr=127.0.0.1,port=14459\n";
}
const std::string kFuseLine = "42 22 0:43 / " + kGvfs + " rw,nosuid,nodev - fuse.gvfsd-fuse gvfsd-fuse rw,user_id=0\n";
const std::string kOddLine = "43 22 0:44 / /Volumes/odd rw - cifs //127.0.0.1/Odd rw,username=bench,port=14459\n";

// The drives a scan finds from `lines`, run on a thread of its own in a mount namespace of its own
// whose /Volumes is a fresh tmpfs: there the first drive's mount point is a folder, the second's
// FUSE folder a folder and its entry in the mount root the application's link to it. Nothing is
// written under the machine's /Volumes, and the namespace ends with the thread. The text says what
// failed.
std::variant<std::vector<Mount>, std::string> scanUnderVolumes(const std::string& lines, const std::string& first,
                                                               const std::string& second,
                                                               const desktop::AppPlaces& places) {
  std::variant<std::vector<Mount>, std::string> out = std::string();
  std::thread([&] {
    auto failed = [&](const std::string& what) { out = what + ": " + std::strerror(errno); };
    // A mount namespace is a thread's own (it takes the thread's own root and working folder too).
    if (::unshare(CLONE_NEWNS) != 0) return failed("no mount namespace");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("mounts stay shared");
    ::mkdir("/Volumes", 0755);
    if (::mount("tmpfs", "/Volumes", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
      return failed("no tmpfs over /Volumes");
    const std::string fuse = kGvfs + "/" + kFuseFolder;
    const bool laid = ::mkdir(kMountRoot.c_str(), 0700) == 0 && ::mkdir((kMountRoot + "/" + first).c_str(), 0700) == 0 &&
                      ::mkdir(kGvfs.c_str(), 0700) == 0 && ::mkdir(fuse.c_str(), 0700) == 0 &&
                      ::symlink(fuse.c_str(), (kMountRoot + "/" + second).c_str()) == 0;
    if (!laid) {
      failed("the mount root is not laid out");
    } else {
      out = driveMounts(scanInput(desktop::sharesOfMountLines(platform::parse_mountinfo(lines)), places, kMountRoot));
    }
    ::umount2("/Volumes", MNT_DETACH);
  }).join();
  return out;
}

class ServedFinder : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string drives = served.drive_root().substr(0, served.drive_root().rfind('/'));
    ASSERT_EQ(::mkdir((drives + "/second").c_str(), 0700), 0);
    ASSERT_TRUE(pelk::testing::bare_drive_key(drives + "/second", 's'));
    std::ofstream(served.drive_root() + "/label") << "Work";
    auto started = served.start();
    ASSERT_TRUE(started.ok()) << started.error();
    app::DaemonClient fleet(served.fleet_socket(), 30);
    ASSERT_TRUE(pelk::testing::eventually([&] {
      auto r = fleet.request(app::DaemonOp::drives);
      auto list = r.ok() ? app::decodeDriveList(*r) : std::nullopt;
      if (!list || list->size() != 2) return false;
      for (const auto& d : *list) (d.id == served.drive_id() ? first : second) = d.id;
      return true;
    })) << served.log();
    socketFolder = served.drive_socket().substr(0, served.drive_socket().rfind('/'));
  }

  // Makes an empty file (kind 0) or a folder in a drive's folder through its own socket.
  uint64_t make(const std::string& id, uint64_t parent, const std::string& name, bool folder) {
    app::DaemonClient drive(socketFolder + "/" + platform::drive_socket_name(id), 30);
    app::Bytes body;
    wire::put_u64(body, parent);
    wire::put_u8(body, folder ? 1 : 0);
    wire::put_text(body, name);
    auto r = drive.request(app::DaemonOp::create, body);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().description()) << served.log();
    return r.ok() && r->size() >= 8 ? app::readWireU64(*r, 0) : 0;
  }

  // The drives of a scan under /Volumes, or the test fails with what went wrong.
  std::vector<Mount> scan(const std::string& lines) {
    auto scanned = scanUnderVolumes(lines, first, second, places);
    EXPECT_TRUE(std::holds_alternative<std::vector<Mount>>(scanned)) << std::get<std::string>(scanned);
    return std::holds_alternative<std::vector<Mount>>(scanned) ? std::get<std::vector<Mount>>(scanned)
                                                               : std::vector<Mount>{};
  }

  // Runs the settling passes due up to `until`, moving the clock to each.
  void settleUntil(Seconds until) {
    while (!later.empty() && now < until) {
      auto [due, next] = std::move(later.front());
      later.erase(later.begin());
      now = due;
      next();
    }
  }

  ServedDaemon served{PELKOS_DAEMON_PATH};
  std::string first, second, socketFolder;
  pelk::testing::TempDir home{"finder-served"};
  desktop::AppPlaces places = desktop::AppPlaces::forHome(home.path());

  Seconds now = 100;
  std::map<std::string, std::unique_ptr<app::DaemonClient>> clients;
  std::map<std::string, std::shared_ptr<app::testing::RecordingRequester>> recorders;
  std::vector<std::pair<std::string, std::string>> set;
  std::vector<std::pair<Seconds, std::function<void()>>> later;
  FinderSync sync{{[this] { return now; },
                   [this](const std::string& id, const std::string& path) { set.emplace_back(path, id); },
                   [this](Seconds delay, std::function<void()> work) { later.emplace_back(now + delay, std::move(work)); },
                   [](const std::string&) { return std::optional<uint64_t>(0); },
                   [this](const std::string& socket, Seconds limit) -> std::shared_ptr<const app::DaemonRequesting> {
                     if (!clients.contains(socket)) {
                       clients[socket] = std::make_unique<app::DaemonClient>(socket, limit);
                       recorders[socket] = std::make_shared<app::testing::RecordingRequester>(*clients[socket]);
                     }
                     return recorders[socket];
                   },
                   [](const std::string& socket) { return app::freeingStatus(socket); },
                   nullptr,
                   [](bool, const std::string&) {}}};
};

TEST_F(ServedFinder, EachDriveIsListedThroughItsOwnSocket) {
  make(first, 0, "in-work.txt", false);
  make(second, 0, "in-second.txt", false);

  const std::vector<Mount> mounts = scan(kernelLine(first) + kFuseLine + kOddLine);
  ASSERT_EQ(mounts.size(), 3u);
  std::map<std::string, Mount> byRoot;
  for (const Mount& m : mounts) byRoot[m.root] = m;
  const std::string firstRoot = kMountRoot + "/" + first, secondRoot = kMountRoot + "/" + second;
  ASSERT_TRUE(byRoot.contains(firstRoot) && byRoot.contains(secondRoot) && byRoot.contains("/Volumes/odd"));
  // The socket names the daemon itself gives the drives.
  EXPECT_EQ(socketFolder + "/" + byRoot[firstRoot].socket, served.drive_socket());
  EXPECT_EQ(byRoot[secondRoot].socket, "drive-" + second.substr(18) + ".sock");
  struct stat st {};
  EXPECT_EQ(::stat((socketFolder + "/" + byRoot[secondRoot].socket).c_str(), &st), 0);
  EXPECT_TRUE(byRoot["/Volumes/odd"].legacy);
  EXPECT_EQ(byRoot["/Volumes/odd"].socket, "pelkos.sock");
  DriveScan scan;
  auto change = scan.rescan(mounts, kMountRoot);
  ASSERT_TRUE(change);
  EXPECT_EQ(std::count_if(change->lines.begin(), change->lines.end(), [](auto& l) { return l.first; }), 1);
  EXPECT_FALSE(scan.rescan(mounts, kMountRoot));

  sync.applyMounts(mounts, socketFolder);

  auto names = [](const auto& listing) {
    std::vector<std::string> out;
    for (const auto& [name, item] : listing) out.push_back(name);
    return out;
  };
  auto work = sync.listFolder(firstRoot);
  ASSERT_TRUE(work);
  EXPECT_EQ(names(*work), std::vector<std::string>{"in-work.txt"});
  // The second drive's top in all three forms the file manager may hand.
  for (const std::string& top : {secondRoot, kGvfs + "/" + kFuseFolder, std::string("smb://127.0.0.1:14459/Second")}) {
    auto listed = sync.listFolder(top);
    ASSERT_TRUE(listed) << top;
    EXPECT_EQ(names(*listed), std::vector<std::string>{"in-second.txt"}) << top;
  }

  auto& firstSent = *recorders[served.drive_socket()];
  auto lists = [&] { return firstSent.sent(app::DaemonOp::list, false).size(); };
  ASSERT_EQ(lists(), 1u);
  now += 2.9;
  sync.listFolder(firstRoot);
  EXPECT_EQ(lists(), 1u);
  now += 0.1;
  sync.listFolder(firstRoot);
  EXPECT_EQ(lists(), 2u);

  // A new empty file waits its 5 seconds, then shows what its listing says.
  sync.badgeRequest(firstRoot + "/in-work.txt");
  EXPECT_TRUE(set.empty());
  settleUntil(now + 6);
  ASSERT_FALSE(set.empty());
  EXPECT_EQ(set.front(), (std::pair<std::string, std::string>{firstRoot + "/in-work.txt", "cloud"}));
}

TEST_F(ServedFinder, TheSeventeenthFolderPushesOutTheOldestAndAnUnmountForgetsAllButTheFoldersOnScreen) {
  make(second, 0, "in-second.txt", false);
  std::vector<std::string> folders;
  for (int i = 0; i < 17; ++i) {
    folders.push_back(kMountRoot + "/" + first + "/d" + std::to_string(i));
    make(first, make(first, 0, "d" + std::to_string(i), true), "f.txt", false);
  }
  DriveScan drives;
  auto both = drives.rescan(scan(kernelLine(first) + kFuseLine), kMountRoot);
  ASSERT_TRUE(both);
  ASSERT_EQ(both->mounts.size(), 2u);
  sync.applyMounts(both->mounts, socketFolder);
  const std::string firstRoot = kMountRoot + "/" + first, secondRoot = kMountRoot + "/" + second;

  sync.beginObserving(firstRoot);
  sync.beginObserving(folders[0]);
  for (const std::string& folder : folders) {
    sync.badgeRequest(folder + "/f.txt");
    now += 1;
  }
  // Each folder's file was found through the daemon; only the sixteen asked about last stay active.
  for (const std::string& folder : folders) {
    ASSERT_TRUE(sync.listings().contains(folder)) << folder;
    EXPECT_TRUE(sync.listings().at(folder).byName->contains("f.txt")) << folder;
  }
  EXPECT_EQ(sync.active().size(), 16u);
  EXPECT_FALSE(sync.active().contains(folders[0]));
  EXPECT_TRUE(sync.active().contains(folders[16]));
  // The empty files are given their badges after their 5 seconds, their folders their summaries,
  // and a poll lists what is shown.
  settleUntil(now + 6);
  sync.pollBadges();
  for (const std::string& folder : folders) {
    EXPECT_EQ(sync.shown().at(folder + "/f.txt"), "cloud") << folder;
    EXPECT_EQ(sync.shown().at(folder), "cloud") << folder;
  }
  ASSERT_FALSE(sync.polledNames().empty());
  sync.badgeRequest(firstRoot + "/d0/new.txt");  // not on the drive: it waits
  ASSERT_FALSE(sync.pending().empty());

  // The first drive is unmounted: its kernel mount's line is gone, the second's link stays.
  auto unmounted = drives.rescan(scan(kFuseLine), kMountRoot);
  ASSERT_TRUE(unmounted);
  ASSERT_EQ(unmounted->mounts.size(), 1u);
  sync.applyMounts(unmounted->mounts, socketFolder);
  EXPECT_TRUE(sync.listings().empty());
  EXPECT_TRUE(sync.active().empty());
  EXPECT_TRUE(sync.shown().empty());
  EXPECT_TRUE(sync.pending().empty());
  EXPECT_TRUE(sync.polledNames().empty());
  EXPECT_EQ(sync.observed(), (std::set<std::string>{firstRoot, folders[0]}));
  EXPECT_FALSE(sync.mountFor(folders[0]));
  auto left = sync.listFolder(secondRoot);
  ASSERT_TRUE(left);
  EXPECT_TRUE(left->contains("in-second.txt"));
}

}  // namespace
}  // namespace pelk::finder
