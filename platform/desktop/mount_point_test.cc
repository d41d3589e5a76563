/*
 * Checks mount point paths as text and prepareMountPoint against real temporary folders. The table
 * test lays something at the mount point, prepares it for one route, then compares what stands
 * there afterwards through kindOf. The last test covers plans that must be refused and checks that
 * nothing was created by the attempt.
 */
#include "platform/desktop/mount_point.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "platform/paths.h"
#include "testing/temp_dir.h"

namespace pelk::desktop {
namespace {

constexpr const char* kId = "01hzx3q9k7abcdefghjkmnpqrs";

TEST(MountPoint, OnlyADriveIdBecomesAMountPoint) {
  EXPECT_EQ(mountPointUnder("/run/user/1000/pelk", kId), std::string("/run/user/1000/pelk/") + kId);
  EXPECT_EQ(mountPointFor(kId), platform::mount_root() + "/" + kId);
  // Each entry breaks the id's form in its own way: the valid id has 26 characters, so the one
  // ending in "rsx" is too long at 27, while the one ending in "i" has the right length but a
  // letter that is not accepted.
  for (const char* bad : {"", ".", "..", "../../etc", "01hzx3q9k7abcdefghjkmnpqr'", "01HZX3Q9K7ABCDEFGHJKMNPQRS",
                          "01hzx3q9k7abcdefghjkmnpqrsx", "01hzx3q9k7abcdefghjkmnpqri", "a/b"}) {
    EXPECT_EQ(mountPointUnder("/run/user/1000/pelk", bad), std::nullopt) << bad;
  }
}

enum class Kind { none, folder, link, file };

// Uses lstat, so a link counts as a link even when its target is missing. A failed lstat reads as
// none, and whatever is neither link nor folder reads as file.
Kind kindOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Kind::none;
  if (S_ISLNK(st.st_mode)) return Kind::link;
  return S_ISDIR(st.st_mode) ? Kind::folder : Kind::file;
}

// What stands at the mount point before, the route, and what stands there after: the kernel's
// route mounts on a private folder, the desktop's puts its link where nothing is.
TEST(MountPoint, PreparingLeavesTheFormOfTheRoute) {
  struct Case {
    std::string name;
    std::function<void(const std::string& point)> lay;
    bool link;
    Kind after;
    bool fails;
  };
  auto nothing = [](const std::string&) {};
  auto folder = [](const std::string& p) { ::mkdir(p.c_str(), 0700); };
  // The file inside is what makes removing the folder fail, which separates this case from the
  // empty folder.
  auto full = [](const std::string& p) {
    ::mkdir(p.c_str(), 0700);
    ::close(::open((p + "/kept").c_str(), O_CREAT | O_WRONLY, 0600));
  };
  // The link dangles, so code that followed it would find nothing and miss that the name is taken.
  auto link = [](const std::string& p) { (void)::symlink("/nowhere", p.c_str()); };
  auto file = [](const std::string& p) { ::close(::open(p.c_str(), O_CREAT | O_WRONLY, 0600)); };
  const std::vector<Case> cases{
      {"kernel, nothing there", nothing, false, Kind::folder, false},
      {"kernel, its folder there", folder, false, Kind::folder, false},
      {"kernel, the other route's link there", link, false, Kind::folder, false},
      {"kernel, a file in the way", file, false, Kind::file, true},
      {"desktop, nothing there", nothing, true, Kind::none, false},
      {"desktop, its link there", link, true, Kind::link, false},
      {"desktop, the other route's empty folder there", folder, true, Kind::none, false},
      {"desktop, a folder holding files in the way", full, true, Kind::folder, true},
  };
  for (const auto& c : cases) {
    // A fresh folder for each case keeps one case's leftovers from deciding the next.
    pelk::testing::TempDir runtime;
    const std::string root = platform::mount_root_under(runtime.path(), ::getuid());
    const std::string point = root + "/" + kId;
    ::mkdir(root.c_str(), 0700);
    c.lay(point);
    const auto failure = prepareMountPoint({root, point, c.link});
    EXPECT_EQ(failure.has_value(), c.fails) << c.name << ": " << failure.value_or("");
    if (failure) {
      EXPECT_NE(failure->find("is in the way"), std::string::npos) << c.name << ": " << *failure;
    }
    // Checked for failing cases too: a refused file or full folder must still be standing.
    EXPECT_EQ(kindOf(point), c.after) << c.name;
    struct stat st {};
    if (!c.link && !c.fails) {
      EXPECT_TRUE(::lstat(point.c_str(), &st) == 0 && (st.st_mode & 07777) == 0700) << c.name;
    }
    EXPECT_EQ(kindOf(root), Kind::folder) << c.name;
  }
}

// A root that is not the person's own is refused before anything is made in it, and a mount
// point that is not one name directly inside the root is refused before the root is looked at.
TEST(MountPoint, PreparingRefusesWhatLeavesTheRoot) {
  pelk::testing::TempDir runtime;
  const std::string elsewhere = runtime.path() + "/elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  const std::string root = platform::mount_root_under(runtime.path(), ::getuid());
  // The link leads to a folder this same user has just made, so ownership cannot be the reason for
  // the refusal; the root being a link is.
  ASSERT_EQ(::symlink(elsewhere.c_str(), root.c_str()), 0);
  auto refused = prepareMountPoint({root, root + "/" + kId, false});
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("is not a folder"), std::string::npos) << *refused;
  EXPECT_EQ(kindOf(elsewhere + "/" + kId), Kind::none);

  ASSERT_EQ(::unlink(root.c_str()), 0);
  // These break different checks: the first two lie in another folder than the root, "/.." has the
  // root as its folder but is no plain name, and the root itself is not inside itself.
  for (const std::string& point : {root + "/../" + kId, root + "/a/" + kId, root + "/..", root}) {
    auto r = prepareMountPoint({root, point, false});
    ASSERT_TRUE(r) << point;
    EXPECT_NE(r->find("is not a mount point of"), std::string::npos) << *r;
  }
  // The link was unlinked above, so a root found here would have been made by a refused call.
  EXPECT_EQ(kindOf(root), Kind::none);
  EXPECT_EQ(kindOf(runtime.path() + "/" + kId), Kind::none);
}

}  // namespace
}  // namespace pelk::desktop
