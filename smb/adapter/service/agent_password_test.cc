// The share password in smb/pass: a valid one is used and never rewritten (rewriting it would
// unmount every live volume); a missing or short one is replaced by 32 hex digits, 0600 whatever
// the umask; one that others could read is narrowed and still used; and a crash at any step of
// writing a new one leaves the old file or the new one, never a torn or empty one.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "smb/adapter/service/agent_password.h"
#include "smb/adapter/service/private_replace.h"
#include "testing/crash.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter {
namespace {

using pelk::testing::StderrCapture;
using pelk::testing::TempDir;

// A new password is 16 random bytes as hex, so exactly 32 characters. The passwords the tests
// expect to be kept are shorter, so none of them can pass here as a new one.
bool is_new_password(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Uses lstat, so a link reports its own mode and not its target's. A missing path gives 0, which
// equals none of the modes the tests expect, so absence fails the check too. The mask 07777 keeps
// the set-id and sticky bits, so a stray one also shows.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A home folder of its own for one case, with the password's folder already made in it. The
// members are initialised in the order they are declared, and each is built from the ones above
// it, so the order must stay.
struct PassFile {
  TempDir home{"pass"};
  platform::Places places = platform::Places::for_home(home.path());
  std::string folder = platform::join(places.group(), "smb");
  std::string path = platform::join(folder, "pass");
  PassFile() { EXPECT_TRUE(platform::make_private_folder(folder).ok()); }
  void put(const std::string& bytes, mode_t mode) const {
    // The temporary folder's write takes a path relative to itself, so the home's path and the
    // slash after it are cut off.
    home.write(path.substr(home.path().size() + 1), bytes);
    ::chmod(path.c_str(), mode);
  }
  // A file that can't be read comes out as none, so "no file before" and "no file after" compare
  // equal in the crash test.
  std::optional<std::string> bytes() const {
    auto text = platform::read_file(path);
    return text ? std::optional<std::string>(*text) : std::nullopt;
  }
  // What the folder holds besides the password itself.
  std::vector<std::string> others() const {
    std::vector<std::string> out;
    DIR* d = ::opendir(folder.c_str());
    while (const dirent* e = d ? ::readdir(d) : nullptr) {
      const std::string name = e->d_name;
      if (name != "." && name != ".." && name != "pass") out.push_back(name);
    }
    if (d) ::closedir(d);
    return out;
  }
};

// Each case calls agent_password once on a prepared file. The minimum counts bytes after trimming:
// 14 letters and a two-byte é make 16 and are kept, while 15 letters inside six spaces are still
// 15 and are replaced. The umask 0377 would cut a creation mode of 0600 to 0400, so the expected
// 0600 shows that the mode doesn't rest on the umask.
TEST(AgentPassword, AValidPasswordIsUsedAsItIsAndAnyOtherIsReplaced) {
  const std::string twenty = "abcdefghij0123456789";
  struct Case {
    const char* what;
    std::optional<std::string> content;  // none: no file
    mode_t mode;
    mode_t umask;
    // The password the file's is taken as; the file is then not rewritten. None: a new one.
    std::optional<std::string> kept;
    bool narrowed_line;  // the narrowing line is printed
  };
  const std::string sixteen = "0123456789abcdef";
  const std::optional<std::string> replaced;
  const Case cases[] = {
      {"20 characters and a line feed", twenty + "\n", 0600, 022, twenty, false},
      {"surrounded by white space", "  \t" + twenty + " \r\n", 0600, 022, twenty, false},
      {"16 bytes exactly", sixteen, 0600, 022, sixteen, false},
      {"15 characters of which one takes two bytes", std::string("abcdefghijklmn\xc3\xa9"), 0600, 022,
       std::string("abcdefghijklmn\xc3\xa9"), false},
      {"mode 0644", twenty, 0644, 022, twenty, true},
      {"mode 0604", twenty, 0604, 022, twenty, true},
      {"15 characters", std::string("abcdefghijklmno"), 0600, 022, replaced, false},
      {"15 characters padded with white space", std::string("   abcdefghijklmno   "), 0600, 022, replaced, false},
      {"empty", std::string(), 0600, 022, replaced, false},
      {"not UTF-8", std::string(20, '\xff'), 0600, 022, replaced, false},
      {"missing", std::nullopt, 0600, 022, replaced, false},
      {"missing, umask 0", std::nullopt, 0600, 0, replaced, false},
      {"missing, umask 0377", std::nullopt, 0600, 0377, replaced, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PassFile pass;
    if (c.content) pass.put(*c.content, c.mode);
    // Stays all zero when there is no file. Its inode is read only for kept passwords, where the
    // file exists.
    struct stat before {};
    ::stat(pass.path.c_str(), &before);
    // The umask belongs to the whole process, so it is put back right after the call and before an
    // assertion can leave the test.
    const mode_t old_mask = ::umask(c.umask);
    StderrCapture err;
    auto password = agent_password(pass.path);
    ::umask(old_mask);
    ASSERT_TRUE(password.ok()) << password.error().text;
    struct stat after {};
    ASSERT_EQ(::stat(pass.path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    EXPECT_EQ(mode_of(pass.folder), 0700u);
    if (c.kept) {
      EXPECT_EQ(*password, *c.kept);
      // Compared with the original content and not with the trimmed password: a rewrite that
      // dropped the line feed would fail here.
      EXPECT_EQ(pass.bytes(), c.content);
      // Replacing by rename would give the name another inode, so this catches a rewrite even with
      // identical bytes.
      EXPECT_EQ(after.st_ino, before.st_ino);
    } else {
      EXPECT_TRUE(is_new_password(*password)) << *password;
      EXPECT_EQ(pass.bytes(), *password);
      // The next start finds it and keeps it.
      auto again = agent_password(pass.path);
      ASSERT_TRUE(again.ok());
      EXPECT_EQ(*again, *password);
    }
    if (c.narrowed_line) {
      ASSERT_EQ(err.lines().size(), 1u) << err.text();
      char former[8];
      std::snprintf(former, sizeof former, "0%o", static_cast<unsigned>(c.mode));
      EXPECT_EQ(err.lines()[0], "pelkos-smb: " + pass.path + " was mode " + former +
                                    ", so every account on this Mac could read the share password and mount this "
                                    "drive; narrowed to 0600. The password is NOT rotated here: rotating it unmounts "
                                    "every live volume. Treat it as disclosed.");
    } else {
      // The capture is still open, so for a replaced password this covers the second call as well.
      EXPECT_TRUE(err.lines().empty()) << err.text();
    }
    EXPECT_TRUE(pass.others().empty());
  }
}

// The target holds 30 valid bytes and has mode 0644. Reading through the link would return that
// text as the password, and narrowing through it would change the target's mode and print the
// line, so each way of following the link trips a check below.
TEST(AgentPassword, ALinkInThePasswordsPlaceIsNeitherFollowedNorKept) {
  PassFile pass;
  const std::string elsewhere = pass.home.write("elsewhere", "a password kept somewhere else\n");
  ::chmod(elsewhere.c_str(), 0644);
  ASSERT_EQ(::symlink(elsewhere.c_str(), pass.path.c_str()), 0);
  StderrCapture err;
  auto password = agent_password(pass.path);
  ASSERT_TRUE(password.ok()) << password.error().text;
  EXPECT_TRUE(is_new_password(*password));
  struct stat st {};
  // With stat, a link still in place would be reported as the regular file it points to.
  ASSERT_EQ(::lstat(pass.path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(pass.bytes(), *password);
  // The file the link named is untouched, its mode included.
  EXPECT_EQ(*platform::read_file(elsewhere), "a password kept somewhere else\n");
  EXPECT_EQ(mode_of(elsewhere), 0644u);
  EXPECT_TRUE(err.lines().empty()) << err.text();
}

// For the missing folder, the umask 0377 would turn a creation mode of 0700 into 0400, without
// write or search permission, and no password could be created inside.
TEST(AgentPassword, ItsFolderIs0700WhateverItWasOrTheUmaskSays) {
  struct Case {
    const char* what;
    std::optional<mode_t> folder;  // none: the folder is missing
    mode_t umask;
  };
  const Case cases[] = {{"a folder left 0755", 0755, 022}, {"a missing folder, umask 0377", std::nullopt, 0377}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PassFile pass;
    if (c.folder) {
      ASSERT_EQ(::chmod(pass.folder.c_str(), *c.folder), 0);
    } else {
      // Works only while the folder is empty, so nothing may be put in it before this.
      ASSERT_EQ(::rmdir(pass.folder.c_str()), 0);
    }
    const mode_t old_mask = ::umask(c.umask);
    auto password = agent_password(pass.path);
    ::umask(old_mask);
    ASSERT_TRUE(password.ok()) << password.error().text;
    EXPECT_EQ(mode_of(pass.folder), 0700u);
    EXPECT_EQ(mode_of(pass.path), 0600u);
    EXPECT_EQ(pass.bytes(), *password);
  }
}

// A full run on a probe lists the fault points the write passes. Then each point gets a fresh
// folder and a child process killed there, which makes ten kills over the two starts.
TEST(AgentPasswordCrash, AKillAtEveryStepOfWritingANewOneLeavesTheOldFileOrTheNewOne) {
  struct Start {
    const char* what;
    std::optional<std::string> old;
  };
  const Start starts[] = {{"a short password", std::string("abcdefghijklmno")}, {"no file", std::nullopt}};
  for (const Start& start : starts) {
    SCOPED_TRACE(start.what);
    PassFile probe;
    if (start.old) probe.put(*start.old, 0600);
    auto points = pelk::testing::count_fault_points([&] { (void)agent_password(probe.path); });
    std::vector<std::pair<std::string, uint64_t>> all;
    for (const auto& [name, n] : points) {
      // Points outside the replacing of the file are passed over.
      if (!name.starts_with("private_replace.")) continue;
      for (uint64_t hit = 1; hit <= n; ++hit) all.emplace_back(name, hit);
    }
    // Pins the number of steps: a step added to the write or taken from it must be sorted into
    // before or after the rename below.
    ASSERT_EQ(all.size(), 5u) << "created, wrote, flushed, renamed, settled";
    for (const auto& [point, hit] : all) {
      SCOPED_TRACE(point);
      PassFile pass;
      if (start.old) pass.put(*start.old, 0600);
      auto end = pelk::testing::run_child([&] { (void)agent_password(pass.path); },
                                          pelk::testing::FaultArm{point, hit, fault::Action::kill});
      EXPECT_TRUE(end.crashed_at_fault()) << end.describe();
      const auto left = pass.bytes();
      // The rename is the moment of change. A kill at the three earlier points must leave the old
      // content, or no file, and at these two the complete new password.
      const bool renamed = point == "private_replace.renamed" || point == "private_replace.settled";
      if (renamed) {
        ASSERT_TRUE(left.has_value());
        EXPECT_TRUE(is_new_password(*left)) << *left;
        // The mode is already right at the rename itself, so it can't depend on a step that comes
        // after it.
        EXPECT_EQ(mode_of(pass.path), 0600u);
      } else {
        EXPECT_EQ(left, start.old);
      }
      // Anything else in the folder is a temporary of the write, never the password's name.
      for (const std::string& other : pass.others()) EXPECT_TRUE(is_private_temporary(other, "pass")) << other;
      // The next start uses what the crash left, or makes one; either way a valid password.
      auto next = agent_password(pass.path);
      ASSERT_TRUE(next.ok()) << next.error().text;
      // Neither start holds a usable password, since 15 characters are one too few. The result is
      // therefore a new one at every point, made by the child or by this call.
      EXPECT_TRUE(is_new_password(*next));
      if (renamed) {
        // A password that reached its name before the kill must be kept, not replaced by another
        // new one.
        EXPECT_EQ(*next, *left);
      }
    }
  }
}

}  // namespace
}  // namespace pelk::smb::adapter
