// The newest-first order and the summaries of subfolders: counts, bytes, badges, covers and kinds.
#include <gtest/gtest.h>

#include "app/models/items/item_order.h"
#include "app/models/items/mw_folder_summary.h"
#include "app/models/items/testing/testing_items.h"

namespace pelk::app::views {
namespace {

using testing::fileItem;
using testing::folderItem;

// Reduces a list to its names in order, so that one comparison checks the whole order and a
// failure prints both lists.
std::vector<std::string> names(const std::vector<MWItem>& items) {
  std::vector<std::string> out;
  for (const MWItem& i : items) out.push_back(i.name);
  return out;
}

// The folder takes its place by its time of 200 like the files. The three files dated 100 then
// fall back to their names in descending order, where small letters stand above capitals: b.mov,
// a.mov, B.mov. A time of -5 is still a date, so old.mov comes before the two items that have
// none, and those are again ordered by name.
TEST(SortNewestFirst, TimesThenNamesDescendingUndatedLastStable) {
  std::vector<MWItem> items = {
      fileItem(1, "a.mov", Badge::onlineOnly, 0, 100), fileItem(2, "B.mov", Badge::onlineOnly, 0, 100),
      fileItem(3, "b.mov", Badge::onlineOnly, 0, 100), fileItem(4, "undated.mov"),
      folderItem(5, "Newest", 200),                    fileItem(6, "old.mov", Badge::onlineOnly, 0, -5),
      fileItem(7, "alpha"),
  };
  sortNewestFirst(items);
  EXPECT_EQ(names(items),
            (std::vector<std::string>{"Newest", "b.mov", "a.mov", "B.mov", "old.mov", "undated.mov", "alpha"}));

  // Equal keys keep their order; canonically equal names are equal keys.
  std::vector<MWItem> twins = {fileItem(1, "caf\u00e9", Badge::onlineOnly, 0, 7),
                               fileItem(2, "cafe\u0301", Badge::onlineOnly, 0, 7),
                               fileItem(3, "caf\u00e9", Badge::onlineOnly, 0, 7)};
  // The second name spells the last letter as e plus a combining accent. Compared byte by byte it
  // would sort below the other two and give ids 1, 3, 2, so the order 1, 2, 3 shows both the
  // canonical comparison and the stability.
  sortNewestFirst(twins);
  EXPECT_EQ(twins[0].id, 1u);
  EXPECT_EQ(twins[1].id, 2u);
  EXPECT_EQ(twins[2].id, 3u);
}

// Like fileItem, but on this device and 10 bytes long unless told otherwise, so byte totals are
// easy to check.
MWItem local(uint64_t id, std::string name, Badge badge = Badge::onThisMac, uint64_t size = 10) {
  return fileItem(id, std::move(name), badge, size);
}

TEST(FolderSummary, CountsBytesAndCovers) {
  // An empty folder has a known size of 0 and no kind, badge or cover.
  const MWFolderSummary empty = MWFolderSummary::make({}, std::nullopt, std::nullopt);
  EXPECT_EQ(empty, (MWFolderSummary{0, 0, 0, std::nullopt, std::nullopt, {}, std::nullopt}));
  EXPECT_EQ(line(empty), "Empty");

  // Nothing is listed below the subfolder, so the byte count is none rather than 0, and the line
  // leaves the size out.
  const MWFolderSummary oneFolder = MWFolderSummary::make({folderItem(1, "Day 1")}, std::nullopt, std::nullopt);
  EXPECT_EQ(oneFolder, (MWFolderSummary{1, std::nullopt, 0, std::nullopt, std::nullopt, {}, MWKind::folder}));
  EXPECT_EQ(line(oneFolder), "1 item");

  // Six videos, five on this device: the cover is the first four of those five.
  std::vector<MWItem> six = {local(1, "1.mov", Badge::onlineOnly), local(2, "2.mov"), local(3, "3.mov"),
                             local(4, "4.mov", Badge::keptOffline), local(5, "5.mov", Badge::uploading),
                             local(6, "6.mov")};
  // Item 5 is the only one with a transfer, so its 0.3 and its badge become the folder's own
  // below.
  six[4].progress = 0.3;
  const MWFolderSummary videos = MWFolderSummary::make(six, std::nullopt, std::nullopt);
  // Item 1 is online only and is passed over; items 2 to 5 fill the four places, and item 6 is
  // left out although it is here too.
  ASSERT_EQ(videos.cover.size(), 4u);
  EXPECT_EQ(videos.cover[0].id, 2u);
  EXPECT_EQ(videos.cover[3].id, 5u);
  // Kept offline and uploading count as being here, which makes five of six.
  EXPECT_EQ(videos.here, 5);
  // The size takes in the online-only file as well: 6 × 10.
  EXPECT_EQ(videos.bytes, 60u);
  EXPECT_EQ(videos.progress, 0.3);
  EXPECT_EQ(videos.badge, Badge::uploading);
  EXPECT_EQ(videos.kind, MWKind::video);
  EXPECT_EQ(line(videos), "6 items \u00B7 60 bytes \u00B7 5 on this device");
  // Sizes are written in decimal units, so 3,400,000,000 bytes read 3.4 GB.
  EXPECT_EQ(line(MWFolderSummary{12, 3'400'000'000, 2, {}, {}, {}, MWKind::video}),
            "12 items \u00B7 3.4 GB \u00B7 2 on this device");
  EXPECT_EQ(line(MWFolderSummary{1, std::nullopt, 0, {}, {}, {}, MWKind::folder}), "1 item");
}

TEST(FolderSummary, DominantKind) {
  const auto kindOfFiles = [](std::vector<std::string> files) {
    std::vector<MWItem> items;
    uint64_t id = 1;
    for (auto& f : files) items.push_back(fileItem(id++, f));
    return MWFolderSummary::make(items, std::nullopt, std::nullopt).kind;
  };
  using S = std::vector<std::string>;
  // Three clips of five make the folder video, while two of four in the next case do not.
  EXPECT_EQ(kindOfFiles(S{"1.mov", "2.mov", "3.mov", "a.jpg", "b.jpg"}), MWKind::video);
  EXPECT_EQ(kindOfFiles(S{"1.mov", "2.mov", "a.jpg", "b.jpg"}), MWKind::folder);
  // With no majority of clips, a single sound file is enough for audio; the next case shows sound
  // also winning over an equal number of documents.
  EXPECT_EQ(kindOfFiles(S{"1.mov", "2.mov", "a.jpg", "a.wav"}), MWKind::audio);
  EXPECT_EQ(kindOfFiles(S{"a.wav", "b.wav", "c.pdf", "d.pdf"}), MWKind::audio);
  EXPECT_EQ(kindOfFiles(S{"a.pdf", "b.xlsx", "c.xlsx"}), MWKind::spreadsheet);
  // An archive does not hide the timeline or project file beside it.
  EXPECT_EQ(kindOfFiles(S{"a.zip", "b.edl"}), MWKind::timeline);
  EXPECT_EQ(kindOfFiles(S{"a.zip", "b.prproj"}), MWKind::project);
  // Stills have no folder kind of their own, so even ten of them give the plain folder.
  EXPECT_EQ(kindOfFiles(S(10, "still.jpg")), MWKind::folder);
  EXPECT_EQ(kindOfFiles(S{}), std::nullopt);
}

TEST(FolderSummary, Badges) {
  // `below` has two different empty states: none means that nothing was listed under the
  // subfolders, an empty vector that the listing was made and found no files.
  const auto badgeOf = [](std::vector<Badge> badges, bool withFolder = false,
                          std::optional<std::vector<MWItem>> below = std::nullopt,
                          std::optional<Readiness> readiness = std::nullopt) {
    std::vector<MWItem> items;
    uint64_t id = 1;
    for (Badge b : badges) {
      items.push_back(local(id, "f" + std::to_string(id) + ".pdf", b));
      ++id;
    }
    // The subfolder adds no badge of its own; it only makes what lies below matter.
    if (withFolder) items.push_back(folderItem(99, "Sub"));
    return MWFolderSummary::make(items, below, readiness).badge;
  };
  using B = std::vector<Badge>;
  // The daemon's word that both files are complete, which the kept offline badge needs.
  Readiness whole;
  whole.files = 2;
  whole.complete = true;
  whole.sinceLastPass = 3.0;
  // All kept offline without the daemon's word reads on this device.
  EXPECT_EQ(badgeOf(B{Badge::keptOffline, Badge::keptOffline}), Badge::onThisMac);
  EXPECT_EQ(badgeOf(B{Badge::keptOffline, Badge::keptOffline}, false, std::nullopt, whole), Badge::keptOffline);
  // A mix takes the weaker of the two badges.
  EXPECT_EQ(badgeOf(B{Badge::keptOffline, Badge::onThisMac}), Badge::onThisMac);
  // A file in use does not count as on this device, so the folder falls back to online only.
  EXPECT_EQ(badgeOf(B{Badge::onThisMac, Badge::inUse}), Badge::onlineOnly);
  // A transfer under way outranks the files that are already here.
  EXPECT_EQ(badgeOf(B{Badge::onThisMac, Badge::downloading}), Badge::downloading);
  EXPECT_EQ(badgeOf(B{}), std::nullopt);
  // With a subfolder and nothing listed below: only a transfer under way is said.
  EXPECT_EQ(badgeOf(B{Badge::keptOffline}, true, std::nullopt, whole), std::nullopt);
  // A failed file is also reported while the subfolder is unlisted.
  EXPECT_EQ(badgeOf(B{Badge::failed, Badge::keptOffline}, true), Badge::failed);
  // Everything below, listed: the deep files decide.
  const std::vector<MWItem> deep = {local(7, "deep.mov", Badge::keptOffline), local(8, "deeper.mov", Badge::onlineOnly)};
  // The one online-only file below outweighs the kept one beside the subfolder.
  EXPECT_EQ(badgeOf(B{Badge::keptOffline}, true, deep), Badge::onlineOnly);
  EXPECT_EQ(badgeOf(B{}, true, std::vector<MWItem>{}), std::nullopt);
}

}  // namespace
}  // namespace pelk::app::views
