/*
 * Runs the mountinfo and folder name parsing on recorded text, and the link following on real
 * links in a temporary folder. The parsing tests supply their own folder listing or rely on the
 * recorded FUSE folder being absent, so the machine's real mounts play no part.
 */
#include "platform/desktop/mounted_shares.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "testing/temp_dir.h"

namespace pelk::desktop {
namespace {

// Recorded lines: a kernel SMB mount on the suite's port, one on the standard port without a
// port option, the desktop's FUSE mount, and mounts that are no shares.
constexpr const char* kMountinfo =
    "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
    "40 22 0:41 / /Volumes/pelk/01hzx3q9k7abcdefghjkmnpqrs rw,nosuid,nodev,relatime - cifs //127.1/Work rw,vers=3.1.1,"
    "cache=strict,soft,username=bench,uid=1000,noforceuid,gid=1000,noforcegid,addr=127.0.0.1,port=14459\n"
    "41 22 0:42 / /mnt/nas rw,relatime - cifs //localhost/Media\\040Library rw,vers=3.0,username=ann,addr=127.0.0.1\n"
    "42 22 0:43 / /run/user/1000/gvfs rw,nosuid,nodev,relatime - fuse.gvfsd-fuse gvfsd-fuse rw,user_id=1000,group_id=1000\n"
    "43 22 0:44 / /home/ann/remote rw - fuse.sshfs ann@host: rw\n"
    "44 22 0:45 / /tmp rw - tmpfs tmpfs rw\n";

TEST(MountedShares, KernelAndFuseLinesGiveTheirRemountingParts) {
  // The sftp folder must vanish from the result, and the second SMB folder has neither port nor
  // user, so it shows the defaults.
  std::map<std::string, std::vector<std::string>> folders{
      {"/run/user/1000/gvfs",
       {"smb-share:domain=WORKGROUP,port=14459,server=127.0.0.1,share=Design%20Files,user=bench",
        "sftp:host=example,user=ann", "smb-share:server=nas,share=music"}},
  };
  // The map's operator[] gives an empty list for an unknown folder, so a wrongly listed mount
  // would add no shares rather than crash.
  auto list = [&](const std::string& f) { return folders[f]; };
  auto shares = sharesOfMountLines(platform::parse_mountinfo(kMountinfo), list);
  // Shares come in line order, and within the FUSE mount by name, so "domain=" precedes "server=".
  // The "\040" in the recorded source is a mountinfo escape for a space.
  const std::vector<MountedShare> want{
      {"/Volumes/pelk/01hzx3q9k7abcdefghjkmnpqrs", "127.1", 14459, "bench", "Work"},
      {"/mnt/nas", "localhost", 445, "ann", "Media Library"},
      {"/run/user/1000/gvfs/smb-share:domain=WORKGROUP,port=14459,server=127.0.0.1,share=Design%20Files,user=bench",
       "127.0.0.1", 14459, "bench", "Design Files"},
      {"/run/user/1000/gvfs/smb-share:server=nas,share=music", "nas", 445, "", "music"},
  };
  EXPECT_EQ(shares, want);
}

TEST(MountedShares, FuseFolderNames) {
  struct Case {
    const char* name;
    std::optional<MountedShare> want;
  };
  // The wanted path is empty because the parser sees only a name. The refusals cover a port above
  // 65535, a missing server, a missing share, another prefix, and an item without "=".
  const Case cases[] = {
      {"smb-share:port=14459,server=127.0.0.1,share=Work", MountedShare{"", "127.0.0.1", 14459, "", "Work"}},
      {"smb-share:server=h,share=a%2Cb%3Dc,user=x", MountedShare{"", "h", 445, "x", "a,b=c"}},
      {"smb-share:port=99999,server=h,share=s", std::nullopt},
      {"smb-share:port=14459,share=s", std::nullopt},
      {"smb-share:server=h", std::nullopt},
      {"smb-server:server=h,share=s", std::nullopt},
      {"smb-share:server=h,share", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shareOfFuseFolder(c.name), c.want) << c.name;
}

TEST(MountedShares, AnUnreadableFuseMountListsNothing) {
  auto shares = sharesOfMountLines(platform::parse_mountinfo(kMountinfo), folderNames);
  // The recorded FUSE mount point does not exist here.
  for (const auto& s : shares) EXPECT_EQ(s.path.find("/run/user/1000/gvfs"), std::string::npos);
  // The two left are the kernel mounts, which are read from their lines alone although their
  // folders need not exist.
  EXPECT_EQ(shares.size(), 2u);
}

// A share is found through the links that lead to it without the share itself being looked at: here
// its folder does not even exist, as a share whose server has gone answers every look with an error.
TEST(MountedShares, TheShareBehindAChainOfLinks) {
  pelk::testing::TempDir dir;
  const std::string share = dir.path() + "/gvfs/smb-share:port=14459,server=127.0.0.1,share=work,user=bench";
  ASSERT_EQ(::mkdir((dir.path() + "/gvfs").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((dir.path() + "/volumes").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((dir.path() + "/pelk").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(share.c_str(), (dir.path() + "/volumes/work").c_str()), 0);
  ASSERT_EQ(::symlink((dir.path() + "/volumes/work").c_str(), (dir.path() + "/pelk/work").c_str()), 0);
  // Covers a relative target with both ".." and ".": it resolves from pelk, the link's folder, to
  // volumes/work, which is itself a link to the share.
  ASSERT_EQ(::symlink("../volumes/./work", (dir.path() + "/pelk/relative").c_str()), 0);
  ASSERT_EQ(::symlink((dir.path() + "/volumes/gone").c_str(), (dir.path() + "/pelk/broken").c_str()), 0);
  // The link names itself, so every hop returns to the same path and only the hop limit ends the
  // search.
  ASSERT_EQ(::symlink((dir.path() + "/pelk/loop").c_str(), (dir.path() + "/pelk/loop").c_str()), 0);
  // A real folder is no link, so readlink fails and the answer is none.
  ASSERT_EQ(::mkdir((dir.path() + "/pelk/folder").c_str(), 0700), 0);
  // The share stands second, so a search that looked only at the first entry would fail.
  const std::vector<std::string> shares{"/mnt/elsewhere", share};
  const struct {
    const char* name;
    std::optional<std::string> want;
  } cases[] = {{"pelk/work", share},         {"pelk/relative", share}, {"pelk/broken", std::nullopt},
               {"pelk/loop", std::nullopt},  {"pelk/folder", std::nullopt}, {"pelk/missing", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(shareBehindLinks(dir.path() + "/" + c.name, shares), c.want) << c.name;
  // No link at all: the path is already a share and comes back as it is, though its folder was
  // never made.
  EXPECT_EQ(shareBehindLinks(share, shares), share);
}

}  // namespace
}  // namespace pelk::desktop
