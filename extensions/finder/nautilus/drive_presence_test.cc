// Whether the account has a drive mounted, over mount roots laid by the test: a drive's link to a
// share its folder lists, and everything that only looks like one.
#include "extensions/finder/nautilus/drive_presence.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace {

// Ten digits and sixteen letters, all in the accepted alphabet, so the name passes
// pelk_is_drive_id() and each case turns on something else unless it picks another name.
constexpr const char* kDrive = "0123456789abcdefghjkmnpqrs";

TEST(DrivePresence, ADriveIsALinkToAShareThatIsStillThere) {
  struct Case {
    const char* name;
    std::function<void(const std::string& run)> lay;  // the mount root is run/pelk, made before
    bool mounted;
  };
  const std::string share = "gvfs/smb-share:port=14459,server=127.0.0.1,share=work";
  // Plain directories are enough to stand for a mounted share, because link_mounted() only checks
  // that the parent folder lists the share's name.
  auto shareThere = [share](const std::string& run) {
    ::mkdir((run + "/gvfs").c_str(), 0700);
    ::mkdir((run + "/" + share).c_str(), 0700);
  };
  auto link = [](const std::string& target, const std::string& at) { ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0); };
  const std::vector<Case> cases = {
      {"an empty mount root", [](const std::string&) {}, false},
      {"a drive's link to a share its folder lists",
       [&](const std::string& run) {
         shareThere(run);
         link(run + "/" + share, run + "/pelk/" + kDrive);
       },
       true},
      {"a relative link, from the mount root",
       [&](const std::string& run) {
         shareThere(run);
         // Resolved from run/pelk, ".." is run, so the folder opened is "../gvfs". The closing
         // slash also exercises the trimming of the target.
         link("../" + share + "/", run + "/pelk/" + kDrive);
       },
       true},
      {"a link whose share has gone",
       [&](const std::string& run) {
         ::mkdir((run + "/gvfs").c_str(), 0700);
         // symlink() succeeds without its target: gvfs exists but lists nothing, so the link
         // dangles.
         link(run + "/" + share, run + "/pelk/" + kDrive);
       },
       false},
      {"a link not named by a drive id",
       [&](const std::string& run) {
         shareThere(run);
         // The target is good here; only the four-character name "Work" rules the entry out.
         link(run + "/" + share, run + "/pelk/Work");
       },
       false},
      {"a mount point nothing is mounted on", [](const std::string& run) { ::mkdir((run + "/pelk/" + kDrive).c_str(), 0700); },
       false},
      {"a mount root that is a link to one with a drive",
       [&](const std::string& run) {
         shareThere(run);
         ::mkdir((run + "/real").c_str(), 0700);
         link(run + "/" + share, run + "/real/" + kDrive);
         ::rmdir((run + "/pelk").c_str());
         // The drive under run/real would be found if the root were followed, but opening the root
         // with O_NOFOLLOW fails on a link. The empty pelk folder has to go first to free its
         // name.
         link(run + "/real", run + "/pelk");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps one case's links from counting in the next.
    pelk::testing::TempDir run("drive-presence");
    ASSERT_EQ(::mkdir(run.join("pelk").c_str(), 0700), 0);
    c.lay(run.path());
    EXPECT_EQ(pelk_drive_mounted(run.join("pelk").c_str()) != FALSE, c.mounted);
  }
}

TEST(DrivePresence, TheMountRootIsTheRuntimeFoldersOrTheLoginManagers) {
  const char* before = ::getenv("XDG_RUNTIME_DIR");
  // Copied because setenv() may invalidate the string getenv() returned; afterwards `before` only
  // tells whether the variable was set.
  const std::string kept = before ? before : "";
  ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  char* root = pelk_mount_root();
  EXPECT_STREQ(root, "/run/user/1000/pelk");
  g_free(root);
  ::setenv("XDG_RUNTIME_DIR", "relative", 1);
  root = pelk_mount_root();
  // A value not starting with "/" is passed over, so the path is built from the effective user id.
  EXPECT_EQ(std::string(root), "/run/user/" + std::to_string(::geteuid()) + "/pelk");
  g_free(root);
  // An unset variable is unset again, not left as an empty string.
  if (before)
    ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
