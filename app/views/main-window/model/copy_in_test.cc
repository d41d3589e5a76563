// Copy-in on real folders: a tmpfs standing for the drive (a plain folder when not root), or, with
// PELK_MOUNTED_DRIVE naming one, a drive mounted for real through the desktop's SMB route. Sources
// lie outside the drive on the local disk. Every case works in a fresh folder of its own on the
// drive, removed afterwards.
#include "app/views/main-window/model/copy_in.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/random.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

class CopyIn : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* mounted = std::getenv("PELK_MOUNTED_DRIVE")) {
      onMount = true;
      driveRoot = mounted;
    } else {
      driveRoot = tmp.join("drive");
      ASSERT_EQ(::mkdir(driveRoot.c_str(), 0755), 0);
      if (::geteuid() == 0) {
        ASSERT_EQ(::mount("tmpfs", driveRoot.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64m,mode=0755"), 0);
        tmpfs = true;
      }
    }
    work = driveRoot + "/copy-in-" + platform::random_hex(4);
    dailies = work + "/Dailies";
    ASSERT_EQ(::mkdir(work.c_str(), 0755), 0) << work;
    ASSERT_EQ(::mkdir(dailies.c_str(), 0755), 0);
    outside = tmp.join("outside");
    ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    if (tmpfs) ::umount2(driveRoot.c_str(), MNT_DETACH);
  }

  static void put(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(platform::replace_file(path, bytes, 0644).ok()) << path;
  }
  static std::string read(const std::string& path) { return platform::read_file(path).value_or("(missing)"); }
  static std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  CopyInPlan plan(const std::vector<std::string>& sources, const std::string& into) const {
    return planCopyIn(sources, {into, driveRoot, platform::last_component(into), "Work"}, CopyInTests::live());
  }
  // Plans and copies, answering every note as the page would show it.
  std::vector<std::string> drop(const std::vector<std::string>& sources, const std::string& into) const {
    CopyInPlan p = plan(sources, into);
    for (const auto& [from, to] : p.copies) {
      if (std::error_code e = copyIn(from, to)) p.notes.push_back(platform::last_component(from) + " was not copied: " + e.message());
    }
    return p.notes;
  }

  pelk::testing::TempDir tmp{"copy-in"};
  std::string driveRoot, work, dailies, outside;
  bool onMount = false, tmpfs = false;
};

TEST_F(CopyIn, TheDailiesCases) {
  put(dailies + "/clip.mov", std::string(100, 'd'));
  put(outside + "/clip.mov", std::string(100, 's'));
  EXPECT_EQ(drop({outside + "/clip.mov"}, dailies),
            std::vector<std::string>{"clip.mov is already in Dailies, so it was left as it is."});
  EXPECT_EQ(names(dailies), std::vector<std::string>{"clip.mov"});

  put(outside + "/clip.mov", std::string(150, 's'));
  EXPECT_EQ(drop({outside + "/clip.mov"}, dailies),
            std::vector<std::string>{"A different clip.mov is already in Dailies, so this one was added as clip 2.mov."});
  EXPECT_EQ(read(dailies + "/clip 2.mov"), std::string(150, 's'));
  EXPECT_EQ(read(dailies + "/clip.mov"), std::string(100, 'd'));
  // The first free number.
  put(outside + "/clip.mov", std::string(170, 's'));
  EXPECT_EQ(drop({outside + "/clip.mov"}, dailies),
            std::vector<std::string>{"A different clip.mov is already in Dailies, so this one was added as clip 3.mov."});
  EXPECT_EQ(names(dailies), (std::vector<std::string>{"clip 2.mov", "clip 3.mov", "clip.mov"}));
}

TEST_F(CopyIn, TwoSourcesOfOneName) {
  ASSERT_EQ(::mkdir((outside + "/a").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((outside + "/b").c_str(), 0755), 0);
  put(outside + "/a/clip.mov", "first");
  put(outside + "/b/clip.mov", "second");
  EXPECT_EQ(drop({outside + "/a/clip.mov", outside + "/b/./clip.mov"}, dailies),
            std::vector<std::string>{"A different clip.mov is already in Dailies, so this one was added as clip 2.mov."});
  EXPECT_EQ(read(dailies + "/clip.mov"), "first");
  EXPECT_EQ(read(dailies + "/clip 2.mov"), "second");
}

TEST_F(CopyIn, NumberedNames) {
  put(dailies + "/Notes", "there");
  put(dailies + "/a.tar.gz", "there");
  put(outside + "/Notes", "dropped");
  put(outside + "/a.tar.gz", "dropped");
  EXPECT_EQ(drop({outside + "/Notes", outside + "/a.tar.gz"}, dailies),
            (std::vector<std::string>{"A different Notes is already in Dailies, so this one was added as Notes 2.",
                                      "A different a.tar.gz is already in Dailies, so this one was added as a.tar 2.gz."}));
  EXPECT_EQ(read(dailies + "/Notes 2"), "dropped");
  EXPECT_EQ(read(dailies + "/a.tar 2.gz"), "dropped");
}

TEST_F(CopyIn, AFolderAlreadyThereAndOneThatArrivesWhole) {
  ASSERT_EQ(::mkdir((dailies + "/Shots").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((outside + "/Shots").c_str(), 0755), 0);
  put(outside + "/Shots/a.mov", "a");
  EXPECT_EQ(drop({outside + "/Shots"}, dailies),
            std::vector<std::string>{"Shots is already in Dailies, so it was left as it is."});
  EXPECT_TRUE(names(dailies + "/Shots").empty());

  ASSERT_EQ(::mkdir((outside + "/Day 2").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((outside + "/Day 2/Cam B").c_str(), 0755), 0);
  put(outside + "/Day 2/a.mov", std::string(200000, 'a'));
  put(outside + "/Day 2/Cam B/b.mov", "b");
  EXPECT_TRUE(drop({outside + "/Day 2/"}, dailies).empty());
  EXPECT_EQ(read(dailies + "/Day 2/a.mov"), std::string(200000, 'a'));
  EXPECT_EQ(read(dailies + "/Day 2/Cam B/b.mov"), "b");
  EXPECT_EQ(names(dailies), (std::vector<std::string>{"Day 2", "Shots"}));
}

TEST_F(CopyIn, SourcesAlreadyOnTheDrive) {
  put(dailies + "/here.mov", "here");
  ASSERT_EQ(::mkdir((work + "/Other").c_str(), 0755), 0);
  put(work + "/Other/there.mov", "there");
  EXPECT_EQ(drop({dailies + "/here.mov", work + "/Other/../Other/there.mov"}, dailies),
            std::vector<std::string>{"there.mov is already on Work, so it was not copied again. Move it in Files to put it "
                                     "in Dailies."});
  EXPECT_EQ(names(dailies), std::vector<std::string>{"here.mov"});
  EXPECT_EQ(names(work + "/Other"), std::vector<std::string>{"there.mov"});
}

TEST_F(CopyIn, ADestinationThatAppearsBeforeTheMoveIsLeftAlone) {
  // Which move this drive takes: the no-replace rename, or the reservation where it refuses it.
  put(work + "/probe", "p");
  const bool noReplace = ::renameat2(AT_FDCWD, (work + "/probe").c_str(), AT_FDCWD, (work + "/probed").c_str(),
                                     RENAME_NOREPLACE) == 0;
  std::printf("this drive %s the no-replace rename\n", noReplace ? "takes" : "refuses");
  put(outside + "/clip.mov", "dropped");
  const CopyInPlan p = plan({outside + "/clip.mov"}, dailies);
  ASSERT_EQ(p.copies.size(), 1u);
  put(dailies + "/clip.mov", "someone else's");
  const std::error_code e = copyIn(p.copies[0].first, p.copies[0].second);
  EXPECT_EQ(e, std::errc::file_exists) << e.message();
  EXPECT_EQ(read(dailies + "/clip.mov"), "someone else's");
  EXPECT_EQ(names(dailies), std::vector<std::string>{"clip.mov"});  // no ".pelk-copy-" left
  // A folder the same way.
  ASSERT_EQ(::mkdir((outside + "/Shots").c_str(), 0755), 0);
  put(outside + "/Shots/a.mov", "a");
  const CopyInPlan folder = plan({outside + "/Shots"}, dailies);
  ASSERT_EQ(folder.copies.size(), 1u);
  ASSERT_EQ(::mkdir((dailies + "/Shots").c_str(), 0755), 0);
  put(dailies + "/Shots/theirs.mov", "theirs");
  EXPECT_TRUE(copyIn(folder.copies[0].first, folder.copies[0].second));
  EXPECT_EQ(names(dailies + "/Shots"), std::vector<std::string>{"theirs.mov"});
  EXPECT_EQ(names(dailies), (std::vector<std::string>{"Shots", "clip.mov"}));
}

// A file system that refuses the no-replace flag, as some shares do.
int refuseNoReplace(const char*, const char*) {
  errno = EINVAL;
  return -1;
}

TEST_F(CopyIn, WhereTheNoReplaceRenameIsRefusedTheDestinationIsReservedFirst) {
  const platform::RenameCalls refusing{refuseNoReplace, ::link};
  put(outside + "/clip.mov", "dropped");
  ASSERT_EQ(::mkdir((outside + "/Shots").c_str(), 0755), 0);
  put(outside + "/Shots/a.mov", "a");
  EXPECT_FALSE(copyIn(outside + "/clip.mov", dailies + "/clip.mov", refusing));
  EXPECT_FALSE(copyIn(outside + "/Shots", dailies + "/Shots", refusing));
  EXPECT_EQ(read(dailies + "/clip.mov"), "dropped");
  EXPECT_EQ(read(dailies + "/Shots/a.mov"), "a");
  // A name taken meanwhile stays as it is, and nothing of the copy is left.
  put(outside + "/other.mov", "dropped");
  put(dailies + "/other.mov", "theirs");
  EXPECT_EQ(copyIn(outside + "/other.mov", dailies + "/other.mov", refusing), std::errc::file_exists);
  EXPECT_EQ(copyIn(outside + "/Shots", dailies + "/Shots", refusing), std::errc::file_exists);
  EXPECT_EQ(read(dailies + "/other.mov"), "theirs");
  EXPECT_EQ(names(dailies), (std::vector<std::string>{"Shots", "clip.mov", "other.mov"}));
  EXPECT_EQ(names(dailies + "/Shots"), std::vector<std::string>{"a.mov"});
}

TEST_F(CopyIn, ALinkInADroppedFolderArrivesAsALink) {
  if (onMount) GTEST_SKIP() << "the desktop's SMB route makes no links on a share";
  ASSERT_EQ(::mkdir((outside + "/Shots").c_str(), 0755), 0);
  put(outside + "/Shots/a.mov", "a");
  ASSERT_EQ(::symlink("a.mov", (outside + "/Shots/latest.mov").c_str()), 0);
  ASSERT_EQ(::symlink("/nowhere/at/all", (outside + "/Shots/gone").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (outside + "/Shots/up").c_str()), 0);  // followed, it would loop
  EXPECT_TRUE(drop({outside + "/Shots"}, dailies).empty());
  char target[256] = {};
  ASSERT_EQ(::readlink((dailies + "/Shots/latest.mov").c_str(), target, sizeof target - 1), 5);
  EXPECT_STREQ(target, "a.mov");
  struct stat st {};
  ASSERT_EQ(::lstat((dailies + "/Shots/gone").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::lstat((dailies + "/Shots/up").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read(dailies + "/Shots/latest.mov"), "a");
}

TEST_F(CopyIn, ASourceHoldingTheDestinationIsRefused) {
  // The root, the folder that holds the mount point, and a link outside that leads to a folder of
  // the drive above the destination.
  const std::string alias = outside + "/alias";
  ASSERT_EQ(::symlink(work.c_str(), alias.c_str()), 0);
  EXPECT_EQ(drop({"/", platform::folder_of(driveRoot), alias}, dailies),
            (std::vector<std::string>{"/ holds Dailies, so it was not copied into it.",
                                      platform::last_component(platform::folder_of(driveRoot)) +
                                          " holds Dailies, so it was not copied into it.",
                                      "alias holds Dailies, so it was not copied into it."}));
  EXPECT_TRUE(names(dailies).empty());
}

TEST_F(CopyIn, TheTemporaryNameAndTheSameFileTest) {
  const std::string name = copyTemporaryName();
  ASSERT_EQ(name.size(), 11u + 36u);
  EXPECT_EQ(name.substr(0, 11), ".pelk-copy-");
  for (size_t i = 11; i < name.size(); ++i) {
    const char c = name[i];
    const bool hyphen = i - 11 == 8 || i - 11 == 13 || i - 11 == 18 || i - 11 == 23;
    EXPECT_TRUE(hyphen ? c == '-' : (std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))) << name;
  }
  EXPECT_NE(copyTemporaryName(), name);

  put(outside + "/a", "12345");
  put(dailies + "/b", "abcde");
  put(dailies + "/c", "abc");
  ASSERT_EQ(::mkdir((outside + "/F").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dailies + "/G").c_str(), 0755), 0);
  EXPECT_TRUE(isSameFile(outside + "/a", dailies + "/b"));
  EXPECT_FALSE(isSameFile(outside + "/a", dailies + "/c"));
  EXPECT_TRUE(isSameFile(outside + "/F", dailies + "/G"));
  EXPECT_FALSE(isSameFile(outside + "/a", dailies + "/G"));
  EXPECT_FALSE(isSameFile(outside + "/F", dailies + "/b"));
  EXPECT_FALSE(isSameFile(outside + "/a", dailies + "/missing"));
}

}  // namespace
}  // namespace pelk::app::views
