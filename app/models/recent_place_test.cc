// The recent places' file: its update rule, its form on disk, what reads as empty, and which
// places still lie inside a mounted drive, over folders and links of the test's.
#include "app/models/recent_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

using pelk::testing::TempDir;

// Gives the raw bytes, so the form on disk can be checked apart from what load makes of it.
std::string read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> pathsOf(const std::vector<RecentPlace>& list) {
  std::vector<std::string> out;
  for (const auto& p : list) out.push_back(p.path);
  return out;
}

// Gives each test its own temporary folder in place of the group container, so the list starts out
// missing and no state passes from one test to the next.
class RecentPlaces : public ::testing::Test {
 protected:
  TempDir group{"recent-group"};
  // Built from group, which must stay declared above it: members are initialised in the order of
  // declaration.
  const std::string file = group.join("recent-places.json");

  // Expects success each time, so a failed write is reported with its path and not just as a wrong
  // list later on.
  void remember(const std::string& path, bool folder, double at) {
    EXPECT_EQ(RecentPlace::remember(path, folder, file, at), std::nullopt) << path;
  }
};

// Remembering p3 again moves it from the middle to the front, and its new folder flag and time
// replace the old ones.
TEST_F(RecentPlaces, ARememberedPlaceMovesFirstAndTheRestKeepTheirOrder) {
  for (int i = 1; i <= 5; ++i) remember("/m/D1/p" + std::to_string(i), true, 100.0 + i);
  EXPECT_EQ(pathsOf(RecentPlace::load(file)), (std::vector<std::string>{"/m/D1/p5", "/m/D1/p4", "/m/D1/p3", "/m/D1/p2",
                                                                        "/m/D1/p1"}));
  remember("/m/D1/p3", false, 200.25);
  const auto list = RecentPlace::load(file);
  EXPECT_EQ(pathsOf(list), (std::vector<std::string>{"/m/D1/p3", "/m/D1/p5", "/m/D1/p4", "/m/D1/p2", "/m/D1/p1"}));
  EXPECT_EQ(list[0], (RecentPlace{"/m/D1/p3", false, 200.25}));
  // An entry that only shifted down keeps its own flag and time: p5 was recorded at 100 + 5.
  EXPECT_EQ(list[1], (RecentPlace{"/m/D1/p5", true, 105}));
}

// With 25 distinct places the last write finds 24 in the file, puts p25 in front and keeps 23 of
// them, p24 down to p2, so p1 falls out.
TEST_F(RecentPlaces, TheTwentyFifthPlacePushesTheOldestOut) {
  for (int i = 1; i <= 25; ++i) remember("/m/D1/p" + std::to_string(i), true, i);
  const auto list = RecentPlace::load(file);
  ASSERT_EQ(list.size(), 24u);
  EXPECT_EQ(list.front().path, "/m/D1/p25");
  EXPECT_EQ(list.back().path, "/m/D1/p2");
}

// The two spellings differ in bytes but compose to the same text. The later one takes the entry
// over and is stored as it was given, without being normalised.
TEST_F(RecentPlaces, ComposedAndDecomposedAccentsAreOnePlace) {
  const std::string composed = "/m/D1/Caf\xC3\xA9";     // é as one character
  const std::string decomposed = "/m/D1/Cafe\xCC\x81";  // e and a combining acute
  remember(composed, true, 1);
  remember("/m/D1/other", true, 2);
  remember(decomposed, true, 3);
  EXPECT_EQ(pathsOf(RecentPlace::load(file)), (std::vector<std::string>{decomposed, "/m/D1/other"}));
  EXPECT_TRUE(RecentPlace::samePath(composed, decomposed));
  // Composition joins an accent to its letter but does not drop it, so the plain letter remains
  // another place.
  EXPECT_FALSE(RecentPlace::samePath(composed, "/m/D1/Cafe"));
}

// Compares the exact bytes: no spaces, the keys in the order path, isFolder, at, the newest entry
// first and quotes in a name escaped.
TEST_F(RecentPlaces, TheFileIsCompactOrderedAndPrivate) {
  remember("/m/D1/Plates", true, 787'000'000.5);
  remember("/m/D1/a \"b\".txt", false, 787'000'001);
  EXPECT_EQ(read(file), "[{\"path\":\"/m/D1/a \\\"b\\\".txt\",\"isFolder\":false,\"at\":787000001.0},"
                        "{\"path\":\"/m/D1/Plates\",\"isFolder\":true,\"at\":787000000.5}]");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Masks off the file type, leaving the permission bits: the owner may read and write, nobody
  // else has access.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing but the file is left beside it.
  size_t entries = 0;
  // Counts what is in the folder; a leftover temporary from the replacement would make it two.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(group.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

// Each content is either not JSON, not an array, or an array with one entry that does not fit. The
// case of the second entry shows that a good first one is not rescued.
TEST_F(RecentPlaces, WhatReadsAsEmpty) {
  const struct {
    const char* name;
    const char* content;
  } cases[] = {
      {"not JSON", "recent places"},
      {"an empty file", ""},
      {"an object", "{\"path\":\"/m/D1/a\",\"isFolder\":true,\"at\":1}"},
      {"a second entry without at", "[{\"path\":\"/m/D1/a\",\"isFolder\":true,\"at\":1},{\"path\":\"/m/D1/b\",\"isFolder\":true}]"},
      {"a folder flag as text", "[{\"path\":\"/m/D1/a\",\"isFolder\":\"true\",\"at\":1}]"},
      {"a path as a number", "[{\"path\":7,\"isFolder\":true,\"at\":1}]"},
  };
  for (const auto& c : cases) {
    // Written past RecentPlace, replacing what the previous round left, so the cases do not build
    // on one another.
    group.write("recent-places.json", c.content);
    EXPECT_TRUE(RecentPlace::load(file).empty()) << c.name;
    // The next remember replaces it with a one-entry list.
    remember("/m/D1/new", true, 5);
    // One entry exactly: nothing of the unreadable content is carried over into the new list.
    EXPECT_EQ(RecentPlace::load(file), (std::vector<RecentPlace>{{"/m/D1/new", true, 5}})) << c.name;
  }
  // Keys it does not know are passed over; whole numbers read as times.
  group.write("recent-places.json", "[ {\"at\": 3, \"isFolder\": false, \"path\": \"/m/D1/x\", \"tag\": 1} ]");
  // The keys stand in another order and the time is the integer 3, which compares equal to the
  // double.
  EXPECT_EQ(RecentPlace::load(file), (std::vector<RecentPlace>{{"/m/D1/x", false, 3}}));
  EXPECT_TRUE(RecentPlace::load(group.join("missing.json")).empty());
}

// Having no container is a reason handed back by remember, while for load it is simply an empty
// list.
TEST_F(RecentPlaces, WithoutAContainerNothingIsWritten) {
  EXPECT_EQ(RecentPlace::remember("/m/D1/a", true, std::nullopt, 1), "no app group container");
  EXPECT_TRUE(RecentPlace::load(std::nullopt).empty());
  EXPECT_FALSE(std::filesystem::exists(file));
  // A file that cannot be written says why, in the system's words.
  const std::string blocked = group.write("plain", "x") + "/recent-places.json";
  // The parent in this path is a regular file, so the folder the list would go into cannot exist.
  const auto why = RecentPlace::remember("/m/D1/a", true, blocked, 1);
  ASSERT_TRUE(why.has_value());
  EXPECT_NE(why->find("Not a directory"), std::string::npos) << *why;
}

// Builds a real tree with links, because the answer depends on where paths lead on disk and not
// only on their text.
TEST(RecentPlaceInsideMounts, KeepsOnlyPlacesStillInsideAMountedDrive) {
  TempDir t("recent-mounts");
  const std::string drive = t.join("mnt/D1");
  t.write("mnt/D1/Plates/shot.exr", "x");
  t.write("mnt/D1/Reports/q3.txt", "x");
  t.write("outside/secret.txt", "x");
  // A second mount point with nothing in it, used as the root that holds none of the places.
  std::filesystem::create_directories(t.join("mnt/D2"));
  std::filesystem::create_directories(t.join("links"));
  // A link inside the drive that leads out of it, and the drive reached through a link.
  ASSERT_EQ(::symlink(t.join("outside").c_str(), t.join("mnt/D1/away").c_str()), 0);
  // Reaches the same drive by another path, used below both in a place and as a mount root.
  ASSERT_EQ(::symlink(drive.c_str(), t.join("links/D1").c_str()), 0);
  // The numbers are the times, falling from 9 to 2 as in a list with the newest first. Three of
  // the eight places are expected to pass.
  const std::vector<RecentPlace> places = {
      {drive + "/Plates", true, 9},
      {"mnt/D1/Plates", true, 8},                    // relative
      {drive + "/Reports/../Plates", true, 7},       // ".." even though it folds back inside
      {drive + "/away/secret.txt", false, 6},        // a link leads out
      {drive, true, 5},                              // the mount point itself
      {drive + "/Gone", true, 4},                    // deleted since
      {drive + "/Reports/q3.txt", false, 3},
      {t.join("links/D1/Plates/shot.exr"), false, 2},  // through the linked mount path
  };
  // Kept paths are expected in the spelling they came in with: a place given through the link is
  // not rewritten to its resolved form. Either spelling of the root keeps the same three.
  const struct {
    const char* name;
    std::vector<std::string> roots;
    std::vector<std::string> kept;
  } cases[] = {
      {"the drive mounted", {drive}, {drive + "/Plates", drive + "/Reports/q3.txt", t.join("links/D1/Plates/shot.exr")}},
      {"its mount path reached through a link", {t.join("links/D1")},
       {drive + "/Plates", drive + "/Reports/q3.txt", t.join("links/D1/Plates/shot.exr")}},
      {"no drive mounted", {}, {}},
      {"another drive mounted", {t.join("mnt/D2")}, {}},
  };
  // No mounted roots means nothing is kept, even though the files themselves exist.
  for (const auto& c : cases) {
    EXPECT_EQ(pathsOf(RecentPlace::insideMounts(places, c.roots)), c.kept) << c.name;
  }
}

}  // namespace
}  // namespace pelk::app::views
