/*
 * Covers the bookmarks file from text to rows and back to disk. The first test works on strings
 * alone, while the second writes into a temporary folder and looks at the content, the mode and
 * what else lies in the folder.
 */
#include "platform/desktop/bookmarks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/desktop/mounted_shares.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::desktop {
namespace {

TEST(Bookmarks, RowsPathsAndNames) {
  // Six lines, one of them empty, give five rows. The others bring a label with a space, a CRLF
  // ending, a localhost URI and an escape that does not decode.
  auto rows = parseBookmarks(
      "file:///home/ann/Projects\n"
      "file:///Volumes/pelk/01hzx3q9k7abcdefghjkmnpqrs Design%20Team Files\n"
      "\n"
      "smb://nas/music Music\r\n"
      "file://localhost/srv/a%20b\n"
      "file:///bad%zz name\n");
  // Stops the test on a wrong count, since the loop below indexes want by row.
  ASSERT_EQ(rows.size(), 5u);
  struct Want {
    std::optional<std::string> path;
    std::string name;
  };
  // A label wins over the path and keeps its "%20" as written. The last row has a name but no
  // path, because "%zz" is no valid escape.
  const Want want[] = {
      {"/home/ann/Projects", "Projects"},
      {"/Volumes/pelk/01hzx3q9k7abcdefghjkmnpqrs", "Design%20Team Files"},
      {std::nullopt, "Music"},
      {"/srv/a b", "a b"},
      {std::nullopt, "name"},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].path(), want[i].path) << rows[i].uri;
    EXPECT_EQ(rows[i].name(), want[i].name) << rows[i].uri;
  }
  EXPECT_EQ(fileUri("/Volumes/pelk/a b&c"), "file:///Volumes/pelk/a%20b%26c");
  // Encoding and then decoding must return the same bytes, including non-ASCII ones and a bare
  // percent sign.
  EXPECT_EQ(Bookmark{fileUri("/x/\xC3\xA9 %")}.path(), "/x/\xC3\xA9 %");
}

TEST(Bookmarks, WriteReplacesTheFileWholeAndKeepsItsMode) {
  pelk::testing::TempDir dir;
  const std::string path = dir.path() + "/config/gtk-3.0/bookmarks";
  // The folder is missing as well as the file, and the answer is still an empty list.
  auto none = readBookmarks(path);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());

  const std::vector<Bookmark> rows{{"file:///home/ann", ""}, {"sftp://host/x", "Remote"}};
  ASSERT_TRUE(writeBookmarks(path, rows));
  EXPECT_EQ(*platform::read_file(path), "file:///home/ann\nsftp://host/x Remote\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ::chmod(path.c_str(), 0644);
  // Writes fewer rows than before, so a leftover of the old content would show in the comparison.
  ASSERT_TRUE(writeBookmarks(path, {rows[1]}));
  EXPECT_EQ(*readBookmarks(path), std::vector<Bookmark>{rows[1]});
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // No temporary is left beside it.
  EXPECT_EQ(folderNames(dir.path() + "/config/gtk-3.0"), std::vector<std::string>{"bookmarks"});
}

}  // namespace
}  // namespace pelk::desktop
