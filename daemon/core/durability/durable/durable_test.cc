/*
 * Exercises write, remove and settle on real files in temporary folders: what is left in the
 * folder, the file's mode, and the codes and texts of failures.
 */
#include "daemon/core/durability/durable/durable.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::durable {
namespace {

using testing::TempDir;

TEST(DurableWrite, LeavesOnlyThePrivateFile) {
  TempDir dir;
  ASSERT_TRUE(write(dir.join("storage"), "record"));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"storage"});
  struct stat st {};
  ::stat(dir.join("storage").c_str(), &st);
  // The mask drops the file type bits of st_mode, leaving the permissions to compare.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(*platform::read_file(dir.join("storage")), "record");
}

TEST(DurableWrite, APathEndingInDotDotNamesNoFile) {
  TempDir dir;
  auto r = write(dir.join(".."), "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, dir.join("..") + " names no file");
}

TEST(DurableWrite, AnExistingTemporaryOfTheChosenNameFailsWithoutTouchingTheTarget) {
  TempDir dir;
  std::string target = dir.write("label", "old");
  // The next temporaries this process will choose: occupy a run of them.
  std::string pid = std::to_string(::getpid());
  // The counter in the name is shared by the whole process, so the next number depends on the
  // writes made before this test. Taking 0 to 999 catches it as long as fewer than 1000 came
  // earlier.
  for (int n = 0; n < 1000; ++n) dir.write("label." + pid + "." + std::to_string(n) + ".tmp", "taken");
  auto r = write(target, "new");
  ASSERT_FALSE(r);
  // EEXIST shows that the temporary is created exclusively: the file in the way is neither reused
  // nor overwritten.
  EXPECT_EQ(r.error().code, EEXIST);
  EXPECT_EQ(*platform::read_file(target), "old");
}

TEST(DurableRemove, RemovesAndSettles) {
  TempDir dir;
  std::string p = dir.write("spill-entry", "x");
  ASSERT_TRUE(remove(p));
  EXPECT_FALSE(std::filesystem::exists(p));
  auto again = remove(p);
  ASSERT_FALSE(again);
  // Removing the same path twice reports the missing file, so callers must expect ENOENT.
  EXPECT_EQ(again.error().code, ENOENT);
  EXPECT_TRUE(settle(dir.path()));
}

}  // namespace
}  // namespace pelk::durable
