// The tiles' texts as tables: which tiles hide their name, the caption's name and badge text, the
// spoken label, the file card's line and the folder square's cover, line and label.
#include "app/views/mosaic/model/tile_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/models/items/testing/testing_items.h"

namespace pelk::app::views {
namespace {

using testing::fileItem;
using testing::folderItem;

// Takes the item by value, so each table row alters its own copy. Progress is stored unclamped,
// which lets rows try 1.7, -0.2 and NaN.
MWItem withProgress(MWItem item, double progress) {
  item.progress = progress;
  return item;
}

// A local picture needs both a picture's extension, in capitals or not, and a badge of
// keptOffline, onThisMac or uploading. Cases 1 and 4 are both Intro.mov, so there the badge alone
// turns the answer.
TEST(TileTexts, OnlyLocalPicturesHideTheirName) {
  const struct {
    MWItem item;
    bool local;
  } cases[] = {
      {fileItem(1, "Intro.mov", Badge::keptOffline), true},
      {fileItem(2, "Still.JPG", Badge::onThisMac), true},
      {fileItem(3, "Plate.exr", Badge::uploading), true},
      {fileItem(4, "Intro.mov", Badge::onlineOnly), false},
      {fileItem(5, "Intro.mov", Badge::downloading), false},
      {fileItem(6, "Intro.mov", Badge::remoteUpload), false},
      {fileItem(7, "Notes.pdf", Badge::onThisMac), false},  // not a picture
      {folderItem(8, "Stills.jpg"), false},                   // a folder is never one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isLocalPicture(c.item), c.local) << c.item.name << " " << c.item.id;
    // Unhovered, unselected and not forced, only a local picture hides its chrome.
    EXPECT_EQ(showsChrome(c.item, false, false, std::nullopt), !c.local) << c.item.id;
    EXPECT_TRUE(showsChrome(c.item, true, false, std::nullopt));
    EXPECT_TRUE(showsChrome(c.item, false, true, std::nullopt));
    EXPECT_TRUE(showsChrome(c.item, false, false, c.item.id));
    // The ids run from 1 to 8, so id + 100 is no tile of this table; a foreign id must count like
    // none.
    EXPECT_EQ(showsChrome(c.item, false, false, c.item.id + 100), !c.local) << "another tile's hover";
  }
}

// The cut is made once, from the end: Intro.final.mov becomes Intro.final, not Intro. Documents
// and folders keep their whole name.
TEST(TileTexts, NameLosesOnlyThePicturesLastExtension) {
  const struct {
    MWItem item;
    const char* name;
  } cases[] = {
      {fileItem(1, "Intro.final.mov"), "Intro.final"},
      {fileItem(2, "Still.jpeg"), "Still"},
      {fileItem(3, "Budget.final.xlsx"), "Budget.final.xlsx"},
      {fileItem(4, "README"), "README"},
      {folderItem(5, "Clips.mov"), "Clips.mov"},
  };
  for (const auto& c : cases) EXPECT_EQ(tileName(c.item), c.name);
}

// Percentages are cut, not rounded: 0.999 gives 99%. Yet 0.29 * 100 is 28.999999999999996 in a
// double, so bare truncation would show 28% where 29% is wanted. Progress outside 0 to 1 is pinned
// to the nearer end. Times drop their fraction: 3725.9 seconds are 1 hour, 2 minutes and 5
// seconds.
TEST(TileTexts, BadgeTextIsProgressThenAClipsTime) {
  // NaN fails every ordered comparison, so clamping alone can't be relied on to catch it; case 6
  // wants it treated as no progress.
  const double nan = std::nan("");
  const struct {
    MWItem item;
    std::optional<double> duration;
    const char* text;
  } cases[] = {
      {withProgress(fileItem(1, "A.mov", Badge::downloading), 0.427), 65, "42%"},  // progress wins over the time
      {withProgress(fileItem(2, "A.mov", Badge::downloading), 0.999), std::nullopt, "99%"},
      {withProgress(fileItem(3, "A.mov", Badge::downloading), 0.29), std::nullopt, "29%"},  // no rounding error
      {withProgress(fileItem(4, "A.mov", Badge::uploading), 1.7), std::nullopt, "100%"},
      {withProgress(fileItem(5, "A.mov", Badge::uploading), -0.2), std::nullopt, "0%"},
      {withProgress(fileItem(6, "A.mov", Badge::downloading), nan), 65, "01:05"},  // no number: the time
      {fileItem(7, "A.mov", Badge::onThisMac), 65, "01:05"},
      {fileItem(8, "A.mov", Badge::onThisMac), 3725.9, "1:02:05"},
      {fileItem(9, "A.mov", Badge::onThisMac), std::nullopt, ""},
      {fileItem(10, "A.jpg", Badge::onThisMac), 65, ""},  // a still never shows a time
      {withProgress(fileItem(11, "Notes.pdf", Badge::downloading), 0.5), std::nullopt, "50%"},
  };
  for (const auto& c : cases) EXPECT_EQ(tileBadgeText(c.item, c.duration), c.text) << c.item.id;
}

// Missing parts leave no stray comma. A duration of 0 is still spoken, as 00:00 long, unlike
// nullopt, and a still ignores the 65 it is given. The name keeps its extension, unlike
// tileName's.
TEST(TileTexts, SpokenLabel) {
  // The badge is still onlineOnly, so the bare name expected below shows that residencyUnknown
  // silences the status phrase.
  MWItem unknown = fileItem(5, "Plates.mov", Badge::onlineOnly);
  unknown.residencyUnknown = true;
  const struct {
    MWItem item;
    std::optional<double> duration;
    const char* label;
  } cases[] = {
      {fileItem(1, "Intro.mov", Badge::onThisMac), 65, "Intro.mov, 01:05 long, On this device"},
      {fileItem(2, "Intro.mov", Badge::onlineOnly), std::nullopt, "Intro.mov, Online only"},
      {fileItem(3, "Still.jpg", Badge::keptOffline), 65, "Still.jpg, Kept offline"},
      {fileItem(4, "Intro.mov", Badge::remoteUpload), 0, "Intro.mov, 00:00 long, Uploading from another device"},
      {unknown, std::nullopt, "Plates.mov"},
  };
  for (const auto& c : cases) EXPECT_EQ(tileSpokenLabel(c.item, c.duration), c.label);
}

TEST(TileTexts, FileCardDetail) {
  MWItem open = fileItem(4, "Cut.prproj", Badge::onThisMac, 1500000);
  // Once this is set as openBy, the line drops the kind and the 1.5 MB, and names the person by
  // first name only.
  OpenElsewhere by;
  by.fileID = 4;
  by.person = "Ana Lima";
  by.device = "Studio";
  open.openBy = by;
  const struct {
    MWItem item;
    const char* detail;
  } cases[] = {
      {fileItem(1, "Notes", Badge::onlineOnly, 1500000), "Document · 1.5 MB"},
      {fileItem(2, "Notes", Badge::onlineOnly, 1000), "Document · 1 KB"},  // decimal units
      {withProgress(fileItem(3, "Notes", Badge::downloading, 1500000), 0.427), "Document · 42%"},
      {open, "Open by Ana on Studio"},
      {fileItem(5, "Huge", Badge::onlineOnly, std::numeric_limits<uint64_t>::max()),
       "Document · 9.22 EB"},  // capped at the largest signed count
  };
  for (const auto& c : cases) EXPECT_EQ(fileCardDetail(c.item), c.detail) << c.item.id;
  // Casting the largest uint64_t to a signed type would give -1, and uncapped it would read about
  // 18.4 EB. The line must equal that of the largest int64_t, 9223372036854775807 bytes.
  EXPECT_EQ(fileCardDetail(fileItem(6, "Huge.pdf", Badge::onlineOnly, std::numeric_limits<uint64_t>::max())),
            fileCardDetail(fileItem(6, "Huge.pdf", Badge::onlineOnly,
                                    static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))));
}

TEST(TileTexts, FolderSquareCoverLineAndLabel) {
  MWFolderSummary empty;
  empty.items = 2;
  empty.kind = MWKind::document;
  MWFolderSummary three = empty;
  three.cover = {fileItem(1, "a.mov"), fileItem(2, "b.mov"), fileItem(3, "c.mov")};
  MWFolderSummary four = three;
  // With the next one this makes five covers, for which fourPosters is expected. The line still
  // says 2 items, as it counts `items`, not covers.
  four.cover.push_back(fileItem(4, "d.mov"));
  four.cover.push_back(fileItem(5, "e.mov"));
  // With no kind or items set, this gives the plain folder symbol and Empty, while a null summary
  // gives Folder and adds nothing to the label.
  MWFolderSummary kindless;
  const struct {
    const MWFolderSummary* summary;
    CoverForm form;
    const char* symbol;
    const char* line;
    const char* label;
  } cases[] = {
      {nullptr, CoverForm::symbol, "folder", "Folder", "Clips, folder"},
      {&empty, CoverForm::symbol, "doc.text", "2 items", "Clips, folder, 2 items"},
      {&kindless, CoverForm::symbol, "folder", "Empty", "Clips, folder, Empty"},
      {&three, CoverForm::onePoster, "doc.text", "2 items", "Clips, folder, 2 items"},
      {&four, CoverForm::fourPosters, "doc.text", "2 items", "Clips, folder, 2 items"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(coverForm(c.summary), c.form) << c.label;
    EXPECT_EQ(coverSymbol(c.summary), c.symbol) << c.label;
    EXPECT_EQ(folderSquareLine(c.summary), c.line);
    EXPECT_EQ(folderSquareLabel("Clips", c.summary), c.label);
  }
}

}  // namespace
}  // namespace pelk::app::views
