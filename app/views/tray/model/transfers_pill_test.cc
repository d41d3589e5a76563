// The transfers pill's figures as tables: which groups show and how far each has come, the
// attention count and its words, the whole percentage (cut toward zero, none without bytes) and
// the insets between the groups.
#include "app/views/tray/model/transfers_pill.h"

#include <gtest/gtest.h>

#include <limits>

namespace pelk::app::views {
namespace {

using models::Transfer;
using Direction = TransfersPill::Direction;

// An upload's bytes are all here, so `local` equals the size and `owed` alone sets how far it has
// come.
Transfer upload(uint64_t id, uint64_t size, uint64_t owed) {
  Transfer t;
  t.drive = "Studio";
  t.fileID = id;
  t.size = size;
  t.local = size;
  t.owed = owed;
  t.flags = 0x10;
  return t;
}
Transfer download(uint64_t id, uint64_t size, uint64_t local) {
  Transfer t;
  t.drive = "Studio";
  t.fileID = id;
  t.size = size;
  t.local = local;
  return t;
}
// A download halted for room: it needs the person.
Transfer halted(uint64_t id, uint64_t size = 100) {
  Transfer t = download(id, size, 0);
  t.flags = 0x20;
  t.stop = 3;
  return t;
}

// Two uploads owe 50 + 300 of 400 bytes, so 50 / 400 gives 0.125 and 12.5 is cut to 12. With one
// upload and three halted rows, 25 + 300 of 400 are left: 18.75 reads 18, though the upload alone
// stands at 0.75. The attention inset is 12 beside any direction, even when the count is 0.
TEST(TransfersPill, GroupsAttentionPercentageAndInsets) {
  const struct {
    const char* what;
    std::vector<Transfer> rows;
    TransfersPill pill;
  } cases[] = {
      {"no rows: an empty capsule", {}, {}},
      {"two uploads", {upload(1, 100, 50), upload(2, 300, 300)}, {Direction{2, 0.125, 0}, {}, 0, 12, 12}},
      {"a download alone has no inset", {download(1, 200, 50)}, {{}, Direction{1, 0.25, 0}, 0, 12, 25}},
      {"up and down: the downloads stand off",
       {upload(1, 100, 100), download(2, 100, 100)},
       {Direction{1, 0, 0}, Direction{1, 1, 12}, 0, 12, 50}},
      {"one needing the person alone: no inset", {halted(1)}, {{}, {}, 1, 0, 0}},
      {"needing the person after a group: an inset", {upload(1, 100, 25), halted(2), halted(3), halted(4)},
       {Direction{1, 0.75, 0}, {}, 3, 12, 18}},
      {"999 of 1000 bytes", {download(1, 1000, 999)}, {{}, Direction{1, 0.999, 0}, 0, 12, 99}},
      {"sizes all 0: full marks, no percentage", {upload(1, 0, 5), download(2, 0, 0)},
       {Direction{1, 1, 0}, Direction{1, 1, 12}, 0, 12, std::nullopt}},
      {"more here than the size: done, not past it", {download(1, 100, 250)}, {{}, Direction{1, 1, 0}, 0, 12, 100}},
  };
  for (const auto& c : cases) {
    // Figures are compared one by one so that a failure names the one that differs.
    const TransfersPill got = TransfersPill::make(c.rows);
    EXPECT_EQ(got.up, c.pill.up) << c.what;
    EXPECT_EQ(got.down, c.pill.down) << c.what;
    EXPECT_EQ(got.attention, c.pill.attention) << c.what;
    EXPECT_EQ(got.attentionLead, c.pill.attentionLead) << c.what;
    EXPECT_EQ(got.percent, c.pill.percent) << c.what;
  }
}

// The two sizes add up to twice the largest count, so a wrapping sum would spoil the figures. Only
// the bounds are checked, because a total held at the limit no longer gives an exact share.
TEST(TransfersPill, SizesPastTheCountsLimitStillGiveAPercentageWithin) {
  constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();
  const TransfersPill pill = TransfersPill::make({download(1, kMost, kMost), download(2, kMost, 0)});
  // The optional has to be checked with a stopping assertion before it is dereferenced.
  ASSERT_TRUE(pill.percent);
  EXPECT_GE(*pill.percent, 0);
  EXPECT_LE(*pill.percent, 100);
  ASSERT_TRUE(pill.down);
  EXPECT_GE(pill.down->fraction, 0);
  EXPECT_LE(pill.down->fraction, 1);
}

// The verb changes the opposite way to a noun: one row "needs", several "need".
TEST(TransfersPill, WhatNeedsThePersonReads) {
  EXPECT_EQ(needYouText(1), "1 needs you");
  EXPECT_EQ(needYouText(2), "2 need you");
  EXPECT_EQ(needYouText(3), "3 need you");
}

// Zero gives an empty text, not "0 moving".
TEST(TransfersPill, TheTraysCountLine) {
  EXPECT_EQ(movingText(0), "");
  EXPECT_EQ(movingText(1), "1 moving");
  EXPECT_EQ(movingText(2), "2 moving");
}

}  // namespace
}  // namespace pelk::app::views
