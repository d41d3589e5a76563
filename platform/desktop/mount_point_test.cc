#include "platform/desktop/mount_point.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/temp_dir.h"

namespace pelk::desktop {
namespace {

constexpr const char* kId = "01hzx3q9k7abcdefghjkmnpqrs";

TEST(MountPoint, OnlyADriveIdBecomesAMountPoint) {
  EXPECT_EQ(mountPointFor(kId), std::string("/Volumes/pelk/") + kId);
  for (const char* bad : {"", "../../etc", "01hzx3q9k7abcdefghjkmnpqr'", "01HZX3Q9K7ABCDEFGHJKMNPQRS",
                          "01hzx3q9k7abcdefghjkmnpqrsx", "01hzx3q9k7abcdefghjkmnpqri", "a/b"}) {
    EXPECT_EQ(mountPointFor(bad), std::nullopt) << bad;
  }
}

TEST(MountPoint, TheStepPassesValuesOnlyAsArguments) {
  const MountPointPlan folder{std::string("/Volumes/pelk/") + kId, ""};
  auto argv = mountPointCommand(folder, 1000);
  ASSERT_EQ(argv.size(), 6u);
  EXPECT_EQ(argv[0], "/bin/sh");
  EXPECT_EQ(argv[1], "-c");
  EXPECT_EQ(argv[2], mountPointScript());
  EXPECT_EQ(argv[3], "pelk-mountpoint");
  EXPECT_EQ(argv[4], folder.mount_point);
  EXPECT_EQ(argv[5], "1000");
  EXPECT_EQ(mountPointScript().find(kId), std::string_view::npos);
  auto linked = mountPointCommand({folder.mount_point, "/run/user/1000/pelkDrive/volumes/x"}, 1000);
  EXPECT_EQ(linked.back(), "/run/user/1000/pelkDrive/volumes/x");
}

// The script itself refuses a mount point outside the suite's folder, a user id that is not a
// number and a relative link, before it makes or changes anything.
TEST(MountPoint, TheScriptRefusesWhatIsNoPlainMountPoint) {
  pelk::testing::TempDir dir;
  const std::string marker = dir.path() + "/untouched";
  const std::vector<std::vector<std::string>> refused{
      {"/Volumes/pelk/../../" + marker.substr(1), "0"},
      {marker, "0"},
      {"/Volumes/pelk/a/b", "0"},
      {"/Volumes/pelk/..", "0"},
      {std::string("/Volumes/pelk/") + kId, "0; touch " + marker},
      {std::string("/Volumes/pelk/") + kId, "1000", "relative/link"},
  };
  for (const auto& args : refused) {
    std::vector<std::string> argv{"-c", std::string(mountPointScript()), "pelk-mountpoint"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOutcome out = runProcess("/bin/sh", argv);
    EXPECT_EQ(out.status, 2) << args[0] << " " << args[1];
    EXPECT_NE(::access(marker.c_str(), F_OK), 0);
  }
}

TEST(MountPoint, PreparingRunsTheStepOnlyWhenTheMountPointIsNotReady) {
  pelk::testing::TempDir dir;
  std::vector<std::vector<std::string>> ran;
  ProcessOutcome answer{0, ""};
  AdministratorRunner runner{[&](const std::vector<std::string>& argv) {
    ran.push_back(argv);
    return answer;
  }};
  // A folder that exists is ready; so is a link naming exactly the plan's link.
  EXPECT_EQ(prepareMountPoint({dir.path(), ""}, 1000, runner), std::nullopt);
  const std::string link = dir.path() + "/point";
  ASSERT_EQ(::symlink("/run/x/volumes/id", link.c_str()), 0);
  EXPECT_EQ(prepareMountPoint({link, "/run/x/volumes/id"}, 1000, runner), std::nullopt);
  EXPECT_TRUE(ran.empty());

  // A link to another place, or nothing at all, runs the step; its failure is the sentence.
  EXPECT_EQ(prepareMountPoint({link, "/run/y/volumes/id"}, 1000, runner), std::nullopt);
  answer = {126, "Not authorized"};
  EXPECT_EQ(prepareMountPoint({dir.path() + "/missing", ""}, 1000, runner), "Not authorized");
  answer = {1, ""};
  EXPECT_EQ(prepareMountPoint({dir.path() + "/missing", ""}, 1000, runner), "mountpoint not created");
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_EQ(ran[0], mountPointCommand({link, "/run/y/volumes/id"}, 1000));
}

}  // namespace
}  // namespace pelk::desktop
