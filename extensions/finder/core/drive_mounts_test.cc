// Which mounted shares are drives, which socket serves each, and what a rescan says.
#include "extensions/finder/core/drive_mounts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace pelk::finder {
namespace {

const std::string kMountRoot = "/run/user/1000/pelk";
// driveMounts tries the last path component as a drive id first. This form is not a valid one, so
// the tests' ids have to come from a link or the share list.
const std::string kFuse = "/run/user/1000/gvfs/smb-share:port=14459,server=127.0.0.1,share=";

desktop::MountedShare share(const std::string& name, std::string host = "127.0.0.1", int port = 14459) {
  return {kFuse + name, std::move(host), port, "bench", name};
}

// Builds the bytes of a share list. The NULs are appended as single chars; a "\0" string literal
// would append nothing, because it ends at once.
std::string list(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out;
  for (const auto& [id, name] : entries) out += id + '\0' + name + '\0';
  return out;
}

// Tries one share against a valid link name and against names that break one rule each: a letter
// outside the alphabet, or a length other than 26. The expected socket carries the id's last eight
// characters, so 0123456789abcdefghjkmnpqrs gives drive-jkmnpqrs.sock.
TEST(DriveMounts, TheLinkNamesTheDrive) {
  const std::string id = "0123456789abcdefghjkmnpqrs";
  struct Case {
    std::string link;
    std::string socket;
    bool legacy;
  };
  const std::vector<Case> cases = {
      {id, "drive-jkmnpqrs.sock", false},
      {"0123456789abcdefghjkmnpqrS", "pelkos.sock", true},  // upper case
      {"0123456789abcdefghikmnpqrs", "pelkos.sock", true},  // i
      {"0123456789abcdefghjlmnpqrs", "pelkos.sock", true},  // l
      {"0123456789abcdefghjkmnoqrs", "pelkos.sock", true},  // o
      {"0123456789abcdefghjkmnpqus", "pelkos.sock", true},  // u
      {id.substr(1), "pelkos.sock", true},                  // 25
      {id + "0", "pelkos.sock", true},                      // 27
  };
  for (const Case& c : cases) {
    DriveScanInput in;
    in.shares = {share("Films")};
    in.mountRoot = kMountRoot;
    in.links = {{kMountRoot + "/" + c.link, kFuse + "Films"}};
    const auto mounts = driveMounts(in);
    ASSERT_EQ(mounts.size(), 1u) << c.link;
    EXPECT_EQ(mounts[0].socket, c.socket) << c.link;
    EXPECT_EQ(mounts[0].legacy, c.legacy) << c.link;
    // The link is the drive's top when it names it; the share's folder and address cover the rest.
    EXPECT_EQ(mounts[0].root, c.legacy ? kFuse + "Films" : kMountRoot + "/" + c.link) << c.link;
    // The address is added after the share's folder, so it is the last alias whether the root is
    // the link or the folder.
    EXPECT_EQ(mounts[0].aliases.back(), "smb://127.0.0.1:14459/Films");
  }
  // Without a link the server's share list names the drive.
  DriveScanInput listed;
  listed.shares = {share("Films")};
  listed.mountRoot = kMountRoot;
  // The first record also has a valid id but another share name, so the lookup passes only if it
  // matches the name and does not settle for the first entry.
  listed.shareList = list({{"zzzzzzzzzzzzzzzzzzzzzzzzzz", "Other"}, {id, "Films"}});
  EXPECT_EQ(driveMounts(listed)[0].socket, "drive-jkmnpqrs.sock");
  EXPECT_FALSE(driveMounts(listed)[0].legacy);
}

TEST(DriveMounts, OnlyTheSuitesOwnServerMountsDrives) {
  struct Case {
    std::string host;
    int port;
    bool drive;
  };
  const std::vector<Case> cases = {{"127.0.0.1", 14459, true},  {"localhost", 14459, true},
                                   {"LocalHost", 14459, true},  {"127.0.0.1", 445, false},
                                   {"127.0.0.2", 14459, false}, {"nas.local", 14459, false}};
  for (const Case& c : cases) {
    DriveScanInput in;
    in.shares = {share("Films", c.host, c.port)};
    EXPECT_EQ(driveMounts(in).size(), c.drive ? 1u : 0u) << c.host << ":" << c.port;
  }
}

// A home whose server records its own port and share list, and a mount root whose entries are the
// application's link to a share's FUSE folder and a plain folder.
TEST(DriveMounts, AScanReadsThePortTheListAndTheLinks) {
  pelk::testing::TempDir home("finder-scan");
  const auto places = desktop::AppPlaces::forHome(home.path());
  std::filesystem::create_directories(places.smbFolder());
  // The share list's parent folder has to exist as well, since an ofstream creates a file but not
  // its directories.
  std::filesystem::create_directories(places.smbShares().substr(0, places.smbShares().rfind('/')));
  // 14460 differs from the default of 14459, so the two drives below are found only if the port
  // was really read from this file.
  std::ofstream(places.smbFolder() + "/port") << "14460\n";
  const std::string linked = "0123456789abcdefghjkmnpqrs", listed = "zzzzzzzzzzzzzzzzzzzzzzzzzz";
  std::ofstream(places.smbShares()) << list({{listed, "Listed"}});
  const std::string root = home.path() + "/pelk", fuse = home.path() + "/gvfs";
  ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(fuse.c_str(), 0700), 0);
  const std::string linkedShare = fuse + "/smb-share:port=14460,server=127.0.0.1,share=Linked";
  const std::string listedShare = fuse + "/smb-share:port=14460,server=127.0.0.1,share=Listed";
  ASSERT_EQ(::mkdir(linkedShare.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(listedShare.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(linkedShare.c_str(), (root + "/" + linked).c_str()), 0);
  // The name is a valid id but leads to no share, so it must not be taken for the drive's link;
  // the id of "Listed" has to come from the share list.
  ASSERT_EQ(::mkdir((root + "/" + listed).c_str(), 0700), 0);  // a mount point with nothing on it

  const std::vector<desktop::MountedShare> shares = {{linkedShare, "127.0.0.1", 14460, "bench", "Linked"},
                                                     {listedShare, "127.0.0.1", 14460, "bench", "Listed"},
                                                     {fuse + "/other", "127.0.0.1", 14459, "bench", "Other"}};
  const auto mounts = driveMounts(scanInput(shares, places, root));
  ASSERT_EQ(mounts.size(), 2u);  // the share on another port is another server's
  // The order follows the share folders, not the links: the paths first differ in "Linked" and
  // "Listed", where n sorts before s.
  EXPECT_EQ(mounts[0].root, root + "/" + linked);
  EXPECT_EQ(mounts[0].socket, "drive-jkmnpqrs.sock");
  // An id from the share list changes the socket but not the root, which stays the share's own
  // folder.
  EXPECT_EQ(mounts[1].root, listedShare);
  EXPECT_EQ(mounts[1].socket, "drive-zzzzzzzz.sock");
  EXPECT_FALSE(mounts[0].legacy || mounts[1].legacy);
}

// Puts one DriveScan through four scans: none, two drives, the same two, none. Their order
// matters, because each answer depends on the list remembered from the call before.
TEST(DriveMounts, ARescanSaysWhatChangedOnce) {
  DriveScan scan;
  EXPECT_FALSE(scan.rescan({}, kMountRoot));  // nothing at start: nothing said
  const std::vector<Mount> two = {{kFuse + "A", {}, "pelkos.sock", true},
                                  {kMountRoot + "/0123456789abcdefghjkmnpqrs", {}, "drive-jkmnpqrs.sock", false}};
  // The first drive is marked legacy and gets an error line; the second does not. The summary
  // comes last and names both roots.
  auto change = scan.rescan(two, kMountRoot);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->lines,
            (std::vector<std::pair<bool, std::string>>{
                {true, kFuse + "A is not under " + kMountRoot +
                           ", so its drive id is unknown; badging it from the first drive on pelkos.sock, which is the "
                           "wrong drive whenever more than one is mounted"},
                {false, "watching " + kFuse + "A, " + kMountRoot + "/0123456789abcdefghjkmnpqrs"}}));
  EXPECT_FALSE(scan.rescan(two, kMountRoot));
  auto gone = scan.rescan({}, kMountRoot);
  ASSERT_TRUE(gone);
  // Losing the last drive is a change too, unlike the empty first scan, so the summary is still
  // logged.
  EXPECT_EQ(gone->lines, (std::vector<std::pair<bool, std::string>>{{false, "watching nothing"}}));
}

}  // namespace
}  // namespace pelk::finder
