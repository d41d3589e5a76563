#include "app/views/mosaic/mosaic_rows.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <string>
#include <vector>

#include "app/models/items/testing/testing_items.h"

namespace pelk::app::views {
namespace {

using testing::fileItem;
using testing::folderItem;

// A folder, a clip and a still without shapes, and a clip and a still that were probed.
std::vector<MWItem> page() {
  return {folderItem(1, "Day 1"), fileItem(2, "A001.mov"), fileItem(3, "Frame.jpg"), fileItem(4, "A002.mov"),
          fileItem(5, "Portrait.jpg")};
}

QVariantMap probed() {
  return {{"4", QVariantMap{{"aspect", 0.5625}, {"duration", 65}}}, {"5", QVariantMap{{"aspect", 0.75}}}};
}

QVariant shared(std::vector<MWItem> items) {
  return QVariant::fromValue(MWItemsValue(std::make_shared<const std::vector<MWItem>>(std::move(items))));
}

QVariant listed(const std::vector<MWItem>& items) {
  QVariantList list;
  for (const MWItem& item : items) list.push_back(QVariant::fromValue(MWItemValue(item)));
  return list;
}

double frameAspect(const MosaicRows& rows, int item) {
  const QVariantMap frame = rows.frameOf(item).toMap();
  return frame.value("width").toDouble() / frame.value("height").toDouble();
}

// A row as wide as these five need, so every frame keeps its item's aspect.
void wide(MosaicRows& rows) {
  rows.setExpectedWidth(4000);
  rows.setMeasured(4000);
}

TEST(MosaicRows, TheTilesOwnAspectsComeFromTheItemsAndTheirShapesInEitherForm) {
  const std::vector<double> expected = {1, 16.0 / 9.0, 1.5, 0.5625, 0.75};
  for (const QVariant& items : {shared(page()), listed(page())}) {
    SCOPED_TRACE(items.typeName());
    MosaicRows rows;
    wide(rows);
    rows.setItems(items);
    rows.setShapes(probed());
    ASSERT_EQ(rows.aspects().size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_DOUBLE_EQ(rows.aspects()[qsizetype(i)], expected[i]) << i;
      EXPECT_NEAR(frameAspect(rows, int(i)), expected[i], 0.01) << i;
    }
  }
}

TEST(MosaicRows, ShapesArrivingOrItemsChangingLayTheRowsOutAgain) {
  MosaicRows rows;
  wide(rows);
  rows.setItems(shared(page()));
  rows.setShapes(QVariantMap{});
  EXPECT_NEAR(frameAspect(rows, 3), 16.0 / 9.0, 0.01);
  EXPECT_NEAR(frameAspect(rows, 4), 1.5, 0.01);

  rows.setShapes(probed());
  EXPECT_NEAR(frameAspect(rows, 3), 0.5625, 0.01);
  EXPECT_NEAR(frameAspect(rows, 4), 0.75, 0.01);

  // A still taken out: the probed clip moves up one place and keeps its shape.
  std::vector<MWItem> fewer = page();
  fewer.erase(fewer.begin() + 2);
  rows.setItems(shared(fewer));
  EXPECT_EQ(rows.aspects().size(), 4);
  EXPECT_NEAR(frameAspect(rows, 2), 0.5625, 0.01);
  EXPECT_FALSE(rows.frameOf(4).isValid());
}

TEST(MosaicRows, GivenAspectsHoldWithoutShapesAndComeBackWhenTheShapesGo) {
  MosaicRows rows;
  wide(rows);
  rows.setItems(shared(page()));
  rows.setAspects({2, 2});
  EXPECT_EQ(rows.aspects(), QList<qreal>({2, 2}));
  EXPECT_NEAR(frameAspect(rows, 0), 2, 0.01);
  EXPECT_FALSE(rows.frameOf(2).isValid());

  rows.setShapes(QVariantMap{});
  EXPECT_EQ(rows.aspects().size(), 5);
  // Aspects set while the shapes rule change nothing.
  rows.setAspects({3});
  EXPECT_EQ(rows.aspects().size(), 5);
  EXPECT_NEAR(frameAspect(rows, 0), 1, 0.01);

  rows.setShapes(QVariant());
  EXPECT_EQ(rows.aspects(), QList<qreal>({3}));
  EXPECT_NEAR(frameAspect(rows, 0), 3, 0.01);
}

// A long folder of stills at a width that fits four to a row: rows of equal height one over
// another, listed only where they cross the window.
class ScrolledRows : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<MWItem> stills;
    for (uint64_t id = 1; id <= 400; ++id) stills.push_back(fileItem(id, "Still " + std::to_string(id) + ".jpg"));
    rows.setExpectedWidth(1000);
    rows.setMeasured(1000);
    rows.setItems(shared(std::move(stills)));
    rows.setShapes(QVariantMap{});
    ASSERT_GT(rows.totalRows(), 40);
    pitch = rows.frameOf(rows.data(rows.index(1), MosaicRows::First).toInt()).toMap().value("y").toDouble();
    ASSERT_GT(pitch, 0);
  }
  void show(double top, double bottom) {
    rows.setViewTop(top);
    rows.setViewBottom(bottom);
  }
  // The rows listed, by the index of their first items.
  std::vector<int> listedFirsts() const {
    std::vector<int> firsts;
    for (int r = 0; r < rows.rowCount(); ++r) firsts.push_back(rows.data(rows.index(r), MosaicRows::First).toInt());
    return firsts;
  }
  std::vector<int> firstsOfRows(int from, int end) const {
    std::vector<int> firsts;
    for (int r = from; r < end; ++r) firsts.push_back(rows.pass().rows[size_t(r)].range.begin);
    return firsts;
  }

  MosaicRows rows;
  double pitch = 0;
};

TEST_F(ScrolledRows, AScrollSlidesTheListedRowsAndAJumpListsTheNewOnes) {
  show(10 * pitch + 1, 20 * pitch - 1);
  EXPECT_EQ(rows.firstListed(), 10);
  EXPECT_EQ(listedFirsts(), firstsOfRows(10, 20));

  QSignalSpy resets(&rows, &MosaicRows::modelReset);
  QSignalSpy removed(&rows, &MosaicRows::rowsRemoved);
  QSignalSpy inserted(&rows, &MosaicRows::rowsInserted);
  QSignalSpy changed(&rows, &MosaicRows::dataChanged);
  // Three rows further down: three leave at the top and three come in at the bottom, the seven
  // between kept as they were.
  show(13 * pitch + 1, 23 * pitch - 1);
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(changed.count(), 0);
  ASSERT_EQ(removed.count(), 1);
  EXPECT_EQ(removed[0][1].toInt(), 0);
  EXPECT_EQ(removed[0][2].toInt(), 2);
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 7);
  EXPECT_EQ(inserted[0][2].toInt(), 9);
  EXPECT_EQ(rows.firstListed(), 13);
  EXPECT_EQ(listedFirsts(), firstsOfRows(13, 23));

  // Back up past where it was.
  show(8 * pitch + 1, 18 * pitch - 1);
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(rows.firstListed(), 8);
  EXPECT_EQ(listedFirsts(), firstsOfRows(8, 18));

  // Far down, nothing in common with what was listed.
  show(40 * pitch + 1, 42 * pitch - 1);
  EXPECT_EQ(rows.firstListed(), 40);
  EXPECT_EQ(listedFirsts(), firstsOfRows(40, 42));
}

}  // namespace
}  // namespace pelk::app::views
