// Daemon socket paths: a path that fits is left alone, a longer one is reached from its folder by
// its bare name (the working directory moves, and says so), one whose file name alone is too long
// is refused; drive sockets are named by the id's last eight characters.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "smb/adapter/service/reachable_socket.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

// Gives an empty string when getcwd fails, which then shows up as a mismatch in the comparisons.
std::string working_directory() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Each case starts in a folder of its own and the process's working directory comes back after.
class ReachableSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    // An open descriptor rather than a path, so that TearDown can return with fchdir wherever the
    // test has moved to.
    saved_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(saved_, 0);
  }
  // Runs before dir_ is destroyed, so the process has left the temporary folder by then.
  void TearDown() override {
    EXPECT_EQ(::fchdir(saved_), 0);
    ::close(saved_);
  }
  // A folder under the temporary one whose path is exactly `length` bytes.
  std::string folder_of_length(size_t length) {
    // Pads a single new component with 'f' up to the length. The length must exceed that of the
    // temporary path plus its slash, or the unsigned subtraction below wraps. A length can be used
    // once per test, since mkdir fails on a folder that exists.
    std::string path = dir_.path() + "/";
    EXPECT_LT(path.size(), length);
    path += std::string(length - path.size(), 'f');
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    return path;
  }

  pelk::testing::TempDir dir_{"socket"};
  int saved_ = -1;
};

TEST_F(ReachableSocket, PathsThatFitStayAndLongerOnesAreReachedFromTheirFolder) {
  struct Case {
    const char* what;
    size_t length;  // of the whole path
    bool moves;
  };
  const Case cases[] = {
      {"103 bytes: unchanged", 103, false},
      {"104 bytes: from its folder", 104, true},
      {"200 bytes: from its folder", 200, true},
  };
  // A case that moves leaves the process in its folder for the next one. That does no harm,
  // because the paths are absolute and the starting directory is read afresh each time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "drive-abcdefgh.sock";
    // The name is 19 bytes and the slash 1, so a 104-byte path needs a folder of 84 bytes and a
    // 103-byte path one of 83.
    const std::string folder = folder_of_length(c.length - name.size() - 1);
    const std::string path = folder + "/" + name;
    ASSERT_EQ(path.size(), c.length);
    const std::string before = working_directory();
    // Made anew for each case, so the line count below covers one call only.
    pelk::testing::StderrCapture err;
    auto reached = reachable_socket(path);
    ASSERT_TRUE(reached.ok()) << reached.error().text;
    if (!c.moves) {
      EXPECT_EQ(*reached, path);
      EXPECT_EQ(working_directory(), before);
      EXPECT_TRUE(err.lines().empty()) << err.text();
      continue;
    }
    EXPECT_EQ(*reached, name);
    // getcwd answers with links resolved, so this equality needs a temporary path that has none.
    EXPECT_EQ(working_directory(), folder);
    ASSERT_EQ(err.lines().size(), 1u) << err.text();
    EXPECT_EQ(err.lines()[0], "pelkos-smb: " + path + " is " + std::to_string(c.length) +
                                  " bytes and sun_path holds 103; working directory moved to " + folder +
                                  " and the daemon reached as " + name);
  }
}

TEST_F(ReachableSocket, ARelativePathIsJoinedToTheWorkingDirectoryFirst) {
  const std::string base = dir_.join("base");
  ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
  const std::string sub(100, 'r');
  ASSERT_EQ(::mkdir((base + "/" + sub).c_str(), 0700), 0);
  ASSERT_EQ(::chdir(base.c_str()), 0);
  // 100 + 1 + 11 = 112 bytes. The relative part must pass the limit by itself, because its length
  // is tested before it is joined; a shorter one would come back unchanged.
  const std::string relative = sub + "/pelkos.sock";
  ASSERT_GE(relative.size(), 104u);
  // The message is expected to give the joined path and its length, not the 112 bytes passed in.
  const std::string full = base + "/" + relative;

  pelk::testing::StderrCapture err;
  auto reached = reachable_socket(relative);
  ASSERT_TRUE(reached.ok()) << reached.error().text;
  EXPECT_EQ(*reached, "pelkos.sock");
  EXPECT_EQ(working_directory(), base + "/" + sub);
  ASSERT_EQ(err.lines().size(), 1u) << err.text();
  EXPECT_EQ(err.lines()[0], "pelkos-smb: " + full + " is " + std::to_string(full.size()) +
                                " bytes and sun_path holds 103; working directory moved to " + base + "/" + sub +
                                " and the daemon reached as pelkos.sock");
}

TEST_F(ReachableSocket, PathsThatCannotBeReachedAreRefusedAndTheDirectoryStays) {
  // One byte over the limit, so moving to the folder would not help.
  const std::string long_name(104, 'n');
  const std::string too_long = dir_.path() + "/" + long_name;
  // The folder of 110 'd's is not created: the path is refused from its text alone, because its
  // last component is "..". Its length only serves to get it past the early return for paths that
  // fit.
  const std::string no_name = dir_.path() + "/" + std::string(110, 'd') + "/..";
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {too_long, too_long + " is 104 bytes and sun_path holds 103; even its file name does not fit"},
      {no_name, no_name + " does not name a socket in a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string before = working_directory();
    pelk::testing::StderrCapture err;
    auto reached = reachable_socket(c.path);
    ASSERT_FALSE(reached.ok());
    EXPECT_EQ(reached.error().text, c.error);
    // The refusal must come before any chdir, and with no line logged, since nothing moved.
    EXPECT_EQ(working_directory(), before);
    EXPECT_TRUE(err.lines().empty()) << err.text();
  }
}

TEST(DriveSocketName, TheLastEightCharactersOfTheIdOrTheWholeShortId) {
  struct Case {
    const char* id;
    const char* name;
  };
  // Ids longer than, shorter than and exactly eight characters; the last pins the boundary, where
  // the tail and the whole id are the same.
  const Case cases[] = {
      {"01HZX4Q7RM3K9T2VBN6PWDCYAE", "drive-6PWDCYAE.sock"},  // 26 characters
      {"abc", "drive-abc.sock"},
      {"ABCDEFGH", "drive-ABCDEFGH.sock"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::drive_socket_name(c.id), c.name) << c.id;
  }
}

}  // namespace
}  // namespace pelk::smb::adapter
