// The scratch root a bench run can be made to share with other accounts, and the tidying of what
// ended runs left beside it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "smb/adapter/startup/old_scratch.h"
#include "smb/adapter/startup/scratch_root.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

namespace fs = std::filesystem;

// A user id other than the one the tests run as. Giving a folder to it needs the right to change
// owners, as root has; without that the chown assertions fail.
constexpr uid_t kNobody = 65534;

// Uses lstat, so a link would show its own mode. The mask drops the file type and keeps the
// permission, set-id and sticky bits.
mode_t mode_of_path(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(ScratchRoot, APredictableRootIsMadePrivateWhateverTheMask) {
  pelk::testing::TempDir tmp("root-made");
  // A mask of 0 strips nothing, so the 0700 checked below has to come from the code itself. The
  // mask belongs to the whole process and is put back before the first ASSERT, so a failure cannot
  // leave it changed for later tests.
  const mode_t old_mask = ::umask(0);
  auto root = prepare_scratch_root({tmp.join("pelkos-smb-77"), true, false});
  ::umask(old_mask);
  ASSERT_TRUE(root.ok()) << root.error();
  // The expected path is resolved as well, since the temporary folder may itself lie behind a
  // link.
  EXPECT_EQ(*root, fs::canonical(tmp.join("pelkos-smb-77")).string());
  EXPECT_EQ(mode_of_path(*root), 0700u);
  // Our own private folder from an earlier run is used again.
  EXPECT_TRUE(prepare_scratch_root({tmp.join("pelkos-smb-77"), true, false}).ok());
}

// Each case puts something unsuitable at the path first, then expects the complete error sentence
// with its own reason in it.
TEST(ScratchRoot, APredictableRootSomeoneElseCouldReachStopsStartUp) {
  pelk::testing::TempDir tmp("root-refused");
  const std::string own = tmp.join("own");
  ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* why;
  } cases[] = {
      {"another user's folder",
       [](const std::string& p) {
         ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
         // An ASSERT inside a lambda leaves only the lambda, so the case goes on to its checks
         // even when this fails.
         ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
       },
       "it belongs to user 65534"},
      {"a group-writable folder",
       [](const std::string& p) {
         ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
         ASSERT_EQ(::chmod(p.c_str(), 0770), 0);
       },
       "its mode 0770 lets others in"},
      {"a link to our own private folder", [&](const std::string& p) { ASSERT_EQ(::symlink(own.c_str(), p.c_str()), 0); },
       "it is a link"},
      {"a file", [&](const std::string& p) { tmp.write(fs::path(p).filename().string(), "x"); }, "it is not a folder"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh name, so mkdir and symlink never meet what the case before left.
    const std::string path = tmp.join("pelkos-smb-" + std::to_string(++n));
    c.make(path);
    auto root = prepare_scratch_root({path, true, false});
    ASSERT_FALSE(root.ok());
    EXPECT_EQ(root.error(), "the scratch root " + path + " is not ours alone (" + c.why + "); nothing was written there");
    // Matters most for the link case: a root used through the link would have put its files in
    // own.
    EXPECT_TRUE(fs::is_empty(own));
  }
}

TEST(ScratchRoot, ARootThePersonNamedIsTakenAsItIs) {
  pelk::testing::TempDir tmp("root-named");
  const std::string shared = tmp.join("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
  // The mask also applies to mkdir, so under 022 the folder would start at 0755; chmod sets the
  // exact mode the test relies on.
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  auto root = prepare_scratch_root({shared, false, false});
  ASSERT_TRUE(root.ok()) << root.error();
  EXPECT_EQ(mode_of_path(shared), 0777u);
  // The parents a and a/b are missing too, so this also covers making the whole chain.
  auto made = prepare_scratch_root({tmp.join("a/b/stage"), false, false});
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(mode_of_path(tmp.join("a/b/stage")), 0700u);
}

TEST(ScratchRoot, TheSupportFoldersStageIsKeptPrivateWhoeverMadeIt) {
  pelk::testing::TempDir tmp("root-stage");
  const std::string stage = tmp.join("stage");
  ASSERT_EQ(::mkdir(stage.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(stage.c_str(), 0755), 0);
  // Only the last flag differs from the named root above, and it alone turns 0755 into 0700
  // instead of leaving the mode as found.
  ASSERT_TRUE(prepare_scratch_root({stage, false, true}).ok());
  EXPECT_EQ(mode_of_path(stage), 0700u);
}

// Replaces the process probe with a set of ids, so the results do not depend on what runs on the
// machine: 300 is alive and every other id has ended.
class EndedRuns : public ::testing::Test {
 protected:
  pelk::testing::TempDir tmp{"ended-runs"};
  std::set<pid_t> running{300};
  // Looks the id up in running at each call, so a test may change the set after the fixture is
  // built.
  ProcessAlive alive = [this](pid_t pid) { return running.contains(pid); };

  std::string folder(const std::string& name, mode_t mode = 0700) {
    const std::string path = tmp.join(name);
    EXPECT_EQ(::mkdir(path.c_str(), mode), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }
};

// Two folders qualify and each other entry breaks one rule, so a check that is lost shows up as an
// extra path in found.
TEST_F(EndedRuns, OnlyOurOwnPrivateFoldersOfEndedRunsAreTidied) {
  const std::string ended = folder("pelkos-smb-100");
  // The decimal parser accepts a leading plus, and the path returned keeps it as it stands in the
  // listing.
  folder("pelkos-smb-+101");
  folder("pelkos-smb-300");           // still running
  folder("pelkos-smb-0");             // no process id
  folder("pelkos-smb-2147483648");    // beyond a process id
  folder("pelkos-smb-12x");
  folder("pelkos-smb-102", 0750);     // its group may read it
  const std::string theirs = folder("pelkos-smb-103");
  ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0);
  tmp.write("pelkos-smb-104", "a file");
  // A link another account planted, to a folder of ours that must not be touched.
  const std::string target = folder("precious");
  // The target is a private folder of ours and 105 is not running, so only the link check keeps
  // this entry out.
  ASSERT_EQ(::symlink(target.c_str(), tmp.join("pelkos-smb-105").c_str()), 0);

  std::vector<std::string> found = ended_run_folders(tmp.path(), alive);
  // The listing order is whatever the directory gives, so both sides are sorted. The plus sign
  // sorts before digits, which puts the +101 path ahead of the 100 one.
  std::sort(found.begin(), found.end());
  std::vector<std::string> expected{ended, tmp.join("pelkos-smb-+101")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
}

// Runs the finder and the tidying together: 100 holds only an empty recovery folder and goes,
// while 101 holds a parked save and stays.
TEST_F(EndedRuns, AnEmptyFolderGoesAndAParkedSaveKeepsItsFolder) {
  const std::string empty = folder("pelkos-smb-100");
  ASSERT_EQ(::mkdir((empty + "/recovery").c_str(), 0700), 0);
  const std::string with_parked = folder("pelkos-smb-101");
  tmp.write("pelkos-smb-101/recovery/report.part", "bytes of a save");
  tmp.write("pelkos-smb-101/recovery/report.txt", "where it belongs");
  // 300 counts as running, so the finder skips this folder and it reaches tidy_scratch only
  // through the first list.
  const std::string own = folder("pelkos-smb-300");

  pelk::testing::StderrCapture err;
  tidy_scratch({own}, ended_run_folders(tmp.path(), alive));
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_TRUE(fs::exists(with_parked + "/recovery/report.part"));
  EXPECT_TRUE(fs::exists(own)) << "this run's own scratch folder stays, empty or not";
  // The .part and .txt files in recovery together count as one parked save, not two.
  EXPECT_EQ(err.count("pelkos-smb: 1 uncommitted save(s) parked in " + with_parked +
                      "/recovery from an earlier run; nothing replays them"),
            1u);
}

}  // namespace
}  // namespace pelk::smb::adapter
