/*
 * Runs the narrowing functions on real files in a temporary folder. make_file sets up a file with
 * a chosen mode and age, the code under test works on it, and mode_of reads the mode back from
 * disk, so the reported outcome and the actual one are both checked. The warning text is compared
 * word for word.
 */
#include "daemon/core/sealing/private/private.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace pelk::private_files {
namespace {

using testing::TempDir;

unsigned mode_of(const std::string& path) {
  struct stat st {};
  // lstat reports on the path itself, so a link would show its own mode instead of its target's.
  EXPECT_EQ(lstat(path.c_str(), &st), 0);
  return st.st_mode & 0777;
}

// Makes a file of the given mode whose last change lies `age` seconds back.
std::string make_file(const TempDir& dir, const std::string& name, unsigned mode, long age) {
  std::string path = dir.write(name, "secret");
  // An explicit chmod gives the exact mode, since the umask can take bits away from a mode given
  // at creation.
  EXPECT_EQ(chmod(path.c_str(), mode), 0);
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = time(nullptr) - age;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  // The times are set last because writing the content would move the modification time back to
  // now. A negative age puts it in the future.
  EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  return path;
}

TEST(PrivateNarrow, WidenedFilesAreNarrowedAndTheirExposureIsTold) {
  struct Case {
    unsigned mode;
    long age;
    const char* clause;  // expected age clause, "" for none
  };
  // The rows stand on both sides of the hour limit. The first has 5 spare seconds, and 172805 /
  // 86400 is still 2 if the clock ticks during the test.
  const Case cases[] = {
      {0644, 2 * 86400 + 5, " it had stood that way for at least 2 day(s);"},
      {0640, 90 * 60, " it had stood that way for at least 1 hour(s);"},
      {0640, 30 * 60, ""},
      {0604, -3600, ""},  // modified "in the future": no age at all
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The age is part of the name, so the two 0640 rows get separate files.
    std::string path = make_file(dir, "key-" + std::to_string(c.age), c.mode, c.age);
    auto w = narrow(path);
    ASSERT_TRUE(w.has_value());
    EXPECT_TRUE(w->narrowed);
    EXPECT_EQ(w->mode, c.mode);
    // Only the row dated in the future may lack an age; the 30-minute row has one, although its
    // warning leaves it out.
    EXPECT_EQ(w->age.has_value(), c.age >= 0);
    EXPECT_EQ(mode_of(path), 0600u);
    char octal[8];
    snprintf(octal, sizeof octal, "%o", c.mode);
    EXPECT_EQ(widened_line("/k", "a drive key", *w),
              std::string("/k (a drive key) was mode 0") + octal +
                  ", so every account on this Mac could read it;" + c.clause +
                  " narrowed to 0600. Nothing here can un-read what was already read: if this Mac "
                  "has other accounts, treat it as disclosed.");
  }
}

TEST(PrivateNarrow, PrivateMissingAndLinkedFilesAreLeftAlone) {
  TempDir dir;
  // None of these modes has group or other bits, so even 0700 and 0400 must stay as they are
  // instead of becoming 0600.
  for (unsigned mode : {0600u, 0700u, 0400u}) {
    std::string path = make_file(dir, "p" + std::to_string(mode), mode, 10);
    EXPECT_FALSE(narrow(path).has_value());
    EXPECT_EQ(mode_of(path), mode);
  }
  EXPECT_FALSE(narrow(dir.join("missing")).has_value());

  // A link planted where the file should be is not followed: the target keeps its mode.
  std::string target = make_file(dir, "target", 0644, 10);
  std::string link = dir.join("link");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_FALSE(narrow(link).has_value());
  EXPECT_EQ(mode_of(target), 0644u);
}

TEST(PrivateNarrow, AnotherAccountsFileIsReportedNotChanged) {
  TempDir dir;
  std::string path = make_file(dir, "theirs", 0666, 10);
  // Giving a file away takes privilege, so an ordinary run skips here. As root, the process could
  // change the file, which makes the owner comparison the thing that keeps the mode at 0666.
  if (chown(path.c_str(), 4321, 4321) != 0) GTEST_SKIP() << "needs root to give a file away";
  auto w = narrow(path);
  ASSERT_TRUE(w.has_value());
  EXPECT_FALSE(w->narrowed);
  EXPECT_EQ(mode_of(path), 0666u);
  EXPECT_EQ(widened_line("/c", "config", *w),
            "/c (config) is mode 0666, so every account on this Mac can read it, and this process "
            "COULD NOT narrow it -- it does not own the file, or the filesystem carries no modes. "
            "It is still exposed; fix it by hand with chmod 600.");
}

TEST(PrivateAppendLog, CreatesPrivatelyNarrowsAndAppends) {
  TempDir dir;
  std::string fresh = dir.join("daemon.log");
  auto created = append_log(fresh);
  ASSERT_TRUE(created.ok()) << created.error().text;
  // A file created with 0600 has nothing to narrow, so no warning is due on first start.
  EXPECT_FALSE(created->widened.has_value());
  EXPECT_EQ(mode_of(fresh), 0600u);

  std::string open_log = make_file(dir, "open.log", 0644, 10);
  auto opened = append_log(open_log);
  ASSERT_TRUE(opened.ok()) << opened.error().text;
  ASSERT_TRUE(opened->widened.has_value());
  EXPECT_EQ(opened->widened->mode, 0644u);
  EXPECT_EQ(mode_of(open_log), 0600u);
  // The descriptor is in append mode, so the bytes land after the existing "secret" without a
  // seek.
  ASSERT_EQ(write(opened->fd.get(), "+more", 5), 5);
  auto text = platform::read_file(open_log);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "secret+more");

  std::string link = dir.join("log-link");
  ASSERT_EQ(symlink(open_log.c_str(), link.c_str()), 0);
  EXPECT_FALSE(append_log(link).ok());
  // O_CREAT makes the last path component only, so missing folders are an error.
  EXPECT_FALSE(append_log(dir.join("no/such/folder/log")).ok());
}

}  // namespace
}  // namespace pelk::private_files
