/*
 * Checks the row builder on hand-made entries with no drive behind it, then the whole operation on
 * an empty fleet and on a served drive whose index rows are altered through SQL. One served test
 * compares raw reply bytes, because only the trailing stop bytes may differ; the other decodes the
 * records and compares their ids.
 */
#include "daemon/service/serve/status/transfers.h"

#include <gtest/gtest.h>

#include "daemon/core/index/index.h"
#include "daemon/service/read/pins/pin_book.h"
#include "daemon/service/serve/wire/body.h"
#include "daemon/service/testing/served_drive.h"

namespace pelk::service::status {
namespace {

// The path is derived from the id, so that a test can spell out a whole expected record. Leaving
// out `failure` means that the pin has not failed.
index::FileEntry entry(int64_t id, int64_t size, int64_t local, int64_t owed, bool pinned,
                       std::optional<std::string> failure = std::nullopt) {
  index::FileEntry e;
  e.id = id;
  e.size = size;
  e.local_bytes = local;
  e.owed_bytes = owed;
  e.pinned = pinned;
  e.pin_failure = std::move(failure);
  e.path = "/docs/f" + std::to_string(id);
  return e;
}

// Six entries give five rows because the folder is dropped. File 1 is unpinned, complete and owes
// 40 bytes, so its flags are 0x08 | 0x10 = 0x18; file 3 holds 30 of 100 bytes and is in the warm
// set, so it gets 0x04 | 0x40 = 0x44.
TEST(TransferRows, FlagsTellPinsUploadsAndWarmingAndFoldersAreLeftOut) {
  index::FileEntry folder = entry(9, 0, 0, 0, false);
  folder.dir = true;
  index::FileEntry elsewhere = entry(5, 100, 0, 0, true);
  elsewhere.uploading_elsewhere = true;
  std::vector<index::FileEntry> entries = {
      entry(1, 100, 100, 40, false),  // owed, all here
      entry(2, 100, 100, 0, true),    // pinned and complete
      entry(3, 100, 30, 0, true),     // pinned, being fetched
      entry(4, 100, 0, 0, true, "the cloud is not answering"),
      elsewhere,
      folder,
  };
  std::vector<TransferRow> rows = transfer_rows("Studio", entries, {3}, reach::ReachState::Online);
  ASSERT_EQ(rows.size(), 5u);
  std::vector<uint8_t> flags;
  for (const TransferRow& r : rows) flags.push_back(r.record.flags);
  EXPECT_EQ(flags, (std::vector<uint8_t>{kXferAllHere | kXferOwed, kXferPinned | kXferAllHere,
                                         kXferPinned | kXferWarming, kXferPinned | kXferPinFailed,
                                         kXferPinned | kXferElsewhere}));
  EXPECT_EQ(rows[0].record, (wire::Transfer{"Studio", 1, 100, 100, 40, flags[0], "/docs/f1"}));
  // Row 3 is the one entry with a failure text, and Online maps that to 1; the other rows keep the
  // default 0.
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].stop, i == 3 ? 1 : 0) << i;
}

// Covers the reason taken from reachability alone, before transfers() weighs a drive's readiness
// and room. The state is printed as a number on failure to tell which case broke.
TEST(TransferRows, AStoppedPinsWayOutFollowsTheDrivesReachability) {
  struct Case {
    reach::ReachState state;
    uint8_t stop;
  } cases[] = {{reach::ReachState::Unconfigured, 2}, {reach::ReachState::Unknown, 1}, {reach::ReachState::Online, 1},
               {reach::ReachState::Unreachable, 1}, {reach::ReachState::Denied, 2}};
  for (const Case& c : cases) {
    auto rows = transfer_rows("d", {entry(1, 10, 0, 0, true, "refused")}, {}, c.state);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].stop, c.stop) << int(c.state);
  }
}

// The stop section holds one byte per row, so with no rows even the body {1} adds nothing, and all
// three bodies get the same four zero bytes of the count.
TEST(Transfers, WithNoServingDriveEveryBodyAnswersAZeroCount) {
  Fleet fleet({}, 64, 4);
  static const wire::ProgressWriter progress = [](uint64_t, uint8_t) { return true; };
  for (std::vector<uint8_t> body : {std::vector<uint8_t>{}, {1}, {2}}) {
    wire::Request r;
    r.op = 19;
    // The request only views these bytes; the loop variable keeps them alive until the call has
    // returned.
    r.body = body;
    r.progress = &progress;
    auto out = transfers(fleet, r);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(*out, std::vector<uint8_t>(4, 0));
  }
}

}  // namespace
}  // namespace pelk::service::status

namespace pelk::service::status {
namespace {

// Each row's stop byte is written only when asked for with the byte 1, and is 0 for a row whose pin
// did not fail.
TEST(Transfers, StopBytesFollowTheRowsOnlyWhenAskedFor) {
  testing::ServedDrive d;
  {
    // The block ends before the drive is asked, because transfers() takes this same lock and the
    // request would otherwise block on it.
    std::lock_guard<std::mutex> lock(*d.drive().index_lock);
    for (const char* name : {"a", "b", "c"}) {
      int64_t id = d.ix().create_file(0, name).value();
      ASSERT_TRUE(d.ix().conn().exec("UPDATE files SET size = 4096, pinned = 1 WHERE id = " + std::to_string(id)).ok());
    }
  }
  auto rows_of = [&](const wire::Bytes& body) {
    auto r = d.ask(19, body);
    EXPECT_TRUE(r.ok()) << testing::ServedDrive::error_of(r);
    return r.ok() ? *r : wire::Bytes{};
  };
  const wire::Bytes plain = rows_of({});
  ASSERT_GE(plain.size(), 4u);
  EXPECT_EQ(wire::Bytes(plain.begin(), plain.begin() + 4), (wire::Bytes{0, 0, 0, 3}));
  wire::Bytes with_stops = plain;
  // The three files are pinned without a failure, so asking for reasons adds three zero bytes and
  // changes nothing before them.
  with_stops.insert(with_stops.end(), 3, 0);
  EXPECT_EQ(rows_of({1}), with_stops);
  EXPECT_EQ(rows_of({2}), plain);
}

// A file a free-up is releasing is no transfer once nothing of it is owed; one pinned again since,
// or with bytes still owed, stays listed.
TEST(Transfers, FilesBeingFreedUpWithNothingOwedAreLeftOut) {
  testing::ServedDrive d;
  struct Case {
    const char* name;
    int64_t owed;
    bool freeing;
    bool kept_again;
    bool listed;
  };
  // Only "freed" meets both halves of the filter. "freed-owed" still owes 512 bytes, "kept-again"
  // has a free-up entry marked as kept again, and "pinned" has no free-up entry at all.
  const std::vector<Case> cases = {
      {"freed", 0, true, false, false},
      {"freed-owed", 512, true, false, true},
      {"kept-again", 0, true, true, true},
      {"pinned", 0, false, false, true},
  };
  std::vector<uint64_t> want;
  {
    std::lock_guard<std::mutex> lock(*d.drive().index_lock);
    for (const Case& c : cases) {
      int64_t id = d.ix().create_file(0, c.name).value();
      ASSERT_TRUE(d.ix()
                      .conn()
                      .exec("UPDATE files SET size = 4096, pinned = 1, owed_bytes = " + std::to_string(c.owed) +
                            " WHERE id = " + std::to_string(id))
                      .ok());
      if (c.freeing) {
        std::lock_guard<std::mutex> held(d.drive().pin_book->free_ups_lock);
        d.drive().pin_book->free_ups[id] = pins::FreeUp{1, c.kept_again};
      }
      // Ids are gathered in creation order and compared as a list, so the test also fixes the
      // order in which the rows come back.
      if (c.listed) want.push_back(static_cast<uint64_t>(id));
    }
  }
  auto r = d.ask(19, {});
  ASSERT_TRUE(r.ok()) << testing::ServedDrive::error_of(r);
  wire::Body body(*r);
  const uint32_t n = body.u32().value();
  std::vector<uint64_t> listed;
  for (uint32_t i = 0; i < n; ++i) {
    auto row = wire::read_transfer(body);
    ASSERT_TRUE(row.ok());
    listed.push_back(row->id);
  }
  EXPECT_EQ(listed, want);
}

}  // namespace
}  // namespace pelk::service::status
