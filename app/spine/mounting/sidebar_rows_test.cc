/*
 * Checks three things: which sidebar rows count as stale, how the file of served names is merged,
 * and what the bookmarks file holds once a drive's row has been ensured. The first test hands rows
 * straight to the staleness rule. The others write real files under a temporary home and compare
 * what is read back. The Rows fixture gathers the known names before each rewrite, as the mount
 * code does, but without a daemon client.
 */
#include "app/spine/mounting/sidebar_rows.h"

#include <gtest/gtest.h>

#include "platform/desktop/bookmarks.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "testing/temp_dir.h"

namespace pelk::mounting {
namespace {

// Drives' mount points under this person's mount root, where the rows' owner looks for its own.
const std::string kMount = platform::mount_root() + "/01hzx3q9k7abcdefghjkmnpqrs";
// Differs from kMount in the last character alone, so a comparison that stopped short of the whole
// path would confuse the two drives.
const std::string kOther = platform::mount_root() + "/01hzx3q9k7abcdefghjkmnpqrt";

TEST(SidebarRows, WhichRowsAreStale) {
  const std::set<std::string> known{"pelkOS", "pelkDrive", "Work", "Old Name"};
  struct Case {
    SidebarRow row;
    bool stale;
    std::set<std::string> other;
  };
  // A row at kMount is stale under either name, while one at kOther depends on the mounted set:
  // kept when kOther is in it, stale when it is empty. A row without a path is judged by name, so
  // "Work" goes and "Holiday" stays.
  const Case cases[] = {
      {{"Work", std::nullopt}, true, {}},
      {{"Holiday", std::nullopt}, false, {}},
      {{"Old Name", kMount}, true, {}},
      {{"Anything", kMount}, true, {}},
      {{"Work", kOther}, false, {kOther}},
      {{"Work", kOther}, true, {}},
      {{"Work", "/Volumes/Work/Work"}, true, {}},
      {{"Holiday", "/Volumes/Holiday/Holiday"}, false, {}},
      {{"Projects", "/home/ann/Projects"}, false, {}},
      {{"Work", "/home/ann/Work"}, false, {}},
      {{"Backup", "/Volumes/Backup"}, false, {}},
      // A network place is the person's, whatever it is named.
      {{"Work", std::nullopt, true}, false, {}},
  };
  for (const auto& c : cases) {
    auto stale = staleRowIndices({c.row}, kMount, known, c.other);
    EXPECT_EQ(!stale.empty(), c.stale) << c.row.name << " -> " << c.row.path.value_or("nowhere");
  }
  // Without known names the nameless and old-location rows stay.
  EXPECT_TRUE(staleRowIndices({{"Work", std::nullopt}, {"Work", "/Volumes/Work/Work"}}, kMount, {}, {}).empty());
  // Positions come ascending.
  EXPECT_EQ(staleRowIndices({{"a", "/home/a"}, {"x", kMount}, {"b", "/home/b"}, {"y", kOther}}, kMount, {}, {}),
            (std::vector<size_t>{1, 3}));
}

TEST(SidebarRows, ServedNamesOnlyGrowAndStaySorted) {
  pelk::testing::TempDir home;
  auto places = desktop::AppPlaces::forHome(home.path());
  ASSERT_TRUE(places.shared().claim_group());
  ASSERT_TRUE(platform::make_private_folder(places.smbFolder()));
  // Starts unsorted on purpose: recording a name already there must leave the bytes alone, and
  // sorting shows only once "Gamma" is new.
  ASSERT_TRUE(platform::replace_file(places.smbServedNames(), "Beta\nAlpha\n"));
  recordServedNames(places, {"Alpha"});
  EXPECT_EQ(*platform::read_file(places.smbServedNames()), "Beta\nAlpha\n");
  recordServedNames(places, {"Gamma"});
  EXPECT_EQ(*platform::read_file(places.smbServedNames()), "Alpha\nBeta\nGamma\n");
  // A label holding a line feed is one visible name, not two lines.
  recordServedNames(places, {"Evil\nAlpha2"});
  // The line feed becomes U+FFFD, the bytes EF BF BD. The literal is split after them because "A"
  // is a hex digit and would otherwise be read as part of the escape.
  EXPECT_EQ(*platform::read_file(places.smbServedNames()), "Alpha\nBeta\nEvil\xEF\xBF\xBD" "Alpha2\nGamma\n");
  recordServedNames(places, {});
  EXPECT_EQ(servedNames(places).size(), 4u);
}

class Rows : public ::testing::Test {
 protected:
  std::vector<desktop::Bookmark> rows() { return *desktop::readBookmarks(places.gtkBookmarks()); }
  void ensure(const std::string& name, std::set<std::string> other = {}) {
    ensureLocationsRow(places, kMount, name, knownShareNames(places, nullptr, kMount), other, desktop::appLogger("host"));
  }
  // Declared before places, which is built from its path; members are initialised in declaration
  // order.
  pelk::testing::TempDir home;
  desktop::AppPlaces places = desktop::AppPlaces::forHome(home.path());
};

TEST_F(Rows, AMissingOrEmptyListGetsTheRow) {
  ensure("Work");
  EXPECT_EQ(rows(), (std::vector<desktop::Bookmark>{{desktop::fileUri(kMount), "Work"}}));
  ASSERT_TRUE(platform::replace_file(places.gtkBookmarks(), ""));
  ensure("Work");
  EXPECT_EQ(rows().size(), 1u);
}

TEST_F(Rows, RelabellingAndRepeatsLeaveOneRowAndThePersonsRowsUntouched) {
  // The sftp row carries the drive's own label and the usb row has an escaped space; both must
  // come back byte for byte.
  const std::string persons = "file:///home/ann/Projects\nsftp://host/srv Work\n" + desktop::fileUri(kOther) +
                              " Design\nfile:///mnt/usb%20disk Stick\n";
  ASSERT_TRUE(platform::make_private_folder(home.path() + "/.config"));
  ASSERT_TRUE(platform::make_private_folder(home.path() + "/.config/gtk-3.0"));
  ASSERT_TRUE(platform::replace_file(places.gtkBookmarks(), persons + desktop::fileUri(kMount) + " Old Name\n"));
  ensure("Work", {kOther});
  ensure("Work", {kOther});
  EXPECT_EQ(*platform::read_file(places.gtkBookmarks()), persons + desktop::fileUri(kMount) + " Work\n");
  // Once the other drive is unmounted its row goes with the next operation.
  ensure("Work");
  // Four of the person's lines plus the drive's row make five; without kOther in the mounted set
  // the "Design" row goes, leaving four.
  EXPECT_EQ(rows().size(), 4u);
}

TEST_F(Rows, ALabelCannotWriteABookmarkOfItsOwn) {
  // A bookmark is one line, an address and then a label, so an unreplaced line feed would add a
  // second row leading to /etc.
  ensure("Evil\nfile:///etc Root");
  auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].label, "Evil\xEF\xBF\xBD" "file:///etc Root");
  EXPECT_EQ(r[0].path(), kMount);
}

TEST_F(Rows, AnUnwritableListIsLoggedAndNothingElse) {
  desktop::testing::LogCapture log;
  ASSERT_TRUE(platform::make_private_folder(home.path() + "/.config"));
  // The bookmarks file's folder is a file, so it can be neither read nor made.
  ASSERT_TRUE(platform::replace_file(home.path() + "/.config/gtk-3.0", "x"));
  ensure("Work");
  EXPECT_EQ(log.matching(kMount + ": could not read the sidebar's bookmarks").size(), 1u);
}

}  // namespace
}  // namespace pelk::mounting
