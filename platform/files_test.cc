/*
 * Runs the file helpers against real files in a fresh temporary folder per test, then checks
 * contents, mode bits and the names left behind, after failures as well as successes. Rename
 * behaviour that the local file system won't show is simulated by passing a RenameCalls table of
 * plain functions. One of those functions counts its calls in a global, so the test using it must
 * zero the count first.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "testing/fat_renames.h"
#include "testing/temp_dir.h"

namespace pelk::platform {
namespace {

using testing::TempDir;

// Masks off the file type, leaving the permission, set-id and sticky bits. A failing stat records
// a test failure but doesn't stop the test, and the zeroed struct then yields 0.
mode_t mode_of(const std::string& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// Lists everything directly in the folder, dot names included, so comparing the whole list also
// exposes a stray temporary. Directory order is unspecified, hence the sort.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ReplaceFile, ReplacesWholeWithPrivateModeAndLeavesNoTemporary) {
  TempDir dir;
  std::string p = dir.write("label", "old");
  ::chmod(p.c_str(), 0644);
  ASSERT_TRUE(replace_file(p, "new contents", 0600));
  EXPECT_EQ(*read_file(p), "new contents");
  // The old file was 0644, so 0600 shows that the mode comes from the argument and isn't inherited
  // from the file replaced.
  EXPECT_EQ(mode_of(p), 0600u);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"label"});
}

TEST(ReplaceFile, RefusesPathsThatNameNoFile) {
  TempDir dir;
  // With the empty path the expected text is just " names no file", leading space included.
  for (std::string p : {std::string(""), dir.path() + "/", dir.path() + "/.."}) {
    auto r = replace_file(p, "x");
    ASSERT_FALSE(r) << p;
    EXPECT_EQ(r.error().text, p + " names no file");
  }
}

TEST(ReplaceFile, FailedRenameRemovesTheTemporaryAndKeepsWhatWasThere) {
  TempDir dir;
  dir.write("record/inside", "kept");  // a folder stands where the file would go
  auto r = replace_file(dir.join("record"), "new");
  ASSERT_FALSE(r);
  // rename(2) answers EISDIR for a file moved over a folder, so the failure comes after the
  // temporary was written, and the listing below really tests its removal.
  EXPECT_EQ(r.error().code, EISDIR);
  EXPECT_EQ(*read_file(dir.join("record/inside")), "kept");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"record"});
}

TEST(ReplaceFile, TemporaryNamesAreRecognised) {
  // Needs the target's name, then two all-digit parts, then "tmp": here 123 and 0. The refused
  // names lack both numbers, have a letter in the first, or belong to another target.
  EXPECT_TRUE(is_replace_temporary("storage.123.0.tmp", "storage"));
  EXPECT_FALSE(is_replace_temporary("storage", "storage"));
  EXPECT_FALSE(is_replace_temporary("storage.tmp", "storage"));
  EXPECT_FALSE(is_replace_temporary("storage.12a.0.tmp", "storage"));
  EXPECT_FALSE(is_replace_temporary("other.1.2.tmp", "storage"));
}

TEST(RenameExclusive, MovesOntoAFreeNameAndRefusesATakenOne) {
  TempDir dir;
  std::string a = dir.write("a", "A");
  std::string b = dir.write("b", "B");
  auto refused = rename_exclusive(a, b);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, EEXIST);
  EXPECT_EQ(*read_file(a), "A");
  EXPECT_EQ(*read_file(b), "B");
  ASSERT_TRUE(rename_exclusive(a, dir.join("c")));
  EXPECT_EQ(*read_file(dir.join("c")), "A");
  EXPECT_FALSE(std::filesystem::exists(a));
}

TEST(RenameExclusive, AVolumeWithoutHardLinksIsToldApartAndKeepsBothNames) {
  TempDir dir;
  std::string a = dir.write("a", "A");
  auto refused = rename_exclusive(a, dir.join("c"), pelk::testing::fat_family_renames());
  ASSERT_FALSE(refused);
  EXPECT_TRUE(lacks_exclusive_rename(refused.error()));
  EXPECT_EQ(refused.error().text,
            "rename " + a + " to " + dir.join("c") + ": this volume has neither an exclusive rename nor hard links");
  EXPECT_EQ(*read_file(a), "A");
  EXPECT_FALSE(std::filesystem::exists(dir.join("c")));
  // A missing source must keep its own not-found error even on such a volume, or callers would
  // take it for a missing capability.
  auto missing = rename_exclusive(dir.join("gone"), dir.join("c"), pelk::testing::fat_family_renames());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_not_found());
  EXPECT_FALSE(lacks_exclusive_rename(missing.error()));
}

namespace {

bool is_folder(const char* path) {
  struct stat st {};
  // lstat doesn't follow links, so a link to a folder counts as a plain entry, as does a path that
  // can't be examined.
  return ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// A share that refuses the no-replace flag, and renaming a folder over another, even an empty one.
int no_folder_rename(const char* from, const char* to) {
  struct stat st {};
  // Only a folder aimed at an existing name is refused. Files, and folders going to a free name,
  // reach the real rename.
  if (is_folder(from) && ::lstat(to, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from, to);
}

// The same share, where the third file it is asked to move will not go.
int files_moved = 0;
int third_file_stuck(const char* from, const char* to) {
  // Folders short-circuit the test and aren't counted. Matching exactly 3 makes the refusal happen
  // once: calls 4 and later pass, so entries already moved can be put back.
  if (!is_folder(from) && ++files_moved == 3) {
    errno = EACCES;
    return -1;
  }
  return no_folder_rename(from, to);
}

}  // namespace

TEST(RenameReserving, MovesFilesAndFoldersOntoFreeNamesOnlyOnEveryFileSystem) {
  const RenameCalls share{pelk::testing::fat_family_renames().rename_noreplace, ::link, no_folder_rename};
  for (const RenameCalls* calls : {&RenameCalls::live(), &pelk::testing::fat_family_renames(), &share}) {
    TempDir dir;
    const std::string file = dir.write("clip.mov", "dropped");
    const std::string folder = dir.join("Shots");
    dir.write("Shots/a.mov", "a");
    dir.write("Shots/Day 2/b.mov", "b");
    // A mode unlike the usual 0700 or 0755 shows below whether the moved folder kept its own, even
    // when its entries went into a newly made one.
    ASSERT_EQ(::chmod(folder.c_str(), 0750), 0);
    dir.write("taken/clip.mov", "theirs");
    dir.write("taken/Shots/theirs.mov", "theirs");
    ASSERT_EQ(::mkdir(dir.join("free").c_str(), 0755), 0);

    auto refused = rename_reserving(file, dir.join("taken/clip.mov"), *calls);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, EEXIST);
    refused = rename_reserving(folder, dir.join("taken/Shots"), *calls);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, EEXIST);
    EXPECT_EQ(*read_file(dir.join("taken/clip.mov")), "theirs");
    EXPECT_EQ(names_in(dir.join("taken/Shots")), std::vector<std::string>{"theirs.mov"});
    // Uppercase sorts before lowercase by byte value, so "Day 2" precedes "a.mov".
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"Day 2", "a.mov"}));

    ASSERT_TRUE(rename_reserving(file, dir.join("free/clip.mov"), *calls));
    ASSERT_TRUE(rename_reserving(folder, dir.join("free/Shots"), *calls));
    EXPECT_EQ(*read_file(dir.join("free/clip.mov")), "dropped");
    EXPECT_EQ(*read_file(dir.join("free/Shots/Day 2/b.mov")), "b");
    EXPECT_EQ(mode_of(dir.join("free/Shots")), 0750u);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"free", "taken"}));
  }
}

TEST(RenameReserving, AnEntryThatWillNotMoveLeavesTheFolderWhole) {
  const RenameCalls stuck{pelk::testing::fat_family_renames().rename_noreplace, ::link, third_file_stuck};
  TempDir dir;
  for (const char* name : {"a.mov", "b.mov", "c.mov", "d.mov"}) dir.write(std::string("Shots/") + name, name);
  ASSERT_EQ(::mkdir(dir.join("free").c_str(), 0755), 0);
  files_moved = 0;
  auto failed = rename_reserving(dir.join("Shots"), dir.join("free/Shots"), stuck);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, EACCES);
  // The text must name an entry inside the folder. Which one isn't checked, because it depends on
  // directory order.
  EXPECT_TRUE(failed.error().text.starts_with("rename " + dir.join("Shots/"))) << failed.error().text;
  EXPECT_EQ(names_in(dir.join("Shots")), (std::vector<std::string>{"a.mov", "b.mov", "c.mov", "d.mov"}));
  // Empty means the reservation made at the target was removed again.
  EXPECT_TRUE(names_in(dir.join("free")).empty());
}

TEST(CloneOrCopy, CopiesEveryByteAndRefusesAnExistingTarget) {
  TempDir dir;
  // 196,625 bytes: three 64 KiB blocks and a 17-byte tail, so a copy that handles only whole
  // blocks would fail.
  std::string body(3 * 65536 + 17, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 31);
  std::string src = dir.write("src", body);
  auto r = clone_or_copy(src, dir.join("dst"));
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(*read_file(dir.join("dst")), body);
  EXPECT_EQ(mode_of(dir.join("dst")), 0600u);
  auto again = clone_or_copy(src, dir.join("dst"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code, EEXIST);
}

TEST(NarrowMode, NarrowsOnlyWiderModes) {
  TempDir dir;
  std::string p = dir.write("secret", "s");
  ::chmod(p.c_str(), 0644);
  // Read-only is enough, since changing a mode through a descriptor depends on owning the file,
  // not on write access.
  auto fd = open_file(p, O_RDONLY);
  ASSERT_TRUE(fd);
  EXPECT_TRUE(*narrow_mode(fd->get(), 0600, p));
  EXPECT_EQ(mode_of(p), 0600u);
  EXPECT_FALSE(*narrow_mode(fd->get(), 0600, p));
  ::chmod(p.c_str(), 0400);
  // 0400 already lies within 0600, so nothing changes; the allowed mode is a ceiling and never
  // adds the missing write bit.
  EXPECT_FALSE(*narrow_mode(fd->get(), 0600, p));
  EXPECT_EQ(mode_of(p), 0400u);
}

TEST(OpenNoFollow, RefusesALink) {
  TempDir dir;
  std::string target = dir.write("target", "t");
  ASSERT_EQ(::symlink(target.c_str(), dir.join("link").c_str()), 0);
  auto r = open_nofollow(dir.join("link"), O_RDONLY);
  ASSERT_FALSE(r);
  // The target exists and is readable, so ELOOP can only come from refusing the link itself.
  EXPECT_EQ(r.error().code, ELOOP);
}

TEST(PrivateFolder, MakesMissingParentsPrivate) {
  TempDir dir;
  std::string p = dir.join("a/b/c");
  ASSERT_TRUE(make_private_folder(p));
  EXPECT_EQ(mode_of(dir.join("a")), 0700u);
  EXPECT_EQ(mode_of(p), 0700u);
  ASSERT_TRUE(make_private_folder(p));  // again: fine
  std::string file = dir.write("f", "");
  // An existing path is accepted only if it is a folder.
  EXPECT_FALSE(make_private_folder(file));
}

TEST(PathParts, FolderAndLastComponent) {
  EXPECT_EQ(folder_of("a/b/c"), "a/b");
  EXPECT_EQ(folder_of("c"), ".");
  EXPECT_EQ(folder_of("/c"), "/");
  EXPECT_EQ(last_component("/a/b/"), "b");
  EXPECT_EQ(join("a/", "b"), "a/b");
  EXPECT_TRUE(same_path_text("/Volumes/pelk//Disk/./PELK Drive/", "/Volumes/pelk/Disk/PELK Drive"));
  // Components are compared whole, so a shared text prefix such as "Disk" in "Disk2" is no match.
  EXPECT_FALSE(same_path_text("/Volumes/Disk", "/Volumes/Disk2"));
  EXPECT_FALSE(same_path_text("/a/b", "/a/b/c"));
}

}  // namespace
}  // namespace pelk::platform
