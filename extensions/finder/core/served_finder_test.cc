// The extension's core against the built pelkos-daemon serving two drives, found from recorded
// mount lines of both forms the desktop route makes (a kernel mount at the drive's mount point, and
// the desktop's FUSE folder with the application's link to it), on a test clock: each drive listed
// through its own socket, listings reused for under 3 seconds, a new empty file given its badge once
// its 5 seconds are up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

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

namespace pelk::finder {
namespace {

using smb::adapter::testing::ServedDaemon;

const std::string kMountRoot = "/Volumes/pelk";
const std::string kGvfs = "/run/user/0/gvfs";
const std::string kFuseFolder = "smb-share:port=14459,server=127.0.0.1,share=Second,user=bench";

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

  ServedDaemon served{PELKOS_DAEMON_PATH};
  std::string first, second, socketFolder;
};

TEST_F(ServedFinder, EachDriveIsListedThroughItsOwnSocket) {
  make(first, 0, "in-work.txt", false);
  make(second, 0, "in-second.txt", false);

  // Both forms of a mounted drive, and a share of the suite's server no id can be found for.
  const std::string lines =
      "40 22 0:41 / " + kMountRoot + "/" + first +
      " rw - cifs //127.0.0.1/Work rw,username=bench,addr=127.0.0.1,port=14459\n"
      "42 22 0:43 / " + kGvfs + " rw,nosuid,nodev - fuse.gvfsd-fuse gvfsd-fuse rw,user_id=0,group_id=0\n"
      "43 22 0:44 / /mnt/odd rw - cifs //127.0.0.1/Odd rw,username=bench,port=14459\n";
  DriveScanInput in;
  in.shares = desktop::sharesOfMountLines(platform::parse_mountinfo(lines),
                                          [](const std::string&) { return std::vector<std::string>{kFuseFolder}; });
  in.mountRoot = kMountRoot;
  in.links = {{kMountRoot + "/" + first, std::nullopt}, {kMountRoot + "/" + second, kGvfs + "/" + kFuseFolder}};
  const std::vector<Mount> mounts = driveMounts(in);
  ASSERT_EQ(mounts.size(), 3u);
  std::map<std::string, Mount> byRoot;
  for (const Mount& m : mounts) byRoot[m.root] = m;
  const std::string firstRoot = kMountRoot + "/" + first, secondRoot = kMountRoot + "/" + second;
  ASSERT_TRUE(byRoot.contains(firstRoot) && byRoot.contains(secondRoot) && byRoot.contains("/mnt/odd"));
  // The socket names the daemon itself gives the drives.
  EXPECT_EQ(socketFolder + "/" + byRoot[firstRoot].socket, served.drive_socket());
  EXPECT_EQ(byRoot[secondRoot].socket, "drive-" + second.substr(18) + ".sock");
  EXPECT_TRUE(byRoot["/mnt/odd"].legacy);
  DriveScan scan;
  auto change = scan.rescan(mounts, kMountRoot);
  ASSERT_TRUE(change);
  EXPECT_EQ(std::count_if(change->lines.begin(), change->lines.end(), [](auto& l) { return l.first; }), 1);
  EXPECT_FALSE(scan.rescan(mounts, kMountRoot));

  Seconds now = 100;
  std::map<std::string, std::unique_ptr<app::DaemonClient>> clients;
  std::map<std::string, std::shared_ptr<app::testing::RecordingRequester>> recorders;
  std::vector<std::pair<std::string, std::string>> set;
  std::vector<std::pair<Seconds, std::function<void()>>> later;
  FinderSync sync({[&] { return now; },
                   [&](const std::string& id, const std::string& path) { set.emplace_back(path, id); },
                   [&](Seconds delay, std::function<void()> work) { later.emplace_back(now + delay, std::move(work)); },
                   [](const std::string&) { return std::optional<uint64_t>(0); },
                   [&](const std::string& socket, Seconds limit) -> std::shared_ptr<const app::DaemonRequesting> {
                     if (!clients.contains(socket)) {
                       clients[socket] = std::make_unique<app::DaemonClient>(socket, limit);
                       recorders[socket] = std::make_shared<app::testing::RecordingRequester>(*clients[socket]);
                     }
                     return recorders[socket];
                   },
                   [](const std::string& socket) { return app::freeingStatus(socket); },
                   nullptr,
                   [](bool, const std::string&) {}});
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
  const Seconds asked = now;
  while (!later.empty() && now < asked + 6) {
    auto [due, next] = std::move(later.front());
    later.erase(later.begin());
    now = due;
    next();
  }
  ASSERT_FALSE(set.empty());
  EXPECT_EQ(set.front(), (std::pair<std::string, std::string>{firstRoot + "/in-work.txt", "cloud"}));
}

}  // namespace
}  // namespace pelk::finder
