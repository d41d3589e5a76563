// The row of islands (shown columns, the previewed file, the run kept at the leading edge), the
// display order, and what an island shows.
#include <gtest/gtest.h>

#include "app/views/columns/model/column_island_rules.h"
#include "app/views/columns/model/column_order.h"
#include "app/views/columns/model/column_row.h"
#include "app/views/columns/model/testing_page.h"

namespace pelk::app::views {
namespace {

using testing::fileItem;
using testing::folderItem;
using testing::threeDeepPage;

std::vector<uint64_t> idsOf(const std::vector<MWColumn>& columns) {
  std::vector<uint64_t> ids;
  for (const MWColumn& c : columns) ids.push_back(c.id);
  return ids;
}

std::vector<std::string> namesOf(const std::vector<MWItem>& items) {
  std::vector<std::string> names;
  for (const MWItem& i : items) names.push_back(i.name);
  return names;
}

TEST(ColumnRow, ShownColumnsEndWithTheCurrentFolder) {
  // No trail and no columns: the one shown column is built from the page alone, with id 0 and the
  // drive's name as its title.
  MWPage root;
  root.drive = MWDrive{"01HZX", "Work"};
  root.items = {fileItem(1, "a.txt")};
  const std::vector<MWColumn> atRoot = shownColumns(root);
  // Asserted rather than expected, because the checks below read element 0.
  ASSERT_EQ(atRoot.size(), 1u);
  EXPECT_EQ(atRoot[0].id, 0u);
  EXPECT_EQ(atRoot[0].name, "Work");
  EXPECT_EQ(atRoot[0].items, root.items);

  const MWPage deep = threeDeepPage();
  const std::vector<MWColumn> shown = shownColumns(deep);
  // Ids 0, 3 and 9 come from the page's columns; 12 comes from the last crumb, as the current
  // folder is not among them.
  EXPECT_EQ(idsOf(shown), (std::vector<uint64_t>{0, 3, 9, 12}));
  EXPECT_EQ(shown.back().name, "Cam A");
  EXPECT_EQ(shown.back().items, deep.items);
  EXPECT_EQ(shown.back().phase, deep.phase);
}

TEST(ColumnRow, TrailToAndPreviewOfAnItem) {
  const MWPage page = threeDeepPage();
  const struct {
    uint64_t id;
    size_t crumbs;                       // the first n crumbs lead to its folder
    std::optional<uint64_t> previewed;   // with the id selected
  } cases[] = {
      {21, 3, 21},   // a file of the current folder previews
      {22, 3, {}},   // a folder of the current folder never does
      {4, 0, {}},    // a file of the root column: no crumbs, not in the current folder
      {5, 1, {}},    // a file of column 1
      {13, 2, {}},   // a folder of column 2
      {999, 3, {}},  // nowhere: the whole trail
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The expected trail is a prefix of the page's own crumbs, so a case needs only a count. That
    // count must not exceed the trail's 3 crumbs, or the range would run past its end.
    const std::vector<MWCrumb> trail(page.trail.begin(), page.trail.begin() + static_cast<long>(c.crumbs));
    EXPECT_EQ(crumbs(c.id, page), trail);
    const std::optional<MWItem> preview = previewItem(page, c.id);
    // Reduced to an optional id, so that "no preview" and "the wrong item" both show up in one
    // comparison.
    EXPECT_EQ(preview ? std::optional<uint64_t>(preview->id) : std::nullopt, c.previewed);
  }
  EXPECT_EQ(previewItem(page, std::nullopt), std::nullopt);
}

TEST(ColumnRow, LeadingGroupKeepsTheLongestRunThatFits) {
  MWPage three;
  // Two crumbs and two columns make a row of three: B, with id 9, is the current folder and
  // reaches the row only through the last crumb.
  three.trail = {{3, "A"}, {9, "B"}};
  three.columns = {{0, "Work", {}, {}}, {3, "A", {}, {}}};
  three.items = {fileItem(7, "cut.mov"), folderItem(8, "Sub")};
  const std::vector<uint64_t> withPreview = rowIDs(three, 7);
  // Asserted because most of the table below is built on this list.
  ASSERT_EQ(withPreview, (std::vector<uint64_t>{0, 3, 9, kPreviewIslandID}));
  EXPECT_EQ(rowIDs(three, 8), (std::vector<uint64_t>{0, 3, 9}));  // a lit folder adds no preview

  // Each group reads index, width, spacer. From the right, the roomy row with a preview measures
  // 320, 620, 920, 1220, a step being 288 + 12. The compact one measures 320, 572, 824, 1076, a
  // step being 240 + 12, so 900 stops at 824 and leaves 76. An exact fit counts as fitting, as the
  // 320 case shows for the last island.
  const struct {
    std::vector<uint64_t> ids;
    bool compact;
    double viewport;
    LeadingGroup group;
  } cases[] = {
      {withPreview, false, 900, {2, 620, 280}},    // 920 for the last two and the preview is too wide
      {withPreview, false, 1000, {1, 920, 80}},
      {withPreview, false, 1232, {0, 1220, 12}},   // everything fits
      {withPreview, false, 200, {3, 320, 0}},      // narrower than the last island: only it
      {withPreview, false, 320, {3, 320, 0}},
      {withPreview, true, 900, {1, 824, 76}},      // compact columns are 240
      {{0, 3, 9}, true, 500, {1, 492, 8}},
      {{0}, false, 1000, {0, 288, 712}},
      {{}, false, 1000, {0, 0, 1000}},
  };
  for (const auto& c : cases) {
    // The mode is part of the trace because the viewports 900 and 1000 alone do not single out a
    // case.
    SCOPED_TRACE(::testing::PrintToString(c.viewport) + (c.compact ? " compact" : " roomy"));
    // Comparing doubles exactly is fine here: the widths are sums of small whole numbers, which a
    // double holds without rounding.
    EXPECT_EQ(leadingGroup(c.ids, c.compact, c.viewport), c.group);
  }
}

TEST(ColumnOrder, FoldersFirstThenNamesAsPeopleSortThem) {
  // The listing order is scrambled on purpose: folders sit between files, and "File 10" comes
  // before both "file 2" and "File 1", so returning the input unchanged would fail.
  const std::vector<MWItem> items = {
      fileItem(1, "File 10.mov"), fileItem(2, "file 2.mov"), folderItem(3, "zebra"), fileItem(4, "Ärger.txt"),
      fileItem(5, "apple.txt"),   folderItem(6, "Alpha"),    fileItem(7, "File 1.mov"), fileItem(8, "b.txt"),
  };
  // The locale is named so the result does not hang on the machine's default. "zebra" comes before
  // "apple.txt" only because it is a folder, "Ärger" sorts among the a's, and "file 2" falls
  // between 1 and 10 by value despite its lower case.
  EXPECT_EQ(namesOf(displayOrder(items, "en_US")),
            (std::vector<std::string>{"Alpha", "zebra", "apple.txt", "Ärger.txt", "b.txt", "File 1.mov", "file 2.mov",
                                      "File 10.mov"}));
  // Names equal to the collator keep their listing order.
  const std::vector<MWItem> same = {fileItem(1, "Take.mov"), fileItem(2, "take.mov"), fileItem(3, "Take.mov")};
  // Compared by id, since the first and third names are identical and a swap of them would not
  // show in the names.
  std::vector<uint64_t> ids;
  for (const MWItem& i : displayOrder(same, "en_US")) ids.push_back(i.id);
  EXPECT_EQ(ids, (std::vector<uint64_t>{1, 2, 3}));
}

TEST(ColumnIsland, BodyFollowsItemsThenPhase) {
  const MWItem file = fileItem(1, "a.txt");
  // The first two cases pair items with a failed and a loading phase, which pins that items are
  // looked at before the phase. The refusals vary in case and surrounding words, while "deny"
  // shows that a word merely related to "denied" stays an ordinary failure. A missing drive
  // without items counts as empty, not as a failure.
  const struct {
    MWPhase phase;
    bool items;
    ColumnBody body;
  } cases[] = {
      {{MWPhase::Failed{"Listing timed out"}}, true, ColumnBody::rows},
      {{MWPhase::Loading{}}, true, ColumnBody::rows},
      {{MWPhase::Failed{"The drive said: Permission Denied"}}, false, ColumnBody::noAccess},
      {{MWPhase::Failed{"FORBIDDEN"}}, false, ColumnBody::noAccess},
      {{MWPhase::Failed{"Operation not permitted"}}, false, ColumnBody::noAccess},
      {{MWPhase::Failed{"You have No Access here"}}, false, ColumnBody::noAccess},
      {{MWPhase::Failed{"The listing timed out"}}, false, ColumnBody::failure},
      {{MWPhase::Failed{"deny"}}, false, ColumnBody::failure},
      {{MWPhase::Loading{}}, false, ColumnBody::listing},
      {{MWPhase::Loaded{}}, false, ColumnBody::empty},
      {{MWPhase::NoDrive{"No drive"}}, false, ColumnBody::empty},
  };
  for (const auto& c : cases) {
    MWColumn column{5, "Dailies", c.phase, {}};
    if (c.items) column.items = {file};
    // The enum class has no stream output, so a failing case is labelled with the expected body's
    // number.
    EXPECT_EQ(columnBody(column), c.body) << static_cast<int>(c.body);
  }
}

TEST(ColumnIsland, CountTextGroupsAsTheLocale) {
  // Zero gives an empty text rather than "0 items", so an empty column has no count line.
  EXPECT_EQ(itemCountText(0, "en_US"), "");
  EXPECT_EQ(itemCountText(1, "en_US"), "1 item");
  EXPECT_EQ(itemCountText(2, "en_US"), "2 items");
  EXPECT_EQ(itemCountText(1234, "en_US"), "1,234 items");
  // The same count as above under another locale: only the separator changes, the word stays
  // English.
  EXPECT_EQ(itemCountText(1234, "de_DE"), "1.234 items");
}

TEST(ColumnIsland, OfflineNoticeOnlyWhenEveryFileIsInTheCloud) {
  // A file made without a badge counts as not on this device. One file kept offline, on this Mac
  // or still uploading is enough to silence the notice, while a remote upload is not, as its
  // content is elsewhere. A lone folder and an empty list give no notice, because at least one
  // file is needed.
  const struct {
    std::vector<MWItem> items;
    bool offline;
    bool notice;
  } cases[] = {
      {{fileItem(1, "a.mov"), fileItem(2, "b.mov"), folderItem(3, "F")}, true, true},
      {{fileItem(1, "a.mov"), fileItem(2, "b.mov")}, false, false},
      {{folderItem(3, "F")}, true, false},
      {{}, true, false},
      {{fileItem(1, "a.mov"), fileItem(2, "b.mov", Badge::keptOffline)}, true, false},
      {{fileItem(1, "a.mov"), fileItem(2, "b.mov", Badge::onThisMac)}, true, false},
      {{fileItem(1, "a.mov"), fileItem(2, "b.mov", Badge::uploading)}, true, false},
      {{fileItem(1, "a.mov"), fileItem(2, "b.mov", Badge::remoteUpload)}, true, true},
  };
  // Cases are labelled by index, since several differ only in the badge of their second file.
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(showsOfflineNotice(cases[i].items, cases[i].offline), cases[i].notice) << i;
  }
}

}  // namespace
}  // namespace pelk::app::views
