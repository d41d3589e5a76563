/*
 * Checks the path layout as plain strings, then runs both claims against real folders in temporary
 * directories. The claim tests cover a fresh folder, one with too wide a mode, and things that
 * must be refused: links, files and other users' folders. Refusals are recognised by their error
 * text, so a claim that fails for the wrong reason is noticed. Cases that need a foreign owner run
 * only as root, because only root may give folders away.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace pelk::platform {
namespace {

// Whether a folder holds nothing: a refused claim made nothing where a link pointed.
bool folder_is_empty(const std::string& path) {
  DIR* d = ::opendir(path.c_str());
  // A folder that can't be opened counts as not empty, so a missing one can't satisfy the caller's
  // check.
  if (!d) return false;
  bool empty = true;
  while (dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    // readdir lists these two entries even in an empty folder.
    if (n != "." && n != "..") empty = false;
  }
  ::closedir(d);
  return empty;
}

TEST(Places, LayOutUnderTheDataHome) {
  Places p = Places::for_home("/home/ann");
  EXPECT_EQ(p.support(), "/home/ann/.local/share/pelkDrive");
  EXPECT_EQ(p.group(), "/home/ann/.local/share/pelkDrive/group");
  EXPECT_EQ(p.daemon_socket(), "/home/ann/.local/share/pelkDrive/group/pelkos.sock");
  EXPECT_EQ(p.drive_socket("01HZX3Q9K7ABCDEFGH"), "/home/ann/.local/share/pelkDrive/group/drive-ABCDEFGH.sock");
  EXPECT_EQ(p.config(), "/home/ann/.local/share/pelkDrive/group/config");
  EXPECT_EQ(p.drives(), "/home/ann/.local/share/pelkDrive/drives");
  // The constructor takes the data home directly, so the home "/h" plays no part in the result.
  EXPECT_EQ(Places("/h", "/data").support(), "/data/pelkDrive");
  // An id shorter than eight characters goes into the name whole.
  EXPECT_EQ(drive_socket_name("ABC"), "drive-ABC.sock");
}

TEST(Places, ClaimMakesTheGroupPrivateAndRefusesALink) {
  testing::TempDir home;
  Places p = Places::for_home(home.path());
  auto claimed = p.claim_group();
  ASSERT_TRUE(claimed) << claimed.error().text;
  struct stat st {};
  ASSERT_EQ(::stat(p.group().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ::chmod(p.group().c_str(), 0755);
  // The second claim finds the folder already there and must still narrow it from 0755 to 0700.
  ASSERT_TRUE(p.claim_group());
  ASSERT_EQ(::stat(p.group().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  testing::TempDir other;
  Places linked = Places::for_home(other.path());
  // Makes the parent that the link is placed in, but not the group folder itself.
  ASSERT_TRUE(linked.make_support());
  // The link leads to a real folder of our own with mode 0700, so being a link is the only ground
  // left for refusing it.
  ASSERT_EQ(::symlink(p.group().c_str(), linked.group().c_str()), 0);
  EXPECT_FALSE(linked.claim_group());
}

TEST(Places, ClaimRefusesAFolderOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "changing owners needs root";
  testing::TempDir home;
  Places p = Places::for_home(home.path());
  ASSERT_TRUE(p.make_support());
  // Made by hand rather than claimed, so that the claim below meets an existing folder of another
  // owner.
  ASSERT_EQ(::mkdir(p.group().c_str(), 0700), 0);
  // Any uid but root's own 0 would do; the account need not exist.
  ASSERT_EQ(::chown(p.group().c_str(), 12345, 12345), 0);
  auto r = p.claim_group();
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text.find("belongs to another user"), std::string::npos);
}

TEST(MountRoot, IsTheSessionsRuntimeFolderOrTheLoginManagersOne) {
  // runtime is an optional so that an unset variable and an empty one can be told apart in the
  // table.
  struct Case {
    std::optional<std::string> runtime;
    std::string root;
  };
  const std::vector<Case> cases{
      {"/run/user/1000", "/run/user/1000/pelk"},
      {"/run/user/1000/", "/run/user/1000/pelk"},
      {std::nullopt, "/run/user/1000/pelk"},
      // A relative runtime folder is no runtime folder: it would follow the working folder.
      {"run/user/1000", "/run/user/1000/pelk"},
      {"", "/run/user/1000/pelk"},
  };
  for (const auto& c : cases) EXPECT_EQ(mount_root_under(c.runtime, 1000), c.root) << c.runtime.value_or("(unset)");
}

TEST(MountRoot, ClaimMakesItPrivateAndNarrowsAWiderOne) {
  testing::TempDir runtime;
  const std::string root = mount_root_under(runtime.path(), ::getuid());
  auto claimed = claim_mount_root(root);
  ASSERT_TRUE(claimed) << claimed.error().text;
  EXPECT_EQ(*claimed, root);
  struct stat st {};
  // lstat rather than stat, so a link in the root's place would show up as a link.
  ASSERT_EQ(::lstat(root.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The wider mask also proves that the setuid, setgid and sticky bits are clear.
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
  ASSERT_TRUE(claim_mount_root(root));
  ASSERT_EQ(::lstat(root.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// Each refusal leaves whatever was there untouched and says what is wrong in its sentence.
TEST(MountRoot, ClaimRefusesWhatIsNotThePersonsOwnFolder) {
  testing::TempDir dir;
  // The target of both link cases. It stays empty unless a claim follows a link and makes
  // something inside it.
  const std::string elsewhere = dir.path() + "/elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
  struct Case {
    std::string name;
    std::function<std::string()> lay;  // answers the runtime folder
    std::string says;
  };
  const bool root = ::geteuid() == 0;
  // The lambdas capture by reference and run only in the loop below, while dir and elsewhere are
  // still alive. Each uses a folder name of its own, so the cases don't disturb one another.
  std::vector<Case> cases{
      {"no runtime folder", [&] { return dir.path() + "/missing"; }, "there is no runtime folder for this session"},
      {"the root is a link",
       [&] {
         // The runtime folder itself is sound here; only the "pelk" inside it is a link, so the
         // refusal has to come from opening the root.
         const std::string run = dir.path() + "/linked";
         ::mkdir(run.c_str(), 0700);
         (void)::symlink(elsewhere.c_str(), (run + "/pelk").c_str());
         return run;
       },
       "/linked/pelk is not a folder"},
      {"the root is a file",
       [&] {
         const std::string run = dir.path() + "/file";
         ::mkdir(run.c_str(), 0700);
         (void)dir.write("file/pelk", "x");
         return run;
       },
       "/file/pelk is not a folder"},
      {"the runtime folder is a link",
       [&] {
         // Here the runtime folder is the link, which must be refused before "pelk" is made;
         // followed, it would leave "pelk" in elsewhere.
         const std::string run = dir.path() + "/runlink";
         (void)::symlink(elsewhere.c_str(), run.c_str());
         return run;
       },
       "/runlink is not a folder"},
  };
  if (root) {
    cases.push_back({"the root belongs to another user",
                     [&] {
                       // The outer folder stays root's and passes the first owner check, so the
                       // refusal comes from the second and names the mount root.
                       const std::string run = dir.path() + "/theirs";
                       ::mkdir(run.c_str(), 0700);
                       ::mkdir((run + "/pelk").c_str(), 0700);
                       (void)::chown((run + "/pelk").c_str(), 12345, 12345);
                       return run;
                     },
                     "belongs to another user; refusing to use it as the mount root"});
    cases.push_back({"the runtime folder belongs to another user",
                     [&] {
                       // Now the outer folder is foreign, and the claim stops at the first owner
                       // check, before making the root.
                       const std::string run = dir.path() + "/other-session";
                       ::mkdir(run.c_str(), 0700);
                       (void)::chown(run.c_str(), 12345, 12345);
                       return run;
                     },
                     "belongs to another user; refusing to use it as the session's runtime folder"});
  }
  for (const auto& c : cases) {
    // lay() builds the case on disk and answers its runtime folder, so it has to run before the
    // claim.
    const std::string root_path = mount_root_under(c.lay(), ::getuid());
    auto r = claim_mount_root(root_path);
    // Fatal on success, because the next line reads an error that would not be there.
    ASSERT_FALSE(r) << c.name;
    EXPECT_NE(r.error().text.find(c.says), std::string::npos) << c.name << ": " << r.error().text;
  }
  // Checked once after all cases, since both link cases share this target.
  EXPECT_TRUE(folder_is_empty(elsewhere));
}

}  // namespace
}  // namespace pelk::platform
