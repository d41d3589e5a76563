// The group container is claimed only for a process that runs with the person's own home; narrow
// takes a file others could read back to 0600 without following a link; share scratch folders
// hold a person's bytes, so every one made is 0700 whatever the umask.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "smb/adapter/service/container_claim.h"
#include "smb/adapter/service/narrow.h"
#include "smb/adapter/service/share_scratch.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

using pelk::testing::StderrCapture;
using pelk::testing::TempDir;

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

TEST(ContainerClaim, AnotherHomeClaimsNothingAndSaysNothing) {
  TempDir home("claim");
  const auto places = platform::Places::for_home(home.path());
  StderrCapture err;
  // The test's home is not the real home of the user running it.
  EXPECT_EQ(claim_group_container(places), std::nullopt);
  EXPECT_EQ(claim_group_container(places, std::nullopt), std::nullopt);
  EXPECT_EQ(claim_group_container(places, home.join("other")), std::nullopt);
  EXPECT_FALSE(exists(places.support()));
  EXPECT_TRUE(err.lines().empty()) << err.text();
}

TEST(ContainerClaim, TheRealHomeClaimsTheContainerOrSaysThereIsNone) {
  struct Case {
    const char* what;
    bool group_is_a_link;
    const char* line;  // after the container's path, when it is claimed
  };
  const Case cases[] = {
      {"claimed", false, nullptr},
      {"a link in the container's place", true,
       "macOS returned no app group container; every access there may ask the person for App Data access"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir home("claim");
    const auto places = platform::Places::for_home(home.path());
    if (c.group_is_a_link) {
      ASSERT_TRUE(platform::make_private_folder(places.support()).ok());
      ASSERT_EQ(::symlink(home.path().c_str(), places.group().c_str()), 0);
    }
    // The same home spelled with a repeated slash and a "." is still the real home.
    auto line = claim_group_container(places, home.path() + "//.");
    ASSERT_TRUE(line.has_value());
    if (c.line) {
      EXPECT_EQ(*line, c.line);
      continue;
    }
    EXPECT_EQ(*line, "claimed the app group container from macOS (" + places.group() + ")");
    EXPECT_EQ(mode_of(places.group()), 0700u);
  }
}

TEST(Narrow, AFileOthersCouldReadComesBackTo0600AndOnlyThat) {
  TempDir dir("narrow");
  struct Case {
    mode_t mode;
    std::optional<mode_t> former;
  };
  const Case cases[] = {{0644, 0644}, {0600, std::nullopt}, {0640, 0640}, {0604, 0604}, {0400, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string path = dir.write("log", "x");
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    EXPECT_EQ(narrow(path), c.former);
    EXPECT_EQ(mode_of(path), c.former ? 0600u : c.mode);
  }
  // A link is not followed: the file it names keeps its mode.
  const std::string target = dir.write("target", "x");
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  ASSERT_EQ(::symlink(target.c_str(), dir.join("link").c_str()), 0);
  EXPECT_EQ(narrow(dir.join("link")), std::nullopt);
  EXPECT_EQ(mode_of(target), 0644u);
  EXPECT_EQ(narrow(dir.join("missing")), std::nullopt);
}

TEST(ShareScratch, EveryFolderMadeIs0700AndADrivesOwnFolderIsNarrowed) {
  const std::string id = "01HZX4Q7RM3K9T2VBN6PWDCYAE";
  struct Case {
    const char* what;
    bool with_drive;
    std::optional<mode_t> root_before;    // none: the root does not exist yet
    std::optional<mode_t> folder_before;  // the drive's folder, when it exists already
    mode_t root_after;
  };
  const Case cases[] = {
      {"a drive's folder in a new root", true, std::nullopt, std::nullopt, 0700},
      {"a drive's folder in a root the person made", true, 0755, std::nullopt, 0755},
      {"a drive's folder an earlier run left 0755", true, 0700, 0755, 0700},
      {"the share without a drive, new root", false, std::nullopt, std::nullopt, 0700},
      {"the share without a drive, a root the person made", false, 0755, std::nullopt, 0755},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir("scratch");
    const std::string root = dir.join("support/stage");
    if (c.root_before) {
      ASSERT_TRUE(platform::make_private_folder(root).ok());
      ASSERT_EQ(::chmod(root.c_str(), *c.root_before), 0);
    }
    const std::string drive_folder = root + "/6PWDCYAE";
    if (c.folder_before) {
      ASSERT_EQ(::mkdir(drive_folder.c_str(), 0700), 0);
      ASSERT_EQ(::chmod(drive_folder.c_str(), *c.folder_before), 0);
    }
    const mode_t old_mask = ::umask(0);
    auto made = make_share_scratch(root, c.with_drive ? std::optional<std::string>(id) : std::nullopt);
    ::umask(old_mask);
    ASSERT_TRUE(made.ok()) << made.error().text;
    EXPECT_EQ(*made, c.with_drive ? drive_folder : root);
    EXPECT_EQ(mode_of(root), c.root_after);
    if (!c.root_before) {
      EXPECT_EQ(mode_of(dir.join("support")), 0700u);
    }
    if (c.with_drive) {
      EXPECT_EQ(mode_of(drive_folder), 0700u);
    }
  }
}

TEST(ShareScratch, ALinkInADrivesFolderPlaceIsRefused) {
  TempDir dir("scratch");
  const std::string root = dir.join("stage");
  ASSERT_EQ(::mkdir(root.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(dir.join("elsewhere").c_str(), 0755), 0);
  ASSERT_EQ(::symlink(dir.join("elsewhere").c_str(), (root + "/ABCDEFGH").c_str()), 0);
  auto made = make_share_scratch(root, std::string("ABCDEFGH"));
  EXPECT_FALSE(made.ok());
  EXPECT_EQ(mode_of(dir.join("elsewhere")), 0755u);
}

}  // namespace
}  // namespace pelk::smb::adapter
