/*
 * Checks the room figures, cache limits, clearing, storage checks and background workers against
 * fixed numbers. Most tests set a fake volume on a served drive, send a numbered op, and decode
 * the reply field by field, so the order of the reads is itself part of what is checked. The pure
 * functions are driven from tables of cases instead. Log text is checked as closely as replies,
 * since several messages must appear once and then stay quiet until the condition changes. Shared
 * cache and drive records are read under their own locks because other threads may use them.
 */
#include "daemon/service/read/room/room_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>

#include "daemon/core/cache/cache.h"
#include "daemon/core/stores/storage.h"
#include "daemon/service/read/room/frozen_words.h"
#include "daemon/service/read/room/limit_cap.h"
#include "daemon/service/read/room/shared_cache_worker.h"
#include "daemon/service/read/room/store_check.h"
#include "daemon/service/read/room/unreclaimable_worker.h"
#include "daemon/service/testing/served_drive.h"
#include "daemon/service/serve/wire/body.h"
#include "testing/eventually.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace pelk::service::room {
namespace {

using testing::BodyOf;
using testing::ServedDrive;

// Decimal gigabytes, while the log prints binary megabytes rounded down, so 90 * kGB appears there
// as 85830 MB.
constexpr uint64_t kGB = 1000000000;
// The figure a reply carries when a limit is not known, as opposed to 0, which means there is no
// room.
constexpr uint64_t kAllOnes = UINT64_MAX;

// The cases fix an order of precedence. No room, or paused saves, gives 3 even with 50 GB free;
// under 3 GB gives 2; a largest limit under 2 GB gives 1, and only when the blocks are on the
// drive's own disk. Both bounds are exclusive: exactly 3 GB and exactly 2 GB give 0.
TEST(RoomState, ThresholdsOfTheRoomForSavesAndTheLargestLimit) {
  struct Case {
    uint64_t room;
    bool paused;
    bool own_disk;
    uint64_t largest;
    uint8_t state;
  } cases[] = {
      {0, false, true, kAllOnes, 3},
      {0, false, false, 0, 3},
      {50 * kGB, true, true, kAllOnes, 3},
      {3 * kGB - 1, false, true, kAllOnes, 2},
      {3 * kGB, false, true, kAllOnes, 0},
      {50 * kGB, false, true, 2 * kGB, 0},
      {50 * kGB, false, true, 2 * kGB - 1, 1},
      {50 * kGB, false, false, 2 * kGB - 1, 0},  // blocks on a storage disk
      {50 * kGB, false, true, kAllOnes, 0},      // an unknown largest limit is not below
  };
  for (const Case& c : cases) {
    EXPECT_EQ(room_state(c.room, c.paused, c.own_disk, c.largest), c.state)
        << c.room << " " << c.paused << " " << c.own_disk << " " << c.largest;
  }
}

// Resident bytes cap the whole split. In the first case 4 of 10 resident bytes are pinned, so 9 -
// 4 = 5 unreclaimable bytes remain; the trash takes 3 and 2 are left waiting. In the last case 20
// unreclaimable and 30 trash bytes are both cut to the 10 that are resident.
TEST(DriveEntry, PinnedBytesAreKeptOfflineAndTheRestOfTheUnreclaimableIsTrashFirst) {
  struct Case {
    DriveFigures f;
    DriveEntry e;
  } cases[] = {
      {{10, 4, 9, 3, 1700000000}, {4, 2, 3, 1700000000}},
      {{10, 4, 9, 0, 1700000000}, {4, 5, 0, 0}},  // nothing in the trash: no until
      {{10, 12, 3, 3, std::nullopt}, {10, 0, 0, 0}},
      {{10, 0, 20, 30, std::nullopt}, {0, 0, 10, 0}},
  };
  for (const Case& c : cases) {
    // std::tie binds references, so the result needs a name of its own before its fields can be
    // compared.
    DriveEntry e = entry_of(c.f);
    EXPECT_EQ(std::tie(e.kept_offline, e.waiting, e.in_trash, e.trash_until),
              std::tie(c.e.kept_offline, c.e.waiting, c.e.in_trash, c.e.trash_until))
        << c.f.resident << " " << c.f.pinned << " " << c.f.unreclaimable << " " << c.f.trash;
  }
}

TEST(FrozenWords, BytesOnTheStorageDiskAreExplainedByItsState) {
  const std::string away = "; 3 MB stay on the storage disk, which isn't connected: they free up once it is back";
  const std::string read_only =
      "; 3 MB stay on the storage disk, which is read-only: they free up once it can be written to";
  // 3145728 bytes are 3 << 20, hence the 3 MB in the words. Only the away state has wording of its
  // own; the fine state shares the read-only one.
  struct Case {
    uint64_t bytes;
    uint8_t state;
    std::string words;
  } cases[] = {
      {0, kDiskAway, ""}, {0, kDiskReadOnly, ""}, {3145728, kDiskAway, away},
      {3145728, kDiskFine, read_only}, {3145728, kDiskReadOnly, read_only},
  };
  // The state is a uint8_t, which a stream would print as a character without the cast.
  for (const Case& c : cases) EXPECT_EQ(frozen_words(c.bytes, c.state), c.words) << c.bytes << " " << int(c.state);
}

class Room : public ::testing::Test {
 protected:
  // The drive's cache holds `resident` bytes on a volume with `free` bytes free (none: unreadable)
  // above a floor of `floor`.
  void volume(uint64_t resident, std::optional<uint64_t> free, uint64_t floor) {
    cache::Cache& c = *d.drive().cache;
    // The three figures change under the cache's lock, so a reader that takes it sees them all
    // from the same setup.
    std::lock_guard<std::mutex> lock(c.mu);
    c.resident = resident;
    // The reader ignores the path it is given and returns the fixed figure. It captures that
    // figure by value because it stays in the cache after this call has returned.
    c.stores.mac.space = std::make_shared<cache::Space>([free](const std::string&) { return free; }, true);
    c.stores.mac.floor = floor;
  }
  // Decodes a reply made up solely of u64s. A failed reply is reported and gives an empty list, so
  // the caller's own comparison fails as well instead of the error being dereferenced.
  static std::vector<uint64_t> u64s(const wire::OpResult& r) {
    EXPECT_TRUE(r.ok()) << ServedDrive::error_of(r);
    std::vector<uint64_t> out;
    if (!r.ok()) return out;
    wire::Body in(*r);
    while (in.left() >= 8) out.push_back(in.u64().value());
    // One to seven stray bytes would end the loop unnoticed, so the remainder is checked
    // separately.
    EXPECT_EQ(in.left(), 0u);
    return out;
  }

  ServedDrive d;
};

// The results are the smaller of two figures: held plus free less the floor, and 80% of held plus
// free. With 60 held, 40 free and a floor of 30 the first is 70 and the second 80, so the cap is
// 70; with 100, 100 and no floor it is 80% of 200, or 160. A floor above the sum gives 0 and does
// not wrap around.
TEST_F(Room, TheLargestLimitIsEightyPercentOfHeldPlusFreeLessTheFloor) {
  struct Case {
    uint64_t resident, free, floor;
    uint64_t cap;
  } cases[] = {
      {60 * kGB, 40 * kGB, 30 * kGB, 70 * kGB},
      {10 * kGB, 5 * kGB, 30 * kGB, 0},
      {100 * kGB, 100 * kGB, 0, 160 * kGB},
  };
  for (const Case& c : cases) {
    volume(c.resident, c.free, c.floor);
    EXPECT_EQ(fleet_limit_cap({d.fleet().slot(0)->serving().value()}), c.cap) << c.resident;
  }
  // No drives means the cap is unknown, which differs from the 0 of a volume without room.
  EXPECT_EQ(fleet_limit_cap({}), std::nullopt);
}

// Three lookups run while the space is unreadable, two direct and one through op 50, and together
// they may log a single line.
TEST_F(Room, UnreadableFreeSpaceLeavesTheLargestLimitUnknownAndIsSaidOnceUntilItReadsAgain) {
  auto drives = std::vector{d.fleet().slot(0)->serving().value()};
  volume(kGB, std::nullopt, 0);
  EXPECT_EQ(fleet_limit_cap(drives), std::nullopt);
  EXPECT_EQ(fleet_limit_cap(drives), std::nullopt);
  EXPECT_EQ(ServedDrive::error_of(d.ask(50, BodyOf{}.u64(kGB))),
            "this Mac's free space could not be read, so the largest cache limit it can give is not known");
  volume(kGB, 9 * kGB, 0);
  // 1 GB held plus 9 GB free is 10 GB, and 80% of that is 8 GB. This good reading is also what
  // triggers the "reads again" line checked below.
  EXPECT_EQ(fleet_limit_cap(drives), 8 * kGB);
  const std::string log = d.log.text();
  const std::string unknown = "could not read free space on the volume holding " + d.drive().root +
                              "; the largest cache limit this Mac can give is unknown, so a new limit is refused "
                              "until it can be read";
  // Equal first and last positions mean the line occurs at most once. They are equal too when it
  // is absent, so the next check rules that out.
  EXPECT_EQ(log.find(unknown), log.rfind(unknown)) << log;
  EXPECT_NE(log.find(unknown), std::string::npos) << log;
  EXPECT_NE(log.find("free space on the volume holding " + d.drive().root +
                     " reads again; cache limits are checked against it"),
            std::string::npos)
      << log;
}

// The volume allows 60 + 40 - 30 = 70 GB. A request for exactly that is granted in full, and one
// for 90 GB is cut to it.
TEST_F(Room, CheckingASharedLimitGrantsAtMostTheLargestAndSaysSoOnlyWhenCut) {
  volume(60 * kGB, 40 * kGB, 30 * kGB);
  EXPECT_EQ(ServedDrive::error_of(d.ask(50, BodyOf{}.u32(1).u16_cut().u8(0))), "short body");
  EXPECT_EQ(u64s(d.ask(50, BodyOf{}.u64(70 * kGB))), (std::vector<uint64_t>{70 * kGB, 70 * kGB}));
  // The log only grows, so silence about the uncut request has to be checked before the larger one
  // is sent.
  EXPECT_EQ(d.log.text().find("was asked for"), std::string::npos) << d.log.text();
  EXPECT_EQ(u64s(d.ask(50, BodyOf{}.u64(90 * kGB))), (std::vector<uint64_t>{70 * kGB, 70 * kGB}));
  // 90 GB and 70 GB are divided by 1048576 and rounded down, which gives 85830 and 66757.
  EXPECT_NE(d.log.text().find("a cache limit of 85830 MB was asked for and 66757 MB granted: the cache holds plus "
                              "the free space less the floor is 66757 MB"),
            std::string::npos)
      << d.log.text();
}

// Op 56 answers with a byte telling whether the drive has a limit of its own, then that limit, the
// largest it can have, and the limit in force. A limit of 0 in the request clears the record.
TEST_F(Room, ADrivesOwnLimitIsStoredGrantedAndClearedAgain) {
  const uint64_t budget = d.fleet().budget();
  const std::string id = d.drive().id;
  volume(0, 100 * kGB, 20 * kGB);  // the largest this drive can have: 80 GB

  auto set = d.ask(56, BodyOf{}.text(id).u64(90 * kGB));
  ASSERT_TRUE(set.ok()) << ServedDrive::error_of(set);
  wire::Body in(*set);
  EXPECT_EQ(in.u8().value(), 1);
  EXPECT_EQ(in.u64().value(), 80 * kGB);
  EXPECT_EQ(in.u64().value(), 80 * kGB);
  EXPECT_EQ(in.u64().value(), budget);  // the shared budget is the smaller
  // The record keeps the 80 GB that was granted, not the 90 GB that was asked for.
  EXPECT_EQ(stores::Storage::read(d.drive().root).value().limit, 80 * kGB);

  auto cleared = d.ask(56, BodyOf{}.text(id).u64(0));
  ASSERT_TRUE(cleared.ok()) << ServedDrive::error_of(cleared);
  wire::Body again(*cleared);
  EXPECT_EQ(again.u8().value(), 0);
  // After clearing, both the own limit and the largest read 0, while the last figure is still the
  // shared budget.
  EXPECT_EQ(again.u64().value(), 0u);
  EXPECT_EQ(again.u64().value(), 0u);
  EXPECT_EQ(again.u64().value(), budget);
  EXPECT_EQ(again.left(), 0u);
  // A cleared limit is absent from the record, not stored as 0.
  EXPECT_EQ(stores::Storage::read(d.drive().root).value().limit, std::nullopt);
  {
    std::lock_guard<std::mutex> lock(d.drive().cache->mu);
    EXPECT_EQ(d.drive().cache->limit, budget);
  }
  // The drive's own limit may exceed the shared budget: 76293 MB is 80 GB in binary megabytes, and
  // the 64 MB budget still decides what is in force.
  EXPECT_NE(d.log.text().find("drive " + id + ": its cache is limited to 76293 MB of the shared 64 MB (asked 85830 MB)"),
            std::string::npos)
      << d.log.text();
  EXPECT_NE(d.log.text().find("drive " + id + ": its own cache limit is cleared; it shares the whole 64 MB"),
            std::string::npos)
      << d.log.text();
}

// Held plus free is 15 GB under a floor of 30 GB, so nothing can be granted and the request is
// refused instead of being cut to 0.
TEST_F(Room, ADrivesOwnLimitIsRefusedWithoutChangingTheRecord) {
  const std::string id = d.drive().id;
  volume(10 * kGB, 5 * kGB, 30 * kGB);
  struct Case {
    wire::Bytes body;
    std::string error;
  } cases[] = {
      {BodyOf{}.text(id), "short body"},
      {BodyOf{}.text(id).u32(7), "short body"},
      {BodyOf{}.u16_cut(), "short body"},
      {BodyOf{}.text("elsewhere").u64(kGB), "no drive open on this Mac has that id, so its cache limit cannot be set"},
      {BodyOf{}.text(id).u64(kGB),
       "this Mac has no room above its safety margin for this drive's cache now (largest limit it can give: 0 MB), "
       "so the limit was not changed"},
  };
  // The unknown id gets its own error although this volume has no room either, so the drive is
  // looked up before its room is judged. The record is read once after all five requests, which
  // catches a write by any of them.
  for (const Case& c : cases) EXPECT_EQ(ServedDrive::error_of(d.ask(56, c.body)), c.error);
  EXPECT_EQ(stores::Storage::read(d.drive().root).value().limit, std::nullopt);
}

// The leading fields of a status reply, in the order they are sent. The room section and the list
// of drives that may follow are only measured, through rest.
struct StatsHead {
  std::vector<uint64_t> sums;  // budget, resident, pinned, pinned files
  std::string lines;
  std::string executable;
  uint64_t largest = 0;
  uint64_t room = 0;
  size_t rest = 0;  // bytes after item 8
};

// Reads the head strictly in order: four sums, two strings, two limits. The strings are copied
// into the result so that it does not depend on the reply. A failed reply is reported and gives a
// default head.
StatsHead head_of(const wire::OpResult& r) {
  EXPECT_TRUE(r.ok()) << ServedDrive::error_of(r);
  StatsHead h;
  if (!r.ok()) return h;
  wire::Body in(*r);
  for (int i = 0; i < 4; ++i) h.sums.push_back(in.u64().value());
  h.lines = std::string(in.str().value());
  h.executable = std::string(in.str().value());
  h.largest = in.u64().value();
  h.room = in.u64().value();
  h.rest = in.left();
  return h;
}

// The fleet's 64 is in binary megabytes, so the first sum is 64 << 20 bytes. With no drive to
// measure, both limits are all ones, and nothing follows them.
TEST(CacheStats, WithNoServingDriveTheStatusEndsAfterTheLargestLimitAndTheRoomUnderIt) {
  Fleet fleet({}, 64, 4);
  StatsHead h = head_of(cache_stats(fleet, "/opt/pelk/daemon"));
  EXPECT_EQ(h.sums, (std::vector<uint64_t>{64u << 20, 0, 0, 0}));
  EXPECT_EQ(h.lines, "");
  EXPECT_EQ(h.executable, "/opt/pelk/daemon");
  EXPECT_EQ(h.largest, kAllOnes);
  EXPECT_EQ(h.room, kAllOnes);
  EXPECT_EQ(h.rest, 0u);
}

// The drive is served but its free space cannot be read, so it still has its line in the head
// while the room section and the figures by drive are left out entirely.
TEST_F(Room, TheStatusEndsAfterTheRoomUnderTheLimitWhenNoDriveCanTellItsRoomForSaves) {
  volume(0, std::nullopt, 0);
  StatsHead h = head_of(d.ask(6));
  EXPECT_EQ(h.lines, "Studio: " + d.drive().root);
  EXPECT_EQ(h.largest, kAllOnes);
  EXPECT_EQ(h.rest, 0u);
}

// 100 GB free with a floor of 20 GB allows 80 GB, but the room under the limit is bounded by the
// 64 MB budget with nothing resident.
TEST_F(Room, TheStatusListsEachDrivesRoomFiguresAfterTheRoomSection) {
  volume(0, 100 * kGB, 20 * kGB);
  StatsHead h = head_of(d.ask(6));
  EXPECT_EQ(h.largest, 80 * kGB);
  EXPECT_EQ(h.room, 64u << 20);  // the budget is the smaller
  // The status is asked for a second time because the head helper reports only how many bytes
  // follow, not what they hold.
  auto r = d.ask(6);
  ASSERT_TRUE(r.ok());
  wire::Body in(*r);
  // These reads step over the head already checked above: four sums, two strings and two limits. A
  // field added to the head has to be skipped here as well.
  for (int i = 0; i < 4; ++i) in.u64().value();
  in.str().value();
  in.str().value();
  in.u64().value();
  in.u64().value();
  EXPECT_EQ(in.u64().value(), 100 * kGB);  // free
  EXPECT_EQ(in.u64().value(), 20 * kGB);   // cache floor
  in.u64().value();                        // save floor
  in.u64().value();                        // short
  EXPECT_EQ(in.u8().value(), 0);           // normal
  EXPECT_EQ(in.u64().value(), 100 * kGB);  // limit free
  in.str().value();
  // The list starts with a u16 count; each entry is an id followed by five u64 figures.
  ASSERT_EQ(in.u16().value(), 1);
  EXPECT_EQ(in.str().value(), d.drive().id);
  EXPECT_EQ(in.u64().value(), 0u);  // resident, reconciled with the index
  in.u64().value();
  in.u64().value();
  EXPECT_EQ(in.u64().value(), 0u);
  EXPECT_EQ(in.u64().value(), 0u);
  // Nothing left over shows that the fields read above are the whole reply.
  EXPECT_EQ(in.left(), 0u);
}

// The name is escaped before it is quoted in the error: a quote inside it comes back behind a
// backslash.
TEST(Clear, WithNoDriveToClearNothingIsClearedAndTheNameIsQuoted) {
  Fleet fleet({}, 64, 4);
  wire::Request r;
  r.op = 7;
  EXPECT_EQ(ServedDrive::error_of(clear(fleet, r)), "no drive called \"\" is served here, so nothing was cleared");
  const wire::Bytes named = BodyOf{}.text("Pho\"tos");
  r.body = named;
  EXPECT_EQ(ServedDrive::error_of(clear(fleet, r)),
            "no drive called \"Pho\\\"tos\" is served here, so nothing was cleared");
  // A single byte is neither an absent name nor a whole one, so it is refused as short and not
  // taken as a request to clear.
  const wire::Bytes cut = BodyOf{}.u8(1);
  r.body = cut;
  EXPECT_EQ(ServedDrive::error_of(clear(fleet, r)), "short body");
}

// Sent without a body, op 7 covers every drive. The reply is five totals, a u16 count of drives,
// then for each drive its name, a u64 and a byte; all the figures are 0 here because the cache
// holds no blocks.
TEST_F(Room, ClearingEveryDriveSaysWhatItKeptAndLeavesTheFreedCountForProgress) {
  auto r = d.ask(7);
  ASSERT_TRUE(r.ok()) << ServedDrive::error_of(r);
  wire::Body in(*r);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(in.u64().value(), 0u) << i;
  ASSERT_EQ(in.u16().value(), 1);
  EXPECT_EQ(in.str().value(), "Studio");
  EXPECT_EQ(in.u64().value(), 0u);
  EXPECT_EQ(in.u8().value(), 0);
  EXPECT_EQ(in.left(), 0u);
  // The newline is part of the match, so nothing may follow the retained figure on that line.
  EXPECT_NE(d.log.text().find("Studio: cleared 0 blocks, 0 MB; kept 0 MB unshipped, 0 MB staged, 0 MB pinned, 0 MB "
                              "retained\n"),
            std::string::npos)
      << d.log.text();
  // The run records belong to this lock and not to the cache's. No run may be left marked as
  // running once the reply is in.
  std::lock_guard<std::mutex> lock(d.drive().runs.lock);
  EXPECT_TRUE(d.drive().runs.value.running.empty());
  EXPECT_EQ(d.drive().runs.value.last_freed, 0u);
}

// The status recounts from the index and corrects the running total: the index says 0 and the
// total says 5000, so the line reports 0 - 5000 = -5000.
TEST_F(Room, AResidentTotalThatDriftedFromTheIndexIsPutRightAndSaid) {
  volume(0, 100 * kGB, 20 * kGB);
  {
    std::lock_guard<std::mutex> lock(d.drive().cache->mu);
    d.drive().cache->resident = 5000;  // the index holds no resident block
  }
  StatsHead h = head_of(d.ask(6));
  EXPECT_EQ(h.sums[1], 0u);
  EXPECT_NE(d.log.text().find("Studio: resident total was off by -5000 bytes; another writer touched this index, and "
                              "the budget was being enforced against the stale total"),
            std::string::npos)
      << d.log.text();
  // The second status finds the total already corrected, so the count of lines stays at one.
  head_of(d.ask(6));
  EXPECT_EQ(d.log.count("resident total was off"), 1u);
}

// Holds the drive's cache lock on a thread of its own until released.
class CacheHolder {
 public:
  // Returns only once the thread has the cache's lock, so whatever the test does next is certain
  // to meet a held cache.
  explicit CacheHolder(cache::Cache& cache)
      : thread_([this, &cache] {
          // The cache's lock is taken first and kept for the whole wait. Waiting on cv_ gives up
          // mu_ alone, which lets the constructor and release() get in.
          std::lock_guard<std::mutex> held(cache.mu);
          std::unique_lock<std::mutex> lock(mu_);
          holding_ = true;
          cv_.notify_all();
          cv_.wait(lock, [this] { return released_; });
        }) {
    std::unique_lock<std::mutex> lock(mu_);
    // The predicate covers a notification sent before this wait began, and spurious wakeups.
    cv_.wait(lock, [this] { return holding_; });
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      released_ = true;
    }
    cv_.notify_all();
    // An explicit release is followed by another from the destructor; joinable() is false by then,
    // so the second call does nothing more. After the join the cache's lock has been given up.
    if (thread_.joinable()) thread_.join();
  }
  ~CacheHolder() { release(); }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool holding_ = false;
  bool released_ = false;
  // Declared last so that the mutex, the condition variable and the flags exist before the thread
  // starts using them.
  std::thread thread_;
};

// The first request runs with the cache free and leaves a look behind in the drive's room record.
// The later two have to be answered from it: waiting for the cache would never end, since the
// holder lets go only after they return.
TEST_F(Room, TheSharesFreeSpaceIsAnsweredFromTheLastLookWhileTheCacheIsHeld) {
  volume(0, 100 * kGB, 20 * kGB);
  std::vector<uint64_t> first = u64s(d.ask(38));
  ASSERT_EQ(first.size(), 2u);
  {
    std::lock_guard<std::mutex> lock(d.drive().room.lock);
    ASSERT_NE(d.drive().room.value, nullptr);
  }
  {
    // The inner scope ends the hold and joins the thread before the log is read.
    CacheHolder holder(*d.drive().cache);
    EXPECT_EQ(u64s(d.ask(38)).size(), 2u);
    EXPECT_EQ(u64s(d.ask(38)).size(), 2u);
  }
  const std::string said = "Studio: the share's free space was answered from the last look, the drive's cache being "
                           "held; said once";
  const std::string log = d.log.text();
  EXPECT_NE(log.find(said), std::string::npos) << log;
  // Two answers were given while the cache was held, but the line may appear once.
  EXPECT_EQ(log.find(said), log.rfind(said)) << log;
}

}  // namespace
}  // namespace pelk::service::room

namespace pelk::service::room {
namespace {

// The rest is the longer of the pass and five seconds: 1 s rests 5 s, 12 s rests 12 s.
TEST(UnreclaimableWorker, ItRestsAsLongAsThePassTookAndNeverUnderFiveSeconds) {
  using std::chrono::seconds;
  struct Case {
    seconds took, rest;
  } cases[] = {{seconds(0), seconds(5)}, {seconds(1), seconds(5)}, {seconds(5), seconds(5)}, {seconds(12), seconds(12)}};
  for (const Case& c : cases) EXPECT_EQ(rest_after(c.took), c.rest) << c.took.count();
}

TEST(UnreclaimableWorker, FailingCountsAreSaidOnceAndTheirReturnIsSaid) {
  ServedDrive d;
  Daemon& drive = d.drive();
  auto ix = index::Index::open(drive.cache->index_path());
  ASSERT_TRUE(ix.ok()) << ix.error().display();
  UnreclaimableMarks marks;
  unreclaimable_pass(drive, *ix, marks);  // a first good pass: a trash record to keep
  // With the table renamed, statements that name it fail while the connection itself stays usable.
  // Renaming it back is all the recovery needs.
  ASSERT_TRUE(ix->conn().exec("ALTER TABLE objects RENAME TO objects_aside").ok());
  unreclaimable_pass(drive, *ix, marks);
  // The second failing pass is there to show that the marks, which are carried from pass to pass,
  // keep the message from being repeated.
  unreclaimable_pass(drive, *ix, marks);
  EXPECT_TRUE(marks.count_failing);
  {
    std::lock_guard<std::mutex> lock(drive.trash_record.lock);
    EXPECT_TRUE(drive.trash_record.value.has_value());  // the last count is kept
  }
  ASSERT_TRUE(ix->conn().exec("ALTER TABLE objects_aside RENAME TO objects").ok());
  unreclaimable_pass(drive, *ix, marks);
  EXPECT_FALSE(marks.count_failing);
  // The match stops at the opening bracket because the reason that follows is the database's own
  // text. The free-space count and the deleted-files count each have their own pair of failure and
  // recovery lines.
  EXPECT_EQ(d.log.count("Studio: the free-space count failed off the cache lock ("), 1u) << d.log.text();
  EXPECT_EQ(d.log.count("); the app's free-space figures are counted under it until it reads, and every other op on "
                        "the drive waits that long"),
            1u);
  EXPECT_EQ(d.log.count("Studio: the count of bytes held for deleted files failed ("), 1u) << d.log.text();
  EXPECT_EQ(d.log.count("Studio: the free-space count reads again off the cache lock"), 1u);
  EXPECT_EQ(d.log.count("Studio: the count of bytes held for deleted files reads again"), 1u);
}

// The statements a connection runs, by their text.
struct Statements {
  sqlite3* db;
  std::vector<std::string> run;
  // SQLite is handed this object's address as the callback's context. The object therefore must
  // not be copied, and has to be gone before the connection closes.
  explicit Statements(sqlite3* traced) : db(traced) {
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* self, void* stmt, void*) {
          // sqlite3_sql returns text owned by the statement, so it is copied here while the
          // statement still exists.
          static_cast<Statements*>(self)->run.emplace_back(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
          return 0;
        },
        this);
  }
  ~Statements() { sqlite3_trace_v2(db, 0, nullptr, nullptr); }
  Statements(const Statements&) = delete;
  Statements& operator=(const Statements&) = delete;
  size_t counts() const {
    return static_cast<size_t>(std::count_if(run.begin(), run.end(), [](const std::string& s) { return !s.starts_with("PRAGMA"); }));
  }
};

// The counts read nothing but the index: a pass over an index nobody changed since the last good
// count only looks at where the index stands, and a save made between passes on another
// connection, or a change on the worker's own, is counted at the very next pass.
TEST(UnreclaimableWorker, AnUnchangedIndexIsNotCountedAgainAndAChangeIsCountedAtTheNextPass) {
  ServedDrive d;
  Daemon& drive = d.drive();
  auto ix = index::Index::open(drive.cache->index_path());
  ASSERT_TRUE(ix.ok()) << ix.error().display();
  // The unreclaimable bytes the last pass stored.
  const auto counted = [&] {
    std::lock_guard<std::mutex> lock(drive.cache->mu);
    // Without a stored count this gives UINT64_MAX, so a pass that stored nothing cannot pass for
    // a count of 0.
    auto c = drive.cache->last_count->last();
    return c ? c->unreclaimable : UINT64_MAX;
  };
  // Declared after the connection, so tracing is switched off before the connection is closed.
  Statements statements(ix->conn().raw());
  UnreclaimableMarks marks;
  unreclaimable_pass(drive, *ix, marks);
  EXPECT_EQ(counted(), 0u);
  const size_t first = statements.counts();
  EXPECT_GT(first, 0u);

  for (int pass = 0; pass < 3; ++pass) unreclaimable_pass(drive, *ix, marks);
  EXPECT_EQ(statements.counts(), first) << "an index at rest is counted again";
  EXPECT_EQ(counted(), 0u);

  // A file kept offline holds its blocks: pinned on the drive's own connection, the next pass
  // counts them.
  const int64_t file = d.commit("a.bin", pelk::testing::varied(200'000, 7));
  // The write goes through the drive's connection while the pass reads through ix, so the change
  // has to be noticed across connections.
  ASSERT_TRUE(d.ix().conn().exec("UPDATE files SET pinned = 1 WHERE id = " + std::to_string(file)).ok());
  unreclaimable_pass(drive, *ix, marks);
  const size_t second = statements.counts();
  EXPECT_GT(second, first);
  EXPECT_GE(counted(), 200'000u);
  unreclaimable_pass(drive, *ix, marks);
  EXPECT_EQ(statements.counts(), second);

  // The worker's own connection changing the index counts as a change too.
  ASSERT_TRUE(ix->conn().exec("UPDATE objects SET resident = 0").ok());
  unreclaimable_pass(drive, *ix, marks);
  EXPECT_GT(statements.counts(), second);
  // With no object resident any more, the pinned file holds no bytes. The figure falls from at
  // least 200,000 to 0 only if the pass counted again.
  EXPECT_EQ(counted(), 0u);
}

// The planted 123456 stands for an older count. After one pass the stored override has to be gone
// and the snapshot has to give the fresh count of 0, or the stale figure would go on being used.
TEST(UnreclaimableWorker, AQuickCountIsNotedAsTheLastCountAndNoStaleStoredCountOutlivesIt) {
  ServedDrive d;
  Daemon& drive = d.drive();
  {
    std::lock_guard<std::mutex> lock(drive.cache->mu);
    drive.cache->set_unreclaimable(123456);  // as a slow count would have left it
  }
  auto ix = index::Index::open(drive.cache->index_path());
  ASSERT_TRUE(ix.ok()) << ix.error().display();
  UnreclaimableMarks marks;
  unreclaimable_pass(drive, *ix, marks);
  // Run after the pass on the same connection and marks, to show that the checkpoint neither fails
  // nor brings the old count back.
  checkpoint_wal(drive, *ix, marks);
  {
    std::lock_guard<std::mutex> lock(drive.cache->mu);
    EXPECT_EQ(drive.cache->unreclaimable_set, std::nullopt);
    auto counted = drive.cache->room_snapshot().automatic_counted();
    ASSERT_TRUE(counted.has_value());
    EXPECT_EQ(counted->first, 0u);
  }
  {
    std::lock_guard<std::mutex> lock(drive.trash_record.lock);
    ASSERT_TRUE(drive.trash_record.value.has_value());
    EXPECT_EQ(drive.trash_record.value->bytes, 0u);
  }
  EXPECT_FALSE(marks.count_failing);
  EXPECT_FALSE(marks.checkpoint_failing);
}

}  // namespace
}  // namespace pelk::service::room

namespace pelk::service::room {
namespace {

// A trailing slash does not change the name, and a path of nothing but the slash falls back to a
// general phrase.
TEST(DiskName, TheLastComponentOfThePathOrThatDisk) {
  struct Case {
    std::string path, name;
  } cases[] = {{"/media/Backup", "Backup"}, {"/media/Backup/", "Backup"}, {"Backup", "Backup"},
               {"/", "That disk"}, {"", "That disk"}};
  for (const Case& c : cases) EXPECT_EQ(disk_name(c.path), c.name) << c.path;
}

// A check that waits until the test lets it go.
struct Gate {
  std::mutex mu;
  std::condition_variable opened_cv;
  bool opened = false;
  int started = 0;
  void open() {
    std::lock_guard<std::mutex> lock(mu);
    opened = true;
    opened_cv.notify_all();
  }
};

class StoreCheckTest : public ::testing::Test {
 protected:
  // Calls the op's handler directly instead of going through the served drive, so that a test can
  // supply its own check and its own time bound.
  wire::OpResult ask(const std::string& id, const std::string& path, StoreCheck check,
                     std::chrono::seconds bound = kStoreCheckBound) {
    body_ = BodyOf{}.text(id).text(path);
    wire::Request r;
    r.op = 52;
    r.body = body_;
    return store_check(d.fleet(), r, std::move(check), bound);
  }
  // Reads the fields in wire order and expects nothing after the last one. A failed reply is
  // reported and gives a default answer.
  static CheckAnswer answer_of(const wire::OpResult& r) {
    EXPECT_TRUE(r.ok()) << ServedDrive::error_of(r);
    CheckAnswer a;
    if (!r.ok()) return a;
    wire::Body in(*r);
    a.verdict = in.u8().value();
    a.why = std::string(in.str().value());
    a.action = std::string(in.str().value());
    a.note = std::string(in.str().value());
    a.filesystem = in.u8().value();
    a.needed = in.u64().value();
    a.resident = in.u64().value();
    a.free_above_floor = in.u64().value();
    a.floor = in.u64().value();
    a.mbps = in.u32().value();
    EXPECT_EQ(in.left(), 0u);
    return a;
  }

  ServedDrive d;
  wire::Bytes body_;
};

// The check's own answer leaves the resident total unset, and the reply has the cache's 777 in its
// place. The other fields pass through as the check gave them.
TEST_F(StoreCheckTest, TheChecksAnswerCarriesTheResidentTotalAndNoDiskIsNotConnected) {
  {
    std::lock_guard<std::mutex> lock(d.drive().cache->mu);
    d.drive().cache->resident = 777;
  }
  CheckAnswer ok;
  ok.note = "fine";
  ok.filesystem = 1;
  ok.needed = 5;
  ok.free_above_floor = 9000;
  ok.floor = 100;
  ok.mbps = 42;
  std::string seen_path;
  CheckAnswer a = answer_of(ask(d.drive().id, "/media/Fast", [&](const CheckAsked& asked) -> Result<CheckAnswer, std::string> {
    seen_path = asked.path;
    return ok;
  }));
  EXPECT_EQ(seen_path, "/media/Fast");
  ok.resident = 777;  // the drive's resident total, whatever the check said
  EXPECT_EQ(std::tie(a.verdict, a.note, a.filesystem, a.needed, a.resident, a.free_above_floor, a.floor, a.mbps),
            std::tie(ok.verdict, ok.note, ok.filesystem, ok.needed, ok.resident, ok.free_above_floor, ok.floor, ok.mbps));

  CheckAnswer away = answer_of(ask(d.drive().id, "/media/Gone", [](const CheckAsked&) -> Result<CheckAnswer, std::string> {
    return Err(std::string());
  }));
  EXPECT_EQ(away.verdict, 1);
  EXPECT_EQ(away.why, "Gone isn't connected.");
  EXPECT_EQ(away.action, "Plug it in, or pick another disk.");

  // A check that fails with a reason makes the whole op fail and carries that reason, instead of
  // giving a verdict about the disk.
  EXPECT_EQ(ServedDrive::error_of(ask(d.drive().id, "/media/Odd", [](const CheckAsked&) -> Result<CheckAnswer, std::string> {
              return Err(std::string("permission denied"));
            })),
            "this disk's details could not be read: permission denied");
  // The drive's id is looked up before any check is started; the failure inside the lambda would
  // show a check that ran anyway.
  EXPECT_EQ(ServedDrive::error_of(ask("elsewhere", "/media/Fast", [](const CheckAsked&) -> Result<CheckAnswer, std::string> {
              ADD_FAILURE() << "no check is started for a drive not served here";
              return Err(std::string());
            })),
            "no drive open on this Mac has that id, so its storage cannot be checked");
}

// Absent, or its mount point left behind as a folder on the disk below once it was unmounted.
TEST_F(StoreCheckTest, APathNoVolumeHoldsIsADiskThatIsNotConnected) {
  pelk::testing::TempDir disks;
  auto left = pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::tmpfs, disks.path(), "Backup", 8 << 20);
  left.unmount();
  // Both paths end in Backup, so the same words are expected for each. They go through the served
  // op, which runs the real check and not one supplied by the test.
  for (const std::string& gone : {d.drive().root + "/no/such/Backup", left.path()}) {
    auto r = d.ask(52, BodyOf{}.text(d.drive().id).text(gone));
    CheckAnswer a = answer_of(r);
    EXPECT_EQ(a.verdict, 1) << gone;
    EXPECT_EQ(a.why, "Backup isn't connected.") << gone;
    EXPECT_EQ(a.action, "Plug it in, or pick another disk.") << gone;
    EXPECT_EQ(a.needed, 0u) << gone;
  }
}

// A bound of 0 s makes the call give up at once while the check stays blocked on its own thread.
// That is why the lambdas hold their state by shared pointer and not by reference.
TEST_F(StoreCheckTest, ADiskThatHangsIsAnsweredAsNotAnsweringAtTheBoundAndLaterCallsWaitForTheSameCheck) {
  auto gate = std::make_shared<Gate>();
  auto hanging = [gate](const CheckAsked&) -> Result<CheckAnswer, std::string> {
    std::unique_lock<std::mutex> lock(gate->mu);
    ++gate->started;
    // Waiting releases the mutex, which open() needs in order to set the flag.
    gate->opened_cv.wait(lock, [&] { return gate->opened; });
    return CheckAnswer{};
  };
  auto second_checks = std::make_shared<std::atomic<int>>(0);
  auto second = [second_checks](const CheckAsked&) -> Result<CheckAnswer, std::string> {
    ++*second_checks;
    return CheckAnswer{};
  };
  // The gate is still shut, so the first check is still running when the second call comes.
  int call = 0;
  // The paths differ only by a trailing slash and have to count as one disk, so the second call
  // joins the running check and its own is never started.
  for (const char* path : {"/media/Slow", "/media/Slow/"}) {
    // The two lambdas have different types, so both are wrapped as StoreCheck to give the
    // conditional a common one.
    CheckAnswer a = answer_of(ask(d.drive().id, path, call++ == 0 ? StoreCheck(hanging) : StoreCheck(second),
                                  std::chrono::seconds(0)));
    EXPECT_EQ(a.verdict, 1);
    EXPECT_EQ(a.why, "Slow isn't answering.");
    EXPECT_EQ(a.action, "Run a file-system check on it, or pick another disk.");
  }
  // Each of the two calls logs its own timeout, although they waited for the same check.
  EXPECT_EQ(d.log.count("a storage check did not finish in 0 s; it is answered as a disk that is not answering, and "
                        "finishes on its own thread"),
            2u)
      << d.log.text();

  // Another disk of the same drive is not held up by the hanging one.
  CheckAnswer other = answer_of(ask(d.drive().id, "/media/Fast", [](const CheckAsked&) -> Result<CheckAnswer, std::string> {
    CheckAnswer ok;
    ok.note = "fast";
    return ok;
  }));
  EXPECT_EQ(other.note, "fast");
  gate->open();

  // Once the check has answered, the next call checks the disk afresh.
  auto fresh = std::make_shared<std::atomic<int>>(0);
  // Opening the gate does not end the first check at once. A call made before it has finished may
  // still join it and leave this lambda unrun, so the request is repeated until a check of its own
  // has started.
  EXPECT_TRUE(testing::eventually([&] {
    (void)ask(d.drive().id, "/media/Slow", [fresh](const CheckAsked&) -> Result<CheckAnswer, std::string> {
      ++*fresh;
      return CheckAnswer{};
    });
    return fresh->load() > 0;
  }));
  EXPECT_EQ(second_checks->load(), 0) << "the second call started a check of its own while the first one ran";
  std::lock_guard<std::mutex> lock(gate->mu);
  // The hanging check ran once in all; the lock is needed because its thread wrote the number.
  EXPECT_EQ(gate->started, 1);
}

}  // namespace
}  // namespace pelk::service::room

namespace pelk::service::room {
namespace {

// Times are passed in, so no real minute has to go by. The steps build on one another: 3 + 2 + 1
// MB are said at 60 s, and the 5 MB added at 61 s wait until the step at 200 s, which evicts
// nothing itself but finds the minute over.
TEST(EvictionTally, TheEvictedBytesAreSaidAtMostOnceAMinuteAndOnlyWhenSomeWereEvicted) {
  const Instant t0{};
  using std::chrono::seconds;
  EvictionTally tally(t0);
  const uint64_t budget = uint64_t{64} << 20;
  struct Step {
    seconds at;
    uint64_t evicted;
    std::optional<std::string> line;
  } steps[] = {
      {seconds(1), 3u << 20, std::nullopt},
      {seconds(59), 2u << 20, std::nullopt},
      {seconds(60), 1u << 20,
       "shared cache: 6 MB evicted in the last minute, least recently used first across 2 drive(s), to hold 64 MB"},
      {seconds(61), 5u << 20, std::nullopt},  // the minute starts again at the line
      {seconds(200), 0, "shared cache: 5 MB evicted in the last minute, least recently used first across 2 drive(s), "
                        "to hold 64 MB"},
      {seconds(400), 0, std::nullopt},  // nothing evicted: nothing said
  };
  // One tally goes through all the steps in order, so a wrong reset at one step shows up in the
  // lines of the later ones.
  for (const Step& s : steps) EXPECT_EQ(tally.add(s.evicted, 2, budget, t0 + s.at), s.line) << s.at.count();
}

}  // namespace
}  // namespace pelk::service::room
