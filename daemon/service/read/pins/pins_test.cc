// Pinning and freeing up through operation 5 on a real drive, and the daemon-wide pin slots.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "daemon/core/cache/cache.h"
#include "daemon/core/index/index.h"
#include "daemon/service/read/pins/pin_op.h"
#include "daemon/service/read/pins/pin_slots.h"
#include "daemon/service/read/pins/warm.h"
#include "daemon/core/fetch/reach/reach.h"
#include "daemon/core/index/names/name_key.h"
#include "daemon/service/testing/cold_blocks.h"
#include "daemon/service/testing/served_drive.h"
#include "daemon/service/serve/wire/body.h"

namespace pelk::pins {
namespace {

using testing::BodyOf;
using testing::ServedDrive;

// The operation byte of each request below. The body is a u64 item id and then a u8: 1 pins the
// item, 0 frees it up.
constexpr uint8_t kPin = 5;

TEST(Pin, AFileTheDiskCannotHoldIsRefusedWithItsRoomAndStaysPinnedAsFailed) {
  ServedDrive d;
  int64_t clip = d.file(0, "clip.mov");
  // The refusal depends on these blocks together outgrowing the disk's headroom plus what the
  // cache can reclaim.
  const int count = 16384;
  testing::give_cold_blocks(d, clip, count);

  auto r = d.ask(kPin, BodyOf().u64(clip).u8(1));
  ASSERT_TRUE(r.ok()) << ServedDrive::error_of(r);
  // Four u64 figures and the outcome byte: 4 * 8 + 1 = 33. The outcome sits second, right after
  // the shortfall.
  ASSERT_EQ(r->size(), 33u);
  wire::Body in(*r);
  const uint64_t shortfall = in.u64().value();
  EXPECT_EQ(in.u8().value(), kNoRoom);
  const uint64_t needed = in.u64().value();
  const uint64_t headroom = in.u64().value();
  const uint64_t room = in.u64().value();
  EXPECT_EQ(needed, uint64_t{count} * testing::kColdBlockLen);
  // Plain subtraction is enough because a refusal means that needed is above headroom plus room,
  // so headroom cannot be the all-ones value for unknown.
  EXPECT_EQ(shortfall, needed - headroom - room);

  auto entry = d.ix().entry(clip);
  ASSERT_TRUE(entry.ok() && *entry);
  EXPECT_TRUE((*entry)->pinned);
  ASSERT_TRUE((*entry)->pin_failure);
  // The pin mark outlives the refusal, with the reason stored beside it. The text is built from
  // the reply's own figures, so the two have to agree to the byte.
  EXPECT_EQ(*(*entry)->pin_failure, "no room: needs " + std::to_string(shortfall) +
                                        " bytes more than this Mac's disk has after its safety margin (" +
                                        std::to_string(needed) + " needed, " + std::to_string(headroom + room) +
                                        " free to use)");
  EXPECT_NE(d.log.text().find("pelkos-daemon: pin " + std::to_string(clip) + " refused: no room: needs"), std::string::npos) << d.log.text();
}

TEST(Pin, FreeingUpInsideAPinnedFolderNamesTheTopmostPinnedFolder) {
  struct Case {
    const char* what;
    bool pin_root;
    const char* holder;
  };
  for (const Case& c : {Case{"a pinned folder", false, "Shoot"}, Case{"a pinned root", true, "the drive"}}) {
    SCOPED_TRACE(c.what);
    ServedDrive d;
    int64_t shoot = d.folder(0, "Shoot");
    int64_t day = d.folder(shoot, "Day 1");
    int64_t clip = d.file(day, "clip.mov");
    // Both folders around the clip are pinned and Day 1 is the nearer one, so an answer that names
    // Shoot shows that the search goes on to the top. With the root (id 0) pinned as well, the
    // answer becomes the drive.
    ASSERT_TRUE(d.ix().set_pinned(shoot, true).ok());
    ASSERT_TRUE(d.ix().set_pinned(day, true).ok());
    if (c.pin_root) {
      ASSERT_TRUE(d.ix().set_pinned(0, true).ok());
    }

    auto r = d.ask(kPin, BodyOf().u64(clip).u8(0));
    EXPECT_EQ(ServedDrive::error_of(r), std::string("clip.mov is kept offline because ") + c.holder +
                                            " is; free up space on " + c.holder + " instead");
  }
}

TEST(Pin, RequestsWithoutAUsableItemAreRefused) {
  ServedDrive d;
  EXPECT_EQ(ServedDrive::error_of(d.ask(kPin, BodyOf().u64(1))), "short body");
  EXPECT_EQ(ServedDrive::error_of(d.ask(kPin, BodyOf().u64(987654).u8(1))), "no item 987654");
}

TEST(Pin, FreeingUpAFolderClearsThePinsUnderIt) {
  ServedDrive d;
  int64_t shoot = d.folder(0, "Shoot");
  int64_t clip = d.file(shoot, "clip.mov");
  // Each has a pin of its own, so clearing the folder's alone would leave the clip pinned and fail
  // the loop below.
  ASSERT_TRUE(d.ix().set_pinned(shoot, true).ok());
  ASSERT_TRUE(d.ix().set_pinned(clip, true).ok());

  auto r = d.ask(kPin, BodyOf().u64(shoot).u8(0));
  ASSERT_TRUE(r.ok()) << ServedDrive::error_of(r);
  EXPECT_EQ(r->size(), 6 * 8 + 1u);
  for (int64_t id : {shoot, clip}) {
    auto entry = d.ix().entry(id);
    ASSERT_TRUE(entry.ok() && *entry);
    EXPECT_FALSE((*entry)->pinned) << id;
  }
  EXPECT_NE(d.log.text().find("pelkos-daemon: released Shoot (0 blocks, 0 MB reclaimed"), std::string::npos) << d.log.text();
}

// A block two pinned files share stays when one of them is freed up, and the free-up says so.
TEST(Pin, FreeingUpAFileSaysWhichOfItsBlocksAnotherKeptItemHolds) {
  ServedDrive d;
  const int64_t cut = d.file(0, "cut.mov");
  const int64_t master = d.file(0, "master.mov");
  // The rows go straight into the index file over a second connection: the block counts as
  // resident though the test writes no block data.
  auto conn = index::open_connection(d.drive().cache->index_path());
  ASSERT_TRUE(conn.ok() && names::register_name_key(conn->raw()).ok());
  // One object row and two block rows with the same hash, so block 0 of both files is the same
  // 3000000 bytes.
  for (const std::string& q :
       {std::string("INSERT INTO objects (hash, len, resident) VALUES (zeroblob(32), 3000000, 1)"),
        "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (" + std::to_string(cut) + ", 0, 0, zeroblob(32))",
        "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (" + std::to_string(master) +
            ", 0, 0, zeroblob(32))"}) {
    ASSERT_TRUE(conn->exec(q).ok()) << q;
  }
  // Freeing up cut clears its own pin; master's pin is what keeps the shared block.
  for (int64_t id : {cut, master}) ASSERT_TRUE(d.ix().set_pinned(id, true).ok());

  auto r = d.ask(kPin, BodyOf().u64(cut).u8(0));
  ASSERT_TRUE(r.ok()) << ServedDrive::error_of(r);
  wire::Body in(*r);
  EXPECT_EQ(in.u64().value(), 0u);  // reclaimed
  for (int skip = 0; skip < 2; ++skip) in.u64().value();
  EXPECT_EQ(in.u64().value(), 3000000u);  // kept, pinned by another item
  // 3000000 / 1048576 is about 2.86 and the log drops the fraction, hence 2 MB.
  EXPECT_EQ(d.log.count("pelkos-daemon: free up of cut.mov: blocks item " + std::to_string(cut) +
                        " shares with another kept item were left resident: 2 MB (3000000 bytes) stay for the items "
                        "kept offline that use them"),
            1u)
      << d.log.text();
  // The shorter text would also match a line about another item, so a count of 1 shows that only
  // cut was reported.
  EXPECT_EQ(d.log.count("shares with another kept item"), 1u);
  EXPECT_EQ(d.log.count("pelkos-daemon: released cut.mov (0 blocks, 0 MB reclaimed of 0 MB logical; kept 0 MB "
                        "unshipped, 0 MB staged, 2 MB pinned, 0 MB retained)"),
            1u)
      << d.log.text();
}

// A pinned file of one block that is not here and that no store can give (the test drive has no
// credential), of length 0 so that it always fits the disk.
int64_t unfetchable_pin(ServedDrive& d) {
  int64_t clip = d.file(0, "clip.mov");
  auto conn = index::open_connection(d.drive().cache->index_path());
  // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function returning
  // int64_t does not allow.
  EXPECT_TRUE(conn.ok() && names::register_name_key(conn->raw()).ok());
  for (const std::string& q :
       {std::string("INSERT INTO objects (hash, len, resident) VALUES (zeroblob(32), 0, 0)"),
        "INSERT INTO blocks (file_id, idx, byte_offset, hash) VALUES (" + std::to_string(clip) + ", 0, 0, zeroblob(32))"}) {
    EXPECT_TRUE(conn->exec(q).ok()) << q;
  }
  EXPECT_TRUE(d.ix().set_pinned(clip, true).ok());
  return clip;
}

TEST(WarmOne, AFailingFetchIsRetriedWithGrowingPausesOnlyWhileTheStoreMayStillAnswer) {
  struct Case {
    const char* what;
    std::optional<std::chrono::seconds> unreachable_for;
    std::vector<int64_t> pauses;
    const char* line;
  };
  // A store not heard from yet is retried five times, so the sixth failure ends the pin after
  // pauses of 2 + 4 + 8 + 16 + 32 = 62 s. An outage of 70 s is already past those 62 s, so the
  // first failure ends the pin and no pause is asked for.
  for (const Case& c : {Case{"store not heard from yet", std::nullopt, {2, 4, 8, 16, 32}, " paused at 0: "},
                        Case{"store unreachable for 70 s", std::chrono::seconds(70), {},
                             ": the backend has not answered for 70s, longer than every pause together, so this pin "
                             "stops now without waiting; it is taken on again when the backend answers"}}) {
    SCOPED_TRACE(c.what);
    ServedDrive d;
    const int64_t clip = unfetchable_pin(d);
    // With no reach object warm_one would take the state as unconfigured and give up at the first
    // failure, so both cases need one.
    d.drive().reach = reach::Reach::configured();
    if (c.unreachable_for) {
      // The failure is dated 70 s back, which gives the outage its age without any waiting.
      d.drive().reach->fail(reach::Fault::Unreachable, 0, "connection refused",
                            reach::Reach::Clock::now() - *c.unreachable_for);
    }
    PinSlots slots;
    std::vector<int64_t> pauses;
    // The nap only notes the length it is asked for, so the 62 s of pauses take no time.
    warm_one(d.drive(), clip, slots, [&](std::chrono::seconds s) { pauses.push_back(s.count()); });

    EXPECT_EQ(pauses, c.pauses);
    EXPECT_NE(d.log.text().find(c.line), std::string::npos) << d.log.text();
    auto entry = d.ix().entry(clip);
    ASSERT_TRUE(entry.ok() && *entry && (*entry)->pin_failure);
    // Still at 0 because no batch came in; the log and the index must give the same reason.
    EXPECT_NE(d.log.text().find("pelkos-daemon: pin " + std::to_string(clip) + " stopped at 0: " +
                                *(*entry)->pin_failure),
              std::string::npos);
    EXPECT_TRUE(slots.taken().empty());
  }
}

TEST(PinSlots, AThirdPinWaitsForOneOfTheTwoFetching) {
  PinSlots slots;
  // On the heap so that reset() can give the slot back before the test ends; Held cannot be
  // assigned to.
  auto first = std::make_unique<PinSlots::Held>(slots.take("Studio"));
  PinSlots::Held second = slots.take("Archive");
  std::atomic<bool> third_took{false};
  std::thread third([&] {
    PinSlots::Held held = slots.take("Studio");
    third_took = true;
  });
  // Holds however the threads are scheduled: both slots stay taken until the reset, so the third
  // take() cannot have returned.
  EXPECT_FALSE(third_took.load());
  EXPECT_EQ(slots.taken(), (std::vector<std::string>{"Studio", "Archive"}));
  first.reset();
  // Comes back only after the third pin got the freed slot and, at the end of its lambda, returned
  // it, which is why Archive alone is left.
  third.join();
  EXPECT_TRUE(third_took.load());
  EXPECT_EQ(slots.taken(), (std::vector<std::string>{"Archive"}));
}

}  // namespace
}  // namespace pelk::pins
