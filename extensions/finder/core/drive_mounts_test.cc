// Which mounted shares are drives, which socket serves each, and what a rescan says.
#include "extensions/finder/core/drive_mounts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelk::finder {
namespace {

const std::string kMountRoot = "/run/user/1000/pelk";
const std::string kFuse = "/run/user/1000/gvfs/smb-share:port=14459,server=127.0.0.1,share=";

desktop::MountedShare share(const std::string& name, std::string host = "127.0.0.1", int port = 14459) {
  return {kFuse + name, std::move(host), port, "bench", name};
}

std::string list(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out;
  for (const auto& [id, name] : entries) out += id + '\0' + name + '\0';
  return out;
}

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
    EXPECT_EQ(mounts[0].aliases.back(), "smb://127.0.0.1:14459/Films");
  }
  // Without a link the server's share list names the drive.
  DriveScanInput listed;
  listed.shares = {share("Films")};
  listed.mountRoot = kMountRoot;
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

TEST(DriveMounts, ARescanSaysWhatChangedOnce) {
  DriveScan scan;
  EXPECT_FALSE(scan.rescan({}, kMountRoot));  // nothing at start: nothing said
  const std::vector<Mount> two = {{kFuse + "A", {}, "pelkos.sock", true},
                                  {kMountRoot + "/0123456789abcdefghjkmnpqrs", {}, "drive-jkmnpqrs.sock", false}};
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
  EXPECT_EQ(gone->lines, (std::vector<std::pair<bool, std::string>>{{false, "watching nothing"}}));
}

}  // namespace
}  // namespace pelk::finder
