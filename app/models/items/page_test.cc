// A page's title, line and presentation, the clip the player starts with, the lead picture, the
// crumbs of an item, and the view picked by its stored text.
#include <gtest/gtest.h>

#include "app/models/items/mw_page.h"
#include "app/models/items/testing/testing_items.h"

namespace pelk::app::views {
namespace {

using testing::fileItem;
using testing::folderItem;

// Leaves the phase at loading and `newestFirst` empty, so the tests that need the newest-first
// order have it worked out from the items' times.
MWPage pageOf(std::vector<MWItem> items, std::optional<MWView> picked = std::nullopt) {
  MWPage p;
  p.drive = MWDrive{"01HZX", "Work"};
  p.items = std::move(items);
  p.picked = picked;
  return p;
}

TEST(PageTexts, TitleAndLine) {
  MWPage root = pageOf({});
  // The trail is empty at the root, so the title comes from the drive; a page without either has
  // an empty title.
  EXPECT_EQ(title(root), "Work");
  EXPECT_EQ(title(MWPage{}), "");
  MWPage inside = root;
  inside.trail = {{3, "Dailies"}, {9, "Day 1"}};
  EXPECT_EQ(title(inside), "Day 1");

  // Folders count towards the number of items but add nothing to the size: two files of 1,000,000
  // bytes and a folder read 3 items and 2 MB. An uploading file counts as on this device, and a
  // single item or byte is written in the singular.
  const struct {
    std::vector<MWItem> items;
    const char* line;
  } cases[] = {
      {{}, "Empty"},
      {{folderItem(1, "A"), folderItem(2, "B"), folderItem(3, "C")}, "3 folders"},
      {{folderItem(1, "A")}, "1 folder"},
      {{fileItem(1, "a.pdf", Badge::onlineOnly, 1'000'000), fileItem(2, "b.pdf", Badge::onlineOnly, 1'000'000),
        folderItem(3, "C")},
       "3 items \u00B7 2 MB \u00B7 In the cloud"},
      {{fileItem(1, "a.pdf", Badge::keptOffline, 1'000'000), fileItem(2, "b.pdf", Badge::onlineOnly, 1'000'000),
        folderItem(3, "C")},
       "3 items \u00B7 2 MB \u00B7 1 on this device"},
      {{fileItem(1, "a.pdf", Badge::uploading, 1)}, "1 item \u00B7 1 byte \u00B7 1 on this device"},
  };
  for (const auto& c : cases) EXPECT_EQ(line(pageOf(c.items)), c.line);
}

TEST(PageLayout, PickedAndAutomatic) {
  const MWItem clip = fileItem(1, "a.mov"), still = fileItem(2, "b.jpg"), doc = fileItem(3, "c.pdf"),
               doc2 = fileItem(4, "d.pdf"), doc3 = fileItem(5, "e.txt"), folder = folderItem(6, "F");
  // The share of media is taken over the files alone, without folders. Two clips among four files
  // are exactly half and still give mixed, while one among four gives list. A folder beside one
  // clip is mixed because the page is no longer media only.
  const struct {
    std::vector<MWItem> items;
    MWLayout layout;
  } automatic[] = {
      {{}, MWLayout::empty},
      {{folder}, MWLayout::folders},
      {{clip, still}, MWLayout::mosaic},
      {std::vector<MWItem>(10, still), MWLayout::mosaic},
      {{folder, clip}, MWLayout::mixed},
      {{folder, doc, doc2, doc3}, MWLayout::list},
      {{clip, fileItem(7, "b.mov"), doc, doc2}, MWLayout::mixed},
      {{clip, doc, doc2, doc3}, MWLayout::list},
  };
  for (const auto& c : automatic) {
    EXPECT_EQ(autoLayout(c.items), c.layout) << c.items.size();
    // With no view picked, the page must give the same answer as autoLayout.
    EXPECT_EQ(layout(pageOf(c.items)), c.layout) << c.items.size();
  }
  // Columns are the one picked view that holds on an empty page, since they still have the parent
  // folders to show; a picked mosaic gives way to empty.
  EXPECT_EQ(layout(pageOf({}, MWView::columns)), MWLayout::columns);
  EXPECT_EQ(layout(pageOf({}, MWView::mosaic)), MWLayout::empty);
  // Left to autoLayout, a lone document would be a list, so this shows that the pick wins.
  EXPECT_EQ(layout(pageOf({doc}, MWView::mosaic)), MWLayout::mosaic);
  EXPECT_EQ(layout(pageOf({clip}, MWView::list)), MWLayout::list);
  EXPECT_EQ(layout(pageOf({clip}, MWView::columns)), MWLayout::columns);
}

TEST(PageLayout, ViewsFromTheirStoredText) {
  EXPECT_EQ(viewFromRaw("list"), MWView::list);
  EXPECT_EQ(viewFromRaw("mosaic"), MWView::mosaic);
  EXPECT_EQ(viewFromRaw("columns"), MWView::columns);
  // Capitals, a leading space, the empty text and an unknown word are all refused, because the
  // stored text must match exactly.
  for (const char* other : {"List", "MOSAIC", "", "grid", " list"}) EXPECT_EQ(viewFromRaw(other), std::nullopt) << other;
}

TEST(PageClips, CinemaItemAndLeadPicture) {
  // The times are set so that the newest item is never simply the answer: the still at 2000 and
  // the document at 1000 are newer than every clip, and the newest clip, at 900, is uploading from
  // another device.
  const MWItem oldClip = fileItem(1, "old.mov", Badge::onThisMac, 0, 100);
  const MWItem newClip = fileItem(2, "new.mov", Badge::onlineOnly, 0, 300);
  const MWItem remote = fileItem(3, "remote.mov", Badge::remoteUpload, 0, 900);
  const MWItem doc = fileItem(4, "brief.pdf", Badge::onThisMac, 0, 1000);
  const MWItem oldStill = fileItem(5, "a.jpg", Badge::onThisMac, 0, 50);
  const MWItem newStill = fileItem(6, "b.jpg", Badge::onThisMac, 0, 2000);
  const MWPage page = pageOf({oldClip, newClip, remote, doc, oldStill, newStill});
  // The remote clip at 900 is passed over for the one at 300.
  EXPECT_EQ(cinemaItem(page, std::nullopt), newClip);
  EXPECT_EQ(cinemaItem(page, 1), oldClip);
  EXPECT_EQ(cinemaItem(page, 3), remote);   // wanted: taken whatever its badge
  EXPECT_EQ(cinemaItem(page, 4), newClip);  // a document: the newest clip instead
  // An id that is not on the page is treated as if no clip had been asked for.
  EXPECT_EQ(cinemaItem(page, 77), newClip);
  // The only clip here is a remote upload, so there is nothing to start with.
  EXPECT_EQ(cinemaItem(pageOf({remote, doc}), std::nullopt), std::nullopt);
  EXPECT_EQ(cinemaItem(pageOf({doc}), std::nullopt), std::nullopt);

  // The still at 2000 is newer, but stills are considered only when the page has no clip.
  EXPECT_EQ(leadPicture(page), remote);  // badges play no part
  EXPECT_EQ(leadPicture(pageOf({oldStill, newStill, doc})), newStill);
  EXPECT_EQ(leadPicture(pageOf({newStill, oldClip})), oldClip);  // a clip of any age
  EXPECT_EQ(leadPicture(pageOf({doc})), std::nullopt);
}

TEST(PageCrumbs, TheFolderHoldingAnItem) {
  MWPage page = pageOf({fileItem(10, "here.mov")});
  page.trail = {{1, "A"}, {2, "B"}, {3, "C"}};
  // Column j lists the folder reached by the first j crumbs: column 0 is the root and column 2 is
  // B. The items of C, the shown folder, are in the page itself, so there is no column 3.
  page.columns = {MWColumn{0, "Work", {}, {fileItem(20, "root.mov")}}, MWColumn{1, "A", {}, {fileItem(21, "a.mov")}},
                  MWColumn{2, "B", {}, {fileItem(22, "b.mov")}}};
  EXPECT_EQ(crumbs(10, page), page.trail);
  // An item of the root column has no crumbs, which differs from an id found nowhere, where the
  // whole trail comes back.
  EXPECT_EQ(crumbs(20, page), std::vector<MWCrumb>{});
  EXPECT_EQ(crumbs(21, page), (std::vector<MWCrumb>{{1, "A"}}));
  EXPECT_EQ(crumbs(22, page), (std::vector<MWCrumb>{{1, "A"}, {2, "B"}}));
  EXPECT_EQ(crumbs(99, page), page.trail);
}

}  // namespace
}  // namespace pelk::app::views
