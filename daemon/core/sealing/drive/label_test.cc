/*
 * Checks which names a drive may have and how the `label` file in the drive root is written and
 * read back. Each file test sets up its own temporary folder, calls set_label or label, and
 * compares the result, the sentence returned and the folder's contents. Writing is strict: a
 * refused name or a failed replacement is an error. Reading is lenient: it yields the caller's
 * current name with a warning when the file holds nothing usable.
 */
#include "daemon/core/sealing/drive/label.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::drive {
namespace {

std::string repeat(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Hidden entries are kept, so a leftover temporary with a leading dot would show up too. The order
// is whatever readdir gives; the tests compare against one-entry lists, where it does not matter.
std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  while (auto* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") out.push_back(n);
  }
  ::closedir(d);
  return out;
}

TEST(DriveNames, UsableNames) {
  struct Case {
    std::string name;
    bool ok;
  };
  // The case with a zero byte passes its length, 3, by hand: built from the bare literal, the
  // string would stop at the zero byte and become "a", which is a usable name.
  const std::vector<Case> cases = {
      {repeat("a", 20), true},
      {repeat("a", 21), false},
      {repeat("\xC3\xA9", 7), true},         // 7 two-byte characters, 14 bytes
      {repeat("\xE6\x97\xA5", 10), false},   // 10 three-byte characters, 30 bytes
      {"Team Drive", true},
      {"v1.2", true},
      {".hidden", false},
      {"a/b", false},
      {"a:b", false},
      {"", false},
      {std::string("a\0b", 3), false},
      {"\xFF\xFE", false},
  };
  for (const auto& c : cases) EXPECT_EQ(name_ok(c.name), c.ok) << c.name;
}

TEST(DriveLabel, SetThenReadBack) {
  testing::TempDir root;
  std::string twenty = repeat("z", 20);
  ASSERT_TRUE(set_label(root.path(), twenty).ok());
  // Reads the raw bytes instead of going through label(), which trims white space and would hide
  // an added line end.
  EXPECT_EQ(platform::read_file(root.join("label")).value(), twenty) << "written without a line end";
  Label l = label(root.path(), "Old");
  EXPECT_EQ(l.name, twenty);
  EXPECT_FALSE(l.warning.has_value());
  EXPECT_EQ(files_in(root.path()), std::vector<std::string>{"label"}) << "no temporary is left behind";
}

TEST(DriveLabel, RefusedNamesLeaveTheOldLabel) {
  testing::TempDir root;
  ASSERT_TRUE(set_label(root.path(), "Before").ok());
  struct Case {
    std::string name, refusal;
  };
  const std::vector<Case> cases = {
      {repeat("a", 21), "\"" + repeat("a", 21) + "\" is not a usable drive name: 1 to 20 bytes, no / : or leading dot"},
      {".dot", "\".dot\" is not a usable drive name: 1 to 20 bytes, no / : or leading dot"},
      {"tab\t/", "\"tab\\t/\" is not a usable drive name: 1 to 20 bytes, no / : or leading dot"},
      {"", "\"\" is not a usable drive name: 1 to 20 bytes, no / : or leading dot"},
  };
  for (const auto& c : cases) {
    auto r = set_label(root.path(), c.name);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), c.refusal);
  }
  // One check after the loop covers each refused name, since they all ran against this same root.
  EXPECT_EQ(label(root.path(), "x").name, "Before");
}

TEST(DriveLabel, AFailedReplacementReportsTheLabelPathAndLeavesNoTemporary) {
  testing::TempDir root;
  // "New" is a usable name, so the failure has to come from the file system: a file cannot be
  // renamed over a folder.
  root.write("label/keep", "a folder stands where the label goes");
  auto r = set_label(root.path(), "New");
  ASSERT_FALSE(r.ok());
  // rfind with position 0 matches only at the start, so this is a prefix test; the system's own
  // wording after it is left open.
  EXPECT_EQ(r.error().rfind(root.join("label") + ": ", 0), 0u) << r.error();
  EXPECT_EQ(files_in(root.path()), std::vector<std::string>{"label"});
}

TEST(DriveLabel, ReadingFallsBackToTheCurrentName) {
  struct Case {
    const char* what;
    std::optional<std::string> file;  // absent: no label file
    std::string name;
    std::optional<std::string> warning;
  };
  // White space is trimmed before the name is checked: " \n" becomes the empty name, which is why
  // that warning quotes "". A missing file is normal and draws no warning.
  const std::vector<Case> cases = {
      {"missing", std::nullopt, "Current", std::nullopt},
      {"line end added by hand", "Photos\n", "Photos", std::nullopt},
      {"spaces and CRLF", "  Photos \r\n", "Photos", std::nullopt},
      {"Unicode white space", "\xE3\x80\x80Photos\xC2\xA0", "Photos", std::nullopt},
      {"21 bytes", repeat("b", 21), "Current",
       "label \"" + repeat("b", 21) +
           "\" is not a usable drive name (1 to 20 bytes, no / : or leading dot); still called Current"},
      {"only white space", " \n", "Current",
       "label \"\" is not a usable drive name (1 to 20 bytes, no / : or leading dot); still called Current"},
      {"not UTF-8", "Ph\xFFotos", "Current",
       "could not read label: the file is not UTF-8 text; still called Current"},
  };
  for (const auto& c : cases) {
    testing::TempDir root;
    if (c.file) root.write("label", *c.file);
    Label l = label(root.path(), "Current");
    EXPECT_EQ(l.name, c.name) << c.what;
    EXPECT_EQ(l.warning, c.warning) << c.what;
  }

  // A folder in place of the label is a read error, not a missing file, so a warning is due. Its
  // middle part is system text, hence the checks of start and end alone.
  testing::TempDir root;
  ASSERT_EQ(::mkdir(root.join("label").c_str(), 0700), 0);
  Label folder = label(root.path(), "Current");
  EXPECT_EQ(folder.name, "Current");
  ASSERT_TRUE(folder.warning.has_value());
  EXPECT_EQ(folder.warning->rfind("could not read label: ", 0), 0u) << *folder.warning;
  EXPECT_TRUE(folder.warning->ends_with("; still called Current")) << *folder.warning;
}

}  // namespace
}  // namespace pelk::drive
